// A native call as the game's host takes it: nativeInit(hash), one nativePush64 per slot, then
// nativeCall(). The push function is read once after nativeInit: the pushes are then a straight run
// of calls through one register, and the host still sees init, each slot in order, then the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "host/host_api.h"

namespace wm::detail {

template <std::size_t Count>
[[gnu::always_inline]] inline uint64_t* PushNativeCall(uint64_t hash, const uint64_t* slots) {
    Host.nativeInit(hash);
    const auto push = Host.nativePush64;
    [&]<std::size_t... I>(std::index_sequence<I...>) { (push(slots[I]), ...); }(std::make_index_sequence<Count>{});
    return Host.nativeCall();
}

}  // namespace wm::detail
