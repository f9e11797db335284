// The script's module-level state: every section's state, in one object.
//
// Each section keeps its state in one struct of its own (in the section's header), whose default
// member initialisers are its load values; a start value that comes from a setting reads the
// settings object (FromSetting). All of them are members of ScriptState and live nowhere else, so
// the reset, which assigns a fresh ScriptState, reaches every section by construction: a new
// section's state is a new member here, and there is no second list of sections to leave it out of.
//
// The reload key's own state is here too, and is the one member a reload keeps (a reload must
// remember the press it took); a load puts it back with the rest. What else a reload keeps is not
// module state of the script's: the keyboard table (host/keyboard.h), written by the host's keyboard
// path, and the loop's interval times (IntervalTimes, held by the loop).
#pragma once

#include "bystanders/roster.h"
#include "player/drunk_sounds.h"
#include "player/drunkenness_regulation.h"
#include "player/player_falls.h"
#include "player/player_sample.h"
#include "player/player_vomiting.h"
#include "player/silent_tracking.h"
#include "player/singing.h"
#include "script/reload.h"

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
    ReloadState reload;  // kept by a reload (ResetToLoadValues), put back by a load

    friend bool operator==(const ScriptState&, const ScriptState&) = default;
};

// The one instance, touched only on the script thread (and by the load before the script runs).
// Constant-initialised, so it is in place before any static initialiser of the module runs.
extern constinit ScriptState State;

}  // namespace wm
