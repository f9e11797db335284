// The Linux fiber: ucontext, with the annotations AddressSanitizer needs to follow a switch of
// stacks.
#include <ucontext.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "sim/fiber.h"

#if defined(__SANITIZE_ADDRESS__)
#define WM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WM_ASAN 1
#endif
#endif

#ifdef WM_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace wm::sim {

// State of one fiber behind the pimpl: the two saved contexts, the script's own stack, and the
// Fiber it serves, so Trampoline can reach its entry and flags.
struct Fiber::Impl {
    ucontext_t host{};
    ucontext_t script{};
    void* stack = nullptr;
    size_t stackSize = 0;
    Fiber* owner = nullptr;
#ifdef WM_ASAN
    void* fakeStack = nullptr;
    const void* hostStackBottom = nullptr;
    size_t hostStackSize = 0;
#endif

    // makecontext passes only int-sized arguments, so the Impl pointer arrives split into two
    // 32-bit halves (low, then high) and is joined here. When the entry returns, the flags mark
    // the fiber done. Under AddressSanitizer, the host stack bounds recorded on first entry
    // announce the final switch back, and no fake stack is saved because this stack is not
    // resumed.
    static void Trampoline(unsigned lo, unsigned hi) {
        auto* self = reinterpret_cast<Impl*>((static_cast<uintptr_t>(hi) << 32) | lo);
#ifdef WM_ASAN
        __sanitizer_finish_switch_fiber(nullptr, &self->hostStackBottom, &self->hostStackSize);
#endif
        self->owner->entry_(self->owner->arg_);
        self->owner->finished_ = true;
        self->owner->inFiber_ = false;
#ifdef WM_ASAN
        __sanitizer_start_switch_fiber(nullptr, self->hostStackBottom, self->hostStackSize);
#endif
        // uc_link brings control back to the host context.
    }
};

Fiber::Fiber(Entry entry, void* arg, size_t stackSize) : impl_(new Impl), entry_(entry), arg_(arg) {
    impl_->owner = this;
    impl_->stackSize = stackSize;
    impl_->stack = std::aligned_alloc(64, stackSize);
    if (!impl_->stack) throw std::bad_alloc();
    getcontext(&impl_->script);
    impl_->script.uc_stack.ss_sp = impl_->stack;
    impl_->script.uc_stack.ss_size = stackSize;
    impl_->script.uc_link = &impl_->host;
    // Split in the order Trampoline expects: low 32 bits first, then high.
    const auto p = reinterpret_cast<uintptr_t>(impl_.get());
    makecontext(&impl_->script, reinterpret_cast<void (*)()>(&Impl::Trampoline), 2,
                static_cast<unsigned>(p & 0xFFFFFFFFu), static_cast<unsigned>(p >> 32));
}

// The stack is freed whether or not the entry ever finished.
Fiber::~Fiber() {
#ifdef WM_ASAN
    // The abandoned script stack may still carry poisoned frames; clear them before the memory
    // goes back to the allocator.
    __asan_unpoison_memory_region(impl_->stack, impl_->stackSize);
#endif
    std::free(impl_->stack);
}

// Does nothing on a finished fiber or from inside it. Otherwise it runs the script until the
// script yields or its entry returns.
void Fiber::Resume() {
    if (finished_ || inFiber_) return;
    inFiber_ = true;
#ifdef WM_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, impl_->stack, impl_->stackSize);
#endif
    swapcontext(&impl_->host, &impl_->script);
#ifdef WM_ASAN
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
}

// Only the fiber itself switches back; the host bounds saved in Trampoline tell AddressSanitizer
// which stack it returns to.
void Fiber::Yield() {
    if (!inFiber_) return;
    inFiber_ = false;
#ifdef WM_ASAN
    __sanitizer_start_switch_fiber(&impl_->fakeStack, impl_->hostStackBottom, impl_->hostStackSize);
#endif
    swapcontext(&impl_->script, &impl_->host);
#ifdef WM_ASAN
    __sanitizer_finish_switch_fiber(impl_->fakeStack, &impl_->hostStackBottom, &impl_->hostStackSize);
#endif
}

}  // namespace wm::sim
