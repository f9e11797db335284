// The latest keyboard message of each key, written by the host's keyboard path and read by the
// script loop.
//
// The two run on different threads with no lock between them. Each key's whole message (tick count
// and flags) lives in one 64-bit atomic word, so the handler publishes it with a single store and a
// reader takes it with a single load: a reader sees one message or the next, never the time stamp of
// one with the release flag of another, and neither side ever waits for the other. Several writers
// at once would also be safe: the last store wins, as the last message should.
#pragma once

#include <atomic>
#include <cstdint>

namespace wm {

// One key's latest message, as a reader sees it.
struct KeyState {
    uint32_t time = 0;      // tick count when the latest message arrived
    int32_t alt = 0;        // the message's flags, 0 or 1; alt is kept for inspection only
    int32_t wasDown = 0;    // the key was already down: a held key's auto-repeat (the reload key
                            // takes only a press that has this clear)
    int32_t released = 0;   // 0 for a key-down message
    // Whether any message has arrived for this key. A key that never produced one is up, whatever
    // the tick count says.
    int32_t seen = 0;
};

inline constexpr uint32_t KeyCount = 255;  // codes 0..254
inline constexpr uint32_t KeyHoldWindowMs = 5000;

class KeyTable {
public:
    // A copy of the key's latest message, taken in one load; all zero for a key that never produced
    // one and for codes from 255 up.
    KeyState operator[](uint32_t key) const;

    // Replaces the key's message; codes from 255 up are ignored. Any nonzero flag counts as set.
    void Store(uint32_t key, uint32_t time, int32_t alt, int32_t wasDown, int32_t released);
    // Every key back to "no message".
    void Clear();

private:
    // Low 32 bits: the tick count; above them one bit per flag.
    static constexpr uint64_t SeenBit = uint64_t{1} << 32;
    static constexpr uint64_t ReleasedBit = uint64_t{1} << 33;
    static constexpr uint64_t AltBit = uint64_t{1} << 34;
    static constexpr uint64_t WasDownBit = uint64_t{1} << 35;

    // A lock inside the atomic would make the keyboard path wait on the script thread.
    static_assert(std::atomic<uint64_t>::is_always_lock_free);
    std::atomic<uint64_t> entries_[KeyCount] = {};
};

extern KeyTable KeyStateTable;

// The keyboard handler registered with the host. Wait-free: one tick-count query and one store.
void RecordKeyEvent(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t extended, int32_t alt,
                    int32_t wasDown, int32_t isUp);

// Down from a key-down message until its release, for at most 5000 ms after the latest key-down
// message. The window is measured modulo 2^32, so it holds across the tick count's wrap.
bool IsKeyDown(uint32_t key);

// The keyboard table back to "no message": only a load does this.
void ResetKeyboardState();

}  // namespace wm
