// A second execution context for the script, as the real host gives it: the script's entry runs on
// its own stack, and control goes back to the host's driver when a scriptWait ends a run of passes
// (standin_host.h: the host's work between two passes runs on this stack too).
#pragma once

#include <cstddef>
#include <memory>

namespace wm::standin {

class Fiber {
public:
    using Entry = void (*)(void* arg);
    Fiber(Entry entry, void* arg, size_t stackSize = 512 * 1024);
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // From the host: run the fiber until it yields. From inside the fiber: not allowed.
    void Resume();
    // From inside the fiber: give control back to whoever resumed it.
    void Yield();
    bool InFiber() const { return inFiber_; }
    // True once the entry function has returned (the script's entry never does).
    bool Finished() const { return finished_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Entry entry_;
    void* arg_;
    bool inFiber_ = false;
    bool finished_ = false;
    friend struct Impl;
};

}  // namespace wm::standin
