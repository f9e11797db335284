#include "host/keyboard.h"

#include "host/host_api.h"

namespace wm {

// Constant-initialised: the table is all zero before any code of the module runs.
constinit KeyTable KeyStateTable;

// The word is the whole message and nothing else is published alongside it, so relaxed order is
// enough: atomicity alone keeps a reader from mixing two messages.
KeyState KeyTable::operator[](uint32_t key) const {
    if (key >= KeyCount) return {};
    const uint64_t word = entries_[key].load(std::memory_order_relaxed);
    KeyState s;
    s.time = static_cast<uint32_t>(word);
    s.seen = (word & SeenBit) ? 1 : 0;
    s.released = (word & ReleasedBit) ? 1 : 0;
    s.alt = (word & AltBit) ? 1 : 0;
    s.wasDown = (word & WasDownBit) ? 1 : 0;
    return s;
}

void KeyTable::Store(uint32_t key, uint32_t time, int32_t alt, int32_t wasDown, int32_t released) {
    if (key >= KeyCount) return;
    uint64_t word = time | SeenBit;
    if (released != 0) word |= ReleasedBit;
    if (alt != 0) word |= AltBit;
    if (wasDown != 0) word |= WasDownBit;
    entries_[key].store(word, std::memory_order_relaxed);
}

void KeyTable::Clear() {
    for (std::atomic<uint64_t>& e : entries_) e.store(0, std::memory_order_relaxed);
}

void RecordKeyEvent(uint32_t key, uint16_t /*repeats*/, uint8_t /*scanCode*/, int32_t /*extended*/,
                    int32_t alt, int32_t wasDown, int32_t isUp) {
    // Checked before asking the tick count, so an ignored code costs no host call.
    if (key >= KeyCount) return;
    const uint32_t now = Host.getTickCount ? Host.getTickCount() : 0u;
    KeyStateTable.Store(key, now, alt, wasDown, isUp);
}

bool IsKeyDown(uint32_t key) {
    if (key >= KeyCount) return false;
    // One snapshot: everything below is decided from a single message.
    const KeyState entry = KeyStateTable[key];
    if (!entry.seen) return false;
    const uint32_t now = Host.getTickCount ? Host.getTickCount() : 0u;
    if (now - entry.time >= KeyHoldWindowMs) return false;
    return entry.released == 0;
}

void ResetKeyboardState() { KeyStateTable.Clear(); }

}  // namespace wm
