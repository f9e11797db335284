// The script's module-level state: every section's state, in one object.
//
// Each section keeps its state in one struct of its own (in the section's header), whose default
// member initialisers are its load values; a start value that comes from a setting reads the
// settings object (FromSetting). All of them are members of ScriptState and live nowhere else, so
// the reset, which assigns a fresh ScriptState, reaches every section by construction: a new
// section's state is a new member here, and there is no second list of sections to leave it out of.
//
// What a reload must keep is not here: the keyboard table (host/keyboard.h), the reload key's own
// state (host/reload.cpp) and the loop's interval times (IntervalTimes, held by the loop).
#pragma once

#include "bystanders/roster.h"
#include "host/script.h"
#include "player/drunk_sounds.h"
#include "player/drunkenness_regulation.h"
#include "player/player_falls.h"
#include "player/player_vomiting.h"
#include "player/silent_tracking.h"
#include "player/singing.h"

namespace wm {

struct ScriptState {
    PlayerSample player;
    RegulationState regulation;
    PlayerFallState falls;
    DrunkSoundState sounds;
    PlayerVomitState vomiting;
    SingingState singing;
    SilentTrackingState tracking;
    RosterState roster;

    friend bool operator==(const ScriptState&, const ScriptState&) = default;
};

// The one instance, touched only on the script thread (and by the load before the script runs).
// Constant-initialised, so it is in place before any static initialiser of the module runs.
extern constinit ScriptState State;

}  // namespace wm
