// What the stand-in host knows about each native the script calls: a readable name, the kind of
// each argument slot (so a recorded call can be decoded) and the kind of result.
#pragma once

#include <cstdint>
#include <span>

namespace wm::standin {

// Argument kinds, one letter per slot:
//   i  32-bit integer, handle, hash or flag (low half; the high half must be zero)
//   f  32-bit float by bit pattern (low half; the high half must be zero)
//   s  pointer to a NUL-terminated string
//   r  pointer to a speech-line record (eight 8-byte slots)
//   o  pointer to a float the native writes
// Result kinds: 'n' none used, 'i' integer, 'f' float, 'v' position (three slots).
struct NativeInfo {
    uint64_t hash;
    const char* name;
    const char* args;
    char result;
};

std::span<const NativeInfo> AllNatives();
const NativeInfo* FindNative(uint64_t hash);

}  // namespace wm::standin
