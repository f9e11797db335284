// State of the drunk sounds: the time counted towards the next mumble, burp or laugh.
#pragma once

#include <cstdint>

namespace wm {

// Milliseconds counted since the last draw: 1000 for every drunk tick that passes the gates.
extern int32_t DrunkSoundElapsedMs;
// The delay the count must pass before the next draw, drawn from the settings of the level.
extern int32_t DrunkSoundDelayMs;

}  // namespace wm
