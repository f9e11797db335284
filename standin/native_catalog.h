// What the stand-in host knows about each native the script calls, for decoding and rendering
// recorded calls: the script's own table of natives (host/native_table.h), looked up by hash.
#pragma once

#include <cstdint>
#include <span>

#include "host/native_table.h"

namespace wm::standin {

using wm::NativeInfo;

std::span<const NativeInfo> AllNatives();
const NativeInfo* FindNative(uint64_t hash);

}  // namespace wm::standin
