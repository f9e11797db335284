#include "host/keyboard.h"

#include "host/host_api.h"
#include "host/script.h"

namespace wm {

KeyState KeyStateTable[KeyCount];

void RecordKeyEvent(uint32_t key, uint16_t /*repeats*/, uint8_t /*scanCode*/, int32_t /*extended*/,
                    int32_t alt, int32_t wasDown, int32_t isUp) {
    if (key >= KeyCount) return;
    KeyState& entry = KeyStateTable[key];
    entry.time = Host.getTickCount ? Host.getTickCount() : 0u;
    entry.alt = alt;
    entry.wasDown = wasDown;
    entry.released = isUp;
    entry.seen = 1;
}

bool IsKeyDown(uint32_t key) {
    if (key >= KeyCount) return false;
    const KeyState& entry = KeyStateTable[key];
    if (!entry.seen) return false;
    const uint32_t now = Host.getTickCount ? Host.getTickCount() : 0u;
    if (now - entry.time >= KeyHoldWindowMs) return false;
    return entry.released == 0;
}

void ResetKeyboardState() {
    for (KeyState& k : KeyStateTable) k = KeyState{};
}

}  // namespace wm
