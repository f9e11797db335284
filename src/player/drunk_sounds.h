// State of the drunk sounds (State.sounds): the time counted towards the next mumble, burp or
// laugh.
#pragma once

#include <cstdint>

namespace wm {

struct DrunkSoundState {
    // Milliseconds counted since the last draw: 1000 for every drunk tick that passes the gates.
    int32_t elapsedMs = 0;
    // The delay the count must pass before the next draw, drawn from the settings of the level.
    int32_t delayMs = 0;

    friend bool operator==(const DrunkSoundState&, const DrunkSoundState&) = default;
};

}  // namespace wm
