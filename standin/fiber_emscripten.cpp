// The script's second execution context in the WebAssembly build, on emscripten's fibers (the module
// is linked with -sASYNCIFY). A switch unwinds the WebAssembly call stack up to the outermost export
// and rewinds the other side's, so only the functions on a path from an export to a switch are
// instrumented: Asyncify finds the direct callers itself, and web/asyncify-add.txt lists those
// reached through a function pointer.
#include <emscripten/fiber.h>

#include <cstdlib>
#include <new>

#include "standin/fiber.h"

namespace wm::standin {

namespace {
// The saved WebAssembly locals of one side's call stack while the other side runs.
constexpr size_t AsyncifyStackSize = 64 * 1024;
}  // namespace

struct Fiber::Impl {
    emscripten_fiber_t host{};
    emscripten_fiber_t script{};
    void* cStack = nullptr;
    void* hostAsync = nullptr;
    void* scriptAsync = nullptr;
    Fiber* owner = nullptr;

    static void Main(void* arg) {
        auto* self = static_cast<Impl*>(arg);
        self->owner->entry_(self->owner->arg_);
        self->owner->finished_ = true;
        self->owner->inFiber_ = false;
        emscripten_fiber_swap(&self->script, &self->host);
        std::abort();  // a finished fiber is never resumed
    }

    ~Impl() {
        std::free(cStack);
        std::free(hostAsync);
        std::free(scriptAsync);
    }
};

Fiber::Fiber(Entry entry, void* arg, size_t stackSize) : impl_(new Impl), entry_(entry), arg_(arg) {
    impl_->owner = this;
    impl_->cStack = std::aligned_alloc(16, stackSize);
    impl_->hostAsync = std::malloc(AsyncifyStackSize);
    impl_->scriptAsync = std::malloc(AsyncifyStackSize);
    // Without memory for its stacks there is no script to run: the module stops, as an out-of-memory
    // allocation does everywhere else in it.
    if (!impl_->cStack || !impl_->hostAsync || !impl_->scriptAsync) std::abort();
    emscripten_fiber_init(&impl_->script, &Impl::Main, impl_.get(), impl_->cStack, stackSize, impl_->scriptAsync,
                          AsyncifyStackSize);
}

Fiber::~Fiber() = default;

void Fiber::Resume() {
    if (finished_ || inFiber_) return;
    inFiber_ = true;
    emscripten_fiber_init_from_current_context(&impl_->host, impl_->hostAsync, AsyncifyStackSize);
    emscripten_fiber_swap(&impl_->host, &impl_->script);
}

void Fiber::Yield() {
    if (!inFiber_) return;
    inFiber_ = false;
    emscripten_fiber_swap(&impl_->script, &impl_->host);
}

}  // namespace wm::standin
