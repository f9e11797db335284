// The latest keyboard message of each key, written by the host's keyboard path and read by the
// script loop.
#pragma once

#include <cstdint>

namespace wm {

struct KeyState {
    uint32_t time = 0;      // tick count when the latest message arrived
    int32_t alt = 0;
    int32_t wasDown = 0;
    int32_t released = 0;   // 0 for a key-down message
    // Whether any message has arrived for this key. A key that never produced one is up, whatever
    // the tick count says.
    int32_t seen = 0;
};

inline constexpr uint32_t KeyCount = 255;  // codes 0..254
inline constexpr uint32_t KeyHoldWindowMs = 5000;

extern KeyState KeyStateTable[KeyCount];

// The keyboard handler registered with the host.
void RecordKeyEvent(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t extended, int32_t alt,
                    int32_t wasDown, int32_t isUp);

// Down from a key-down message until its release, for at most 5000 ms after the latest key-down
// message. The window is measured modulo 2^32, so it holds across the tick count's wrap.
bool IsKeyDown(uint32_t key);

}  // namespace wm
