// The simulator's build of the script hands each native call over whole: its hash and the slots as
// they would have been pushed, in one call to the host linked into the same program. Init, a push
// per slot and the call would otherwise be most of the simulator's work in an evening. Only
// wobblemere_script_whole, the simulator's build of the script, is compiled with this header (see
// host/native_transport.h); the game's host never sees a whole call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/pushed_native_calls.h"

namespace wm {

// The host that takes whole calls, with a context of its own choosing; without one, calls are
// pushed slot by slot as for the game's host.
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
