// How the slots of a native call reach the host: detail::TransmitNative<Count>(hash, slots), and
// WM_NATIVE_CALL_INLINE, the attributes of Call itself (host/natives.h); and how the script hands
// the frame back to the host: detail::WaitForHost(ms).
//
// The script is built with one transport. Every build the game, the tests, the soak, the Wine
// check and the benchmarks run uses the host's own: init, a push per slot, the call. The simulator
// builds the script a second time, naming a header of its own in WOBBLEMERE_NATIVE_TRANSPORT
// (simulator/whole_native_calls.h) that hands each call over whole to a host linked into the same
// program, and waits through a direct call to it; nothing else in the script differs between the
// two builds.
#pragma once

#ifdef WOBBLEMERE_NATIVE_TRANSPORT
#include WOBBLEMERE_NATIVE_TRANSPORT
#else
#include "host/pushed_native_calls.h"

#define WM_NATIVE_CALL_INLINE

namespace wm::detail {

template <std::size_t Count>
[[gnu::always_inline]] inline uint64_t* TransmitNative(uint64_t hash, const uint64_t* slots) {
    return PushNativeCall<Count>(hash, slots);
}

[[gnu::always_inline]] inline void WaitForHost(uint32_t ms) { Host.scriptWait(ms); }

}  // namespace wm::detail
#endif
