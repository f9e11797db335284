// The Linux fiber, with the annotations AddressSanitizer and ThreadSanitizer need to follow a switch
// of stacks.
//
// On x86-64 a switch is a few instructions of our own: push the registers the calling convention
// asks a callee to keep (rbx, rbp, r12 to r15, and the SSE and x87 control words), swap stack
// pointers, pop the other side's. The script hands control to the host at the end of every pass, so
// this is paid once per host tick; swapcontext would add a signal-mask system call each way, which
// costs more than a whole pass of the script. Nothing here changes the signal mask, so there is
// none to keep. Other architectures use ucontext.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "standin/fiber.h"

#if defined(__x86_64__) && !defined(WM_FIBER_UCONTEXT)
#define WM_FIBER_X86_64 1
#else
#include <ucontext.h>
#endif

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

#if defined(__SANITIZE_THREAD__)
#define WM_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WM_TSAN 1
#endif
#endif

// ThreadSanitizer keeps one call stack per thread; unannotated, the script's frames and the host's
// would pile onto the same one and its reports would name the wrong code. Each switch also orders
// the two sides, as running them one after the other on a single thread does.
#ifdef WM_TSAN
#include <sanitizer/tsan_interface.h>
#endif

// Under valgrind the fiber's stack is announced, so that its tools do not take a switch for a wild
// jump of the stack pointer. Outside valgrind the requests cost a few instructions, at creation only.
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define WM_STACK_REGISTER(lo, hi) VALGRIND_STACK_REGISTER(lo, hi)
#define WM_STACK_DEREGISTER(id) VALGRIND_STACK_DEREGISTER(id)
#else
#define WM_STACK_REGISTER(lo, hi) 0u
#define WM_STACK_DEREGISTER(id) ((void)(id))
#endif

#ifdef WM_FIBER_X86_64
extern "C" {
// Saves the caller's registers on its stack, stores its stack pointer in *save, and continues on
// the stack `load` (which a previous switch saved, or which Fiber prepared to start the entry).
void wm_sim_fiber_switch(void** save, void* load);
// Where a new fiber's first switch lands: calls r13(r12) and never returns.
void wm_sim_fiber_start();
}

asm(R"(
    .pushsection .text
    .globl wm_sim_fiber_switch
    .type wm_sim_fiber_switch, @function
    .p2align 4
wm_sim_fiber_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size wm_sim_fiber_switch, .-wm_sim_fiber_switch

    .globl wm_sim_fiber_start
    .type wm_sim_fiber_start, @function
    .p2align 4
wm_sim_fiber_start:
    .cfi_startproc
    .cfi_undefined rip
    movq %r12, %rdi
    callq *%r13
    ud2
    .cfi_endproc
    .size wm_sim_fiber_start, .-wm_sim_fiber_start
    .popsection
)");
#endif

namespace wm::standin {

struct Fiber::Impl {
#ifdef WM_FIBER_X86_64
    void* hostSp = nullptr;
    void* scriptSp = nullptr;
#else
    ucontext_t host{};
    ucontext_t script{};
#endif
    void* stack = nullptr;
    size_t stackSize = 0;
    unsigned valgrindStack = 0;
    Fiber* owner = nullptr;
#ifdef WM_ASAN
    void* fakeStack = nullptr;
    const void* hostStackBottom = nullptr;
    size_t hostStackSize = 0;
#endif
#ifdef WM_TSAN
    void* tsanScript = nullptr;
    void* tsanHost = nullptr;
#endif

