/*
 * Delayed calls wait in a heap with the soonest in front, and sequences in a list of runs. step()
 * makes the due calls, then resumes the runs whose wait is over, and last removes the ended ones.
 * Targets and owners are held as raw pointers, so step() checks the life token before it uses
 * either. Cancelling a call only flags it, and a sequence stopped during its own step keeps its
 * frame until that step returns.
 */
#include "platform/core/Scheduler.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace tobbin {

void Scheduler::push(std::unique_ptr<Call> call) {
    calls_.push_back(std::move(call));
    std::push_heap(calls_.begin(), calls_.end(), Later{});
}

void Scheduler::invoke(Component& target, std::string op, double delay, double period) {
    auto call = std::make_unique<Call>();
    // A negative delay counts as 0, so the call is due at once but still waits for step() to make
    // it.
    call->due = Time::time() + std::max(0.0, delay);
    call->order = nextOrder_++;
    call->period = period;
    call->target = &target;
    call->life = target.lifeToken();
    call->op = std::move(op);
    push(std::move(call));
}

void Scheduler::callLater(double delay, std::function<void()> fn, const std::shared_ptr<LifeToken>& owner) {
    auto call = std::make_unique<Call>();
    call->due = Time::time() + std::max(0.0, delay);
    call->order = nextOrder_++;
    // A negative period means once. step() tests it before the life token, which may be null here
    // when no owner was given.
    call->period = -1;
    call->target = nullptr;
    call->life = owner;
    call->fn = std::move(fn);
    push(std::move(call));
}

// Calls are flagged and not erased, since erasing from the middle would break the heap order. The
// call being made has already left the heap, so it is reached through current_; the flag keeps a
// repeating call from being queued again.
void Scheduler::cancel(const Component& target) {
    for (auto& c : calls_) {
        if (c->target == &target) c->cancelled = true;
    }
    if (current_ && current_->target == &target) current_->cancelled = true;
}

void Scheduler::cancel(const Component& target, std::string_view op) {
    for (auto& c : calls_) {
        if (c->target == &target && c->op == op) c->cancelled = true;
    }
    if (current_ && current_->target == &target && current_->op == op) current_->cancelled = true;
}

void Scheduler::dropDead() {
    auto dead = [](const std::unique_ptr<Call>& c) { return c->cancelled || (c->life && !c->life->alive); };
    size_t before = calls_.size();
    std::erase_if(calls_, dead);
    // Erasing leaves the rest in no valid heap order, so the heap is rebuilt, but only when
    // something went.
    if (calls_.size() != before) std::make_heap(calls_.begin(), calls_.end(), Later{});
}

bool Scheduler::isInvoking(const Component& target, std::string_view op) const {
    for (auto& c : calls_) {
        if (c->target == &target && c->op == op && !c->cancelled) return true;
    }
    return false;
}

void Scheduler::step() {
    // Take everything due first: a call made now that schedules another (or repeats with a
    // period of 0) waits for the next frame instead of spinning here.
    const double now = Time::time();
    std::vector<std::unique_ptr<Call>> due;
    while (!calls_.empty() && calls_.front()->due <= now) {
        // pop_heap moves the soonest call to the back, where it can be moved out.
        std::pop_heap(calls_.begin(), calls_.end(), Later{});
        due.push_back(std::move(calls_.back()));
        calls_.pop_back();
    }
    for (auto& call : due) {
        if (call->cancelled || (call->life && !call->life->alive)) continue;
        current_ = call.get();
        if (call->fn) {
            try {
                call->fn();
            } catch (const std::exception& e) {
                Log::error(str("a delayed call failed: ", e.what()));
            }
        } else if (const OpInfo* op = call->target->typeInfo().op(call->op)) {
            Runtime::callSafely(*call->target, op->name.c_str(), [&] { op->call(call->target, Value{}); });
        }
        current_ = nullptr;
        // The next due time counts from the last one and not from now, so late frames cause no
        // drift: due 1.0 with period 0.5, made at 1.2, is next due at 1.5. The target may have
        // died or cancelled the call while it was made, hence the second check.
        if (call->period >= 0 && !call->cancelled && call->life->alive) {
            call->due += call->period;
            call->order = nextOrder_++;
            push(std::move(call));
        }
    }

    // Walked by index because a resumed sequence may start another, which grows runs_. The runs
    // are held by pointer, so r stays valid when the vector reallocates.
    for (size_t i = 0; i < runs_.size(); ++i) {
        SequenceRun* r = runs_[i].get();
        if (r->finished || r->cancelled || r->running) continue;
        if (!r->ownerLife->alive) {
            r->cancelled = true;
            continue;
        }
        // A wait begun in this frame is not over before the next, even one of 0 seconds: begun in
        // frame 10, it ends in frame 11 at the earliest.
        if (Time::frameCount() < r->earliestFrame) continue;
        bool ready = true;
        switch (r->wait) {
            case SequenceRun::Wait::Seconds:
                ready = Time::time() >= r->wakeTime;
                break;
            case SequenceRun::Wait::RealSeconds:
                ready = Time::unscaledTime() >= r->wakeTime;
                break;
            case SequenceRun::Wait::Until:
                try {
                    ready = r->until();
                } catch (const std::exception& e) {
                    Runtime::reportFailure(*r->owner, "sequence", e);
                    r->cancelled = true;
                    ready = false;
                }
                break;
            default:
                break;
        }
        if (ready) resume(*r);
    }
    sweepRuns();
}

