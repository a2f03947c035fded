#pragma once
// Delayed and repeating calls and running sequences, all on scaled game time. Calls are held by
// target and operation name; a call whose target has been destroyed is dropped, never made.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Sequence.h"

namespace tobbin {

class Component;

class Scheduler {
public:
    void invoke(Component& target, std::string op, double delay, double period = -1);
    // A plain callback after a delay (a delayed destruction, for instance); tied to `owner` when given.
    void callLater(double delay, std::function<void()> fn, const std::shared_ptr<LifeToken>& owner = nullptr);
    void cancel(const Component& target);
    void cancel(const Component& target, std::string_view op);
    bool isInvoking(const Component& target, std::string_view op) const;
    size_t pendingCalls() const { return calls_.size(); }
    // Forgets the calls that were cancelled or whose target or owner is gone.
    void dropDead();

    uint64_t start(Component& owner, Sequence sequence);
    void stop(uint64_t id);
    void stopAll(const Component& owner);
    size_t runningSequences() const;

    // The frame's timing step: makes the calls that are due and resumes the sequences whose wait is over.
    void step();
    void clear();

private:
    struct Call {
        double due;
        uint64_t order;
        double period;  // < 0: once
        Component* target;
        std::shared_ptr<LifeToken> life;
        std::string op;
        std::function<void()> fn;
        bool cancelled = false;
    };
    struct Later {
        bool operator()(const std::unique_ptr<Call>& a, const std::unique_ptr<Call>& b) const {
            return a->due != b->due ? a->due > b->due : a->order > b->order;
        }
    };
    void push(std::unique_ptr<Call> call);
    void resume(SequenceRun& run);
    void sweepRuns();

    std::vector<std::unique_ptr<Call>> calls_;  // a heap on (due, order)
    Call* current_ = nullptr;                   // the call being made, so it can cancel itself
    uint64_t nextOrder_ = 0;
    std::vector<std::unique_ptr<SequenceRun>> runs_;
    uint64_t nextRunId_ = 1;
};

}  // namespace tobbin
