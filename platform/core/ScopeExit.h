#pragma once
// A cleanup that runs when the scope holding it ends, by return or by exception:
// the cleanup of a try/finally, written once.

#include <exception>
#include <utility>

// Cleanups run in the reverse order of their guards, as locals are destroyed.
//
// A cleanup may throw. When the scope ends normally, its exception leaves the
// scope as the code after a try block would let it. When the scope is left by
// an exception, a second one cannot leave a destructor with it (the process
// would end): the cleanup's exception is dropped and the first one, the cause,
// travels on.
template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F cleanup) : cleanup_(std::move(cleanup)) {}
    ~TScopeExit() noexcept(false)
    {
        if (dismissed_)
            return;
        if (std::uncaught_exceptions() == unwinding_) {
            cleanup_();
            return;
        }
        try {
            cleanup_();
        } catch (...) {}
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

    // A cleanup that only undoes a half-done step is dismissed once the step
    // is complete.
    void Dismiss() noexcept { dismissed_ = true; }

private:
    F cleanup_;
    // Exceptions already in flight when the guard was made: more at its end
    // means the scope is being left by one.
    int unwinding_ = std::uncaught_exceptions();
    bool dismissed_ = false;
};
