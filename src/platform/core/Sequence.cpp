/*
 * These are the suspension points that link coroutines to the scheduler's run record. Nested
 * sequences share one run, whose current handle follows the innermost coroutine, so the scheduler
 * resumes that one directly and control climbs back to the parent when it ends.
 */
#include "platform/core/Sequence.h"

#include "platform/core/Time.h"

namespace tobbin {

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        // A child has ended: the parent becomes current again and continues at once, within the
        // same frame.
        if (p.run) p.run->current = p.continuation;
        return p.continuation;
    }
    // Only the root has no continuation, so its end finishes the run; the no-op handle returns
    // control to resume().
    if (p.run) p.run->finished = true;
    return std::noop_coroutine();
}

std::coroutine_handle<> Sequence::await_suspend(Handle parent) noexcept {
    auto& child = handle_.promise();
    child.run = parent.promise().run;
    child.continuation = parent;
    if (child.run) child.run->current = handle_;
    return handle_;
}

void detail::WaitAwaiter::await_suspend(Sequence::Handle h) {
    SequenceRun* run = h.promise().run;
    run->current = h;
    run->wait = kind;
    run->earliestFrame = Time::frameCount() + 1;
    switch (kind) {
        case SequenceRun::Wait::Seconds:
            run->wakeTime = Time::time() + seconds;
            break;
        case SequenceRun::Wait::RealSeconds:
            run->wakeTime = Time::unscaledTime() + seconds;
            break;
        case SequenceRun::Wait::Until:
            run->until = std::move(until);
            break;
        default:
            break;
    }
}

detail::WaitAwaiter waitSeconds(double seconds) {
    return {SequenceRun::Wait::Seconds, seconds, nullptr};
}
detail::WaitAwaiter waitSecondsRealtime(double seconds) {
    return {SequenceRun::Wait::RealSeconds, seconds, nullptr};
}
detail::WaitAwaiter waitUntil(std::function<bool()> predicate) {
    return {SequenceRun::Wait::Until, 0, std::move(predicate)};
}
// No condition of its own: earliestFrame alone holds it back.
detail::WaitAwaiter nextFrame() {
    return {SequenceRun::Wait::Frame, 0, nullptr};
}

}  // namespace tobbin
