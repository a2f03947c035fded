#pragma once
// Timed sequences as C++20 coroutines. A component starts one with startSequence(); it runs at
// once up to its first wait, and the scheduler resumes it in the frame's timing step:
//
//   Sequence UIManager::showResult() {
//       co_await waitSeconds(2);      // scaled time: a paused game holds it
//       panel->setActive(true);
//   }
//
// A sequence belongs to its component and is stopped when that component is destroyed. A
// sequence may co_await another Sequence, which runs to its end before the caller continues.
//
// Build a predicate that owns anything (a lambda capturing a shared_ptr or a string by value) as
// a named local and await that:
//
//   std::function<bool()> loaded = [op] { return op->isDone; };
//   co_await waitUntil(loaded);
//
// GCC 12 destroys such a temporary of an awaited expression twice when the sequence is stopped
// while it waits there (its object destroyed or switched off), which frees what it owns twice.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace tobbin {

class Component;
struct LifeToken;
struct SequenceRun;

class Sequence {
public:
    struct promise_type {
        SequenceRun* run = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() { reset(); }

    // Awaiting a child sequence runs it in the caller's place.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const {
        if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    }

    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// What a running sequence waits for; owned by the scheduler.
struct SequenceRun {
    enum class Wait { None, Seconds, RealSeconds, Until, Frame };
    uint64_t id = 0;
    Component* owner = nullptr;
    std::shared_ptr<LifeToken> ownerLife;
    Sequence::Handle root;
    std::coroutine_handle<> current;
    Wait wait = Wait::None;
    double wakeTime = 0;
    uint64_t earliestFrame = 0;
    std::function<bool()> until;
    bool finished = false;
    bool cancelled = false;
    bool running = false;
};

namespace detail {
struct WaitAwaiter {
    SequenceRun::Wait kind;
    double seconds = 0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits the given seconds of scaled game time (frozen while the time scale is 0).
detail::WaitAwaiter waitSeconds(double seconds);
// Waits the given seconds of real time, for screens that run while the game is paused.
detail::WaitAwaiter waitSecondsRealtime(double seconds);
// Waits until the predicate holds; it is checked once a frame.
detail::WaitAwaiter waitUntil(std::function<bool()> predicate);
detail::WaitAwaiter nextFrame();

}  // namespace tobbin