uint64_t Scheduler::start(Component& owner, Sequence sequence) {
    Sequence::Handle h = sequence.release();
    // An empty sequence starts nothing and gives 0, which no run has as its id because ids begin
    // at 1.
    if (!h) return 0;
    auto run = std::make_unique<SequenceRun>();
    run->id = nextRunId_++;
    run->owner = &owner;
    run->ownerLife = owner.lifeToken();
    run->root = h;
    run->current = h;
    h.promise().run = run.get();
    SequenceRun& ref = *run;
    runs_.push_back(std::move(run));
    uint64_t id = ref.id;
    resume(ref);
    return id;
}

// Continues the innermost coroutine until it waits again or the whole run ends. While running is
// set, stop(), stopAll() and clear() leave the frame alone, since destroying a coroutine that is
// executing is undefined.
void Scheduler::resume(SequenceRun& run) {
    run.running = true;
    run.wait = SequenceRun::Wait::None;
    run.until = nullptr;
    run.current.resume();
    run.running = false;
    // An exception that no sequence in the chain caught ends up in the root's promise, and is
    // reported from there.
    if (run.finished && run.root.promise().error) {
        try {
            std::rethrow_exception(run.root.promise().error);
        } catch (const std::exception& e) {
            Runtime::reportFailure(*run.owner, "sequence", e);
        } catch (...) {
            Log::error("a sequence ended with an unknown error");
        }
    }
    // Stopped from inside its own step: its frame can go now that it is no longer running.
    if (run.cancelled && run.root) {
        run.root.destroy();
        run.root = {};
    }
}

void Scheduler::stop(uint64_t id) {
    for (auto& r : runs_) {
        if (r->id != id) continue;
        r->cancelled = true;
        if (!r->running && r->root) {
            r->root.destroy();
            r->root = {};
        }
    }
}

void Scheduler::stopAll(const Component& owner) {
    for (auto& r : runs_) {
        if (r->owner != &owner) continue;
        r->cancelled = true;
        if (!r->running && r->root) {
            r->root.destroy();
            r->root = {};
        }
    }
}

size_t Scheduler::runningSequences() const {
    return std::count_if(runs_.begin(), runs_.end(), [](auto& r) { return !r->finished && !r->cancelled; });
}

void Scheduler::sweepRuns() {
    std::erase_if(runs_, [](const std::unique_ptr<SequenceRun>& r) {
        if (r->running || !(r->finished || r->cancelled)) return false;
        // A finished run still holds its frame, suspended at its final point, so it is destroyed
        // here.
        if (r->root) r->root.destroy();
        return true;
    });
}

void Scheduler::clear() {
    calls_.clear();
    for (auto& r : runs_) {
        r->cancelled = true;
        if (!r->running && r->root) {
            r->root.destroy();
            r->root = {};
        }
    }
    // A run that is executing stays listed so that resume() can return to it; it is already
    // cancelled, and a later sweep removes it.
    std::erase_if(runs_, [](auto& r) { return !r->running; });
}

}  // namespace tobbin
