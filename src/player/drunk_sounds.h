// State of the drunk sounds (State.sounds): the time counted towards the next mumble, burp or
// laugh.
#pragma once

#include <cstdint>

#include "player/player_sample.h"

namespace wm {

// The lines a drunk sound draws from: the two vocalisations of the "player_zero" model, then the
// burp and the two laughs every model has.
inline constexpr const char* MerrySoundLine = "DRUNK_MERRY_VOFX";
inline constexpr const char* WastedSoundLine = "DRUNK_WASTED_VOFX";
inline constexpr const char* BurpLine = "BURP";
inline constexpr const char* LaughLowLine = "LAUGH_LOW";
inline constexpr const char* LaughHighLine = "LAUGH_HIGH";
inline constexpr const char* DrunkSoundLines[] = {MerrySoundLine, WastedSoundLine, BurpLine, LaughLowLine, LaughHighLine};

struct DrunkSoundState {
    // Milliseconds counted since the last draw: 1000 for every drunk tick that passes the gates.
    int32_t elapsedMs = 0;
    // The delay the count must pass before the next draw, drawn from the settings of the level.
    int32_t delayMs = 0;

    friend bool operator==(const DrunkSoundState&, const DrunkSoundState&) = default;
};

// On the drunk tick.
void UpdateDrunkSounds(DrunkSoundState& sounds, const PlayerSample& player);

}  // namespace wm