    // The first code on the fiber's stack.
    static void Main(Impl* self) {
#ifdef WM_ASAN
        __sanitizer_finish_switch_fiber(nullptr, &self->hostStackBottom, &self->hostStackSize);
#endif
        self->owner->entry_(self->owner->arg_);
        self->owner->finished_ = true;
        self->owner->inFiber_ = false;
#ifdef WM_ASAN
        // Null: this stack is left for good, so its fake frames can go.
        __sanitizer_start_switch_fiber(nullptr, self->hostStackBottom, self->hostStackSize);
#endif
#ifdef WM_TSAN
        __tsan_switch_to_fiber(self->tsanHost, 0);
#endif
#ifdef WM_FIBER_X86_64
        wm_sim_fiber_switch(&self->scriptSp, self->hostSp);
        __builtin_unreachable();  // a finished fiber is never resumed
#else
        // uc_link brings control back to the host context.
#endif
    }

#ifndef WM_FIBER_X86_64
    static void Trampoline(unsigned lo, unsigned hi) {
        Main(reinterpret_cast<Impl*>((static_cast<uintptr_t>(hi) << 32) | lo));
    }
#endif
};

Fiber::Fiber(Entry entry, void* arg, size_t stackSize) : impl_(new Impl), entry_(entry), arg_(arg) {
    impl_->owner = this;
    impl_->stackSize = stackSize;
    impl_->stack = std::aligned_alloc(64, stackSize);
    if (!impl_->stack) throw std::bad_alloc();
    char* const lo = static_cast<char*>(impl_->stack);
    impl_->valgrindStack = WM_STACK_REGISTER(lo, lo + stackSize);
#ifdef WM_TSAN
    impl_->tsanScript = __tsan_create_fiber(0);
    __tsan_set_fiber_name(impl_->tsanScript, "script");
#endif
#ifdef WM_FIBER_X86_64
    // The frame the first switch pops: control words, r15, r14, r13 (the function), r12 (its
    // argument), rbx, rbp (zero: the end of the frame-pointer chain), and the start stub as the
    // return address. The stub's call then enters Main with the stack aligned as a call expects.
    auto top = reinterpret_cast<uintptr_t>(lo + stackSize);
    top = (top & ~uintptr_t{15}) - 16;
    auto* frame = reinterpret_cast<uint64_t*>(top - 64);
    uint32_t mxcsr = 0;
    uint16_t fpuControl = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(fpuControl));
    frame[0] = mxcsr | (uint64_t{fpuControl} << 32);
    frame[1] = 0;                                          // r15
    frame[2] = 0;                                          // r14
    frame[3] = reinterpret_cast<uintptr_t>(&Impl::Main);   // r13
    frame[4] = reinterpret_cast<uintptr_t>(impl_.get());   // r12
    frame[5] = 0;                                          // rbx
    frame[6] = 0;                                          // rbp
    frame[7] = reinterpret_cast<uintptr_t>(&wm_sim_fiber_start);
    impl_->scriptSp = frame;
#else
    getcontext(&impl_->script);
    impl_->script.uc_stack.ss_sp = impl_->stack;
    impl_->script.uc_stack.ss_size = stackSize;
    impl_->script.uc_link = &impl_->host;
    const auto p = reinterpret_cast<uintptr_t>(impl_.get());
    makecontext(&impl_->script, reinterpret_cast<void (*)()>(&Impl::Trampoline), 2,
                static_cast<unsigned>(p & 0xFFFFFFFFu), static_cast<unsigned>(p >> 32));
#endif
}

Fiber::~Fiber() {
#ifdef WM_ASAN
    // The abandoned script stack may still carry poisoned frames; clear them before the memory
    // goes back to the allocator.
    __asan_unpoison_memory_region(impl_->stack, impl_->stackSize);
#endif
#ifdef WM_TSAN
    __tsan_destroy_fiber(impl_->tsanScript);
#endif
    WM_STACK_DEREGISTER(impl_->valgrindStack);
    std::free(impl_->stack);
}

void Fiber::Resume() {
    if (finished_ || inFiber_) return;
    inFiber_ = true;
#ifdef WM_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, impl_->stack, impl_->stackSize);
#endif
#ifdef WM_TSAN
    impl_->tsanHost = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(impl_->tsanScript, 0);
#endif
#ifdef WM_FIBER_X86_64
    wm_sim_fiber_switch(&impl_->hostSp, impl_->scriptSp);
#else
    swapcontext(&impl_->host, &impl_->script);
#endif
#ifdef WM_ASAN
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
}

void Fiber::Yield() {
    if (!inFiber_) return;
    inFiber_ = false;
#ifdef WM_ASAN
    __sanitizer_start_switch_fiber(&impl_->fakeStack, impl_->hostStackBottom, impl_->hostStackSize);
#endif
#ifdef WM_TSAN
    __tsan_switch_to_fiber(impl_->tsanHost, 0);
#endif
#ifdef WM_FIBER_X86_64
    wm_sim_fiber_switch(&impl_->scriptSp, impl_->hostSp);
#else
    swapcontext(&impl_->script, &impl_->host);
#endif
#ifdef WM_ASAN
    __sanitizer_finish_switch_fiber(impl_->fakeStack, &impl_->hostStackBottom, &impl_->hostStackSize);
#endif
}

}  // namespace wm::standin
