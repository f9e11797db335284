// How the slots of a native call reach the host: detail::TransmitNative<Count>(hash, slots), and
// WM_NATIVE_CALL_INLINE, the attributes of Call itself (host/natives.h); and how the script hands
// the frame back to the host: detail::WaitForHost(ms).
//
// The script is built with one of two transports. Every build the game, the tests, the soak, the
// Wine check and the benchmarks run uses the host's own: init, a push per slot, the call. A build
// with WOBBLEMERE_WHOLE_NATIVE_CALLS defined (the simulator's second build of the same sources)
// hands each call over whole to a host linked into the same program, when one is set; the program
// that builds it so defines WholeNativeCalls and WholeScriptWait. Nothing else in the script differs
// between the two builds, and the script reaches no code above it for either.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/pushed_native_calls.h"

#ifdef WOBBLEMERE_WHOLE_NATIVE_CALLS

namespace wm {

// The host that takes whole calls: its hash and the slots as they would have been pushed, in one
// call, with a context of the host's own choosing. Without one, calls are pushed slot by slot as
// for the game's host. Init, a push per slot and the call would otherwise be most of the
// simulator's work in an evening.
struct WholeNativeCallHost {
    uint64_t* (*call)(void* context, uint64_t hash, const uint64_t* slots, int32_t count) = nullptr;
    void* context = nullptr;
};
extern WholeNativeCallHost WholeNativeCalls;

// The wait of the host that takes whole calls, as a direct call: the WebAssembly build must know
// which calls can reach a switch of fibers, and an indirect call could reach anything.
void WholeScriptWait(uint32_t ms);

namespace detail {

template <std::size_t Count>
[[gnu::always_inline]] inline uint64_t* TransmitNative(uint64_t hash, const uint64_t* slots) {
    if (WholeNativeCalls.call)
        return WholeNativeCalls.call(WholeNativeCalls.context, hash, slots, static_cast<int32_t>(Count));
    return PushNativeCall<Count>(hash, slots);
}

[[gnu::always_inline]] inline void WaitForHost(uint32_t ms) {
    if (WholeNativeCalls.call)
        WholeScriptWait(ms);
    else
        Host.scriptWait(ms);
}

}  // namespace detail
}  // namespace wm

// Call is then made in place rather than in a function of its own: its common path is a few stores
// and one call.
#define WM_NATIVE_CALL_INLINE [[gnu::always_inline]] inline

#else

#define WM_NATIVE_CALL_INLINE

namespace wm::detail {

template <std::size_t Count>
[[gnu::always_inline]] inline uint64_t* TransmitNative(uint64_t hash, const uint64_t* slots) {
    return PushNativeCall<Count>(hash, slots);
}

[[gnu::always_inline]] inline void WaitForHost(uint32_t ms) { Host.scriptWait(ms); }

}  // namespace wm::detail

#endif
