// The Windows fiber: the script's entry runs on a Windows fiber, and the thread that resumes it is
// turned into a fiber itself the first time, as a script host does with its own thread.
// GetCurrentFiber() reads the thread block through a segment register; GCC's bounds check sees a
// zero-length array in that header code and warns about the header, not about this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <windows.h>
#pragma GCC diagnostic pop
// winbase.h still defines the 16-bit Yield() as an empty macro; the fiber has a method of that name.
#undef Yield

#include <new>

#include "standin/fiber.h"

namespace wm::standin {

struct Fiber::Impl {
    LPVOID script = nullptr;  // the script's fiber
    LPVOID host = nullptr;    // whoever resumed it last
    Fiber* owner = nullptr;

    static void CALLBACK Start(LPVOID param) {
        auto* self = static_cast<Impl*>(param);
        self->owner->entry_(self->owner->arg_);
        self->owner->finished_ = true;
        self->owner->inFiber_ = false;
        // A fiber procedure must never return (that would end the thread): hand control back for
        // good. Resume() refuses to switch to a finished fiber.
        for (;;) SwitchToFiber(self->host);
    }
};

Fiber::Fiber(Entry entry, void* arg, size_t stackSize) : impl_(new Impl), entry_(entry), arg_(arg) {
    impl_->owner = this;
    impl_->script = CreateFiber(stackSize, &Impl::Start, impl_.get());
    if (!impl_->script) throw std::bad_alloc();
}

Fiber::~Fiber() {
    // Never called from inside the fiber itself: the host drops a script from its own context.
    if (impl_->script) DeleteFiber(impl_->script);
}

void Fiber::Resume() {
    if (finished_ || inFiber_) return;
    if (!IsThreadAFiber()) ConvertThreadToFiber(nullptr);
    impl_->host = GetCurrentFiber();
    inFiber_ = true;
    SwitchToFiber(impl_->script);
}

void Fiber::Yield() {
    if (!inFiber_) return;
    inFiber_ = false;
    SwitchToFiber(impl_->host);
}

}  // namespace wm::standin
