// Delayed calls, repeating calls and sequences on scaled time; broken references inside them.

#include <gtest/gtest.h>

#include "platform/core/Registration.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

class Timer : public Component {
public:
    std::vector<double> pings;
    int frameTicks = 0;
    bool sequenceDone = false;
    Ref<GameObject> target;  // never set: reading it throws

    void ping() { pings.push_back(Time::time()); }
    void cancelMe() {
        pings.push_back(Time::time());
        cancelInvoke("cancelMe");
    }
    void readTarget() { (void)target->name(); }

    Sequence countFrames() {
        while (true) {
            ++frameTicks;
            co_await nextFrame();
        }
    }
    Sequence twoSteps() {
        co_await waitSeconds(0.5);
        co_await child();
        sequenceDone = true;
    }
    Sequence child() { co_await waitSeconds(0.25); }
    Sequence brokenAfterAFrame() {
        co_await nextFrame();
        readTarget();
        sequenceDone = true;
    }
};

TOBBIN_REGISTER(Timer) {
    t.op("ping", &Timer::ping);
    t.op("cancelMe", &Timer::cancelMe);
    t.op("readTarget", &Timer::readTarget);
}

class Counter : public Component {
public:
    int updates = 0;
    Ref<GameObject> missing;
    bool breakInUpdate = false;
    void update() override {
        if (breakInUpdate) (void)missing->name();
        ++updates;
    }
};

TOBBIN_REGISTER(Counter) {
    t.field("updates", &Counter::updates);
}

class TimingTest : public testing::RuntimeTest {
protected:
    Timer& timer() {
        GameObject& o = Runtime::get().createObject("Clock");
        return o.addComponent<Timer>();
    }
};

constexpr double kFrame = 1.0 / 60.0;

TEST_F(TimingTest, ADelayedCallFiresOnceAtItsTime) {
    Timer& t = timer();
    t.invoke("ping", 0.5f);
    frames(29);  // 0.483 s
    EXPECT_TRUE(t.pings.empty());
    frames(1);  // 0.5 s
    ASSERT_EQ(t.pings.size(), 1u);
    EXPECT_NEAR(t.pings[0], 0.5, 1e-6);
    frames(120);
    EXPECT_EQ(t.pings.size(), 1u);
    EXPECT_FALSE(t.isInvoking("ping"));
}

TEST_F(TimingTest, NothingFiresWhileTheTimeScaleIsZero) {
    Timer& t = timer();
    t.invoke("ping", 0.5f);
    uint64_t seq = t.startSequence(t.twoSteps());
    EXPECT_NE(seq, 0u);
    frames(10);
    Time::setTimeScale(0.0f);
    frames(600);
    EXPECT_TRUE(t.pings.empty());
    EXPECT_FALSE(t.sequenceDone);
    EXPECT_NEAR(Time::time(), 10 * kFrame, 1e-6);
    Time::setTimeScale(1.0f);
    frames(20);  // 30 frames of game time
    EXPECT_EQ(t.pings.size(), 1u);
    frames(15);  // 0.75 s of game time: both waits of the sequence are over
    EXPECT_TRUE(t.sequenceDone);
}

TEST_F(TimingTest, TimeScaleZeroStopsFixedSteps) {
    struct Stepper : Component {};
    int steps = 0;
    int hook = Runtime::get().addProbe(Slot::PhysicsStep, [&] { ++steps; });
    frames(60);
    EXPECT_EQ(steps, 50);  // 1 s of 0.02 s steps
    Time::setTimeScale(0.0f);
    frames(60);
    EXPECT_EQ(steps, 50);
    Time::setTimeScale(1.0f);
    // A long hitch is clamped before it reaches the accumulator: a few steps, not a spiral.
    Runtime::get().frame(5.0f);
    EXPECT_EQ(steps, 55);
    Runtime::get().removeSystem(hook);
}

TEST_F(TimingTest, ARepeatingCallFiresFirstThenEveryPeriod) {
    // Times off the 1/60 s frame grid: a repeat counted from the frame it fired in, instead of from
    // when it was due, falls a frame late by the third call.
    Timer& t = timer();
    t.invokeRepeating("ping", 0.11f, 0.36f);
    frames(80);  // 1.333 s
    const double expected[] = {0.11, 0.47, 0.83, 1.19};
    ASSERT_EQ(t.pings.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Calls are made in the first frame at or after their time.
        EXPECT_GE(t.pings[i] + 1e-6, expected[i]) << i;
        EXPECT_LT(t.pings[i], expected[i] + kFrame) << i;
    }
    t.cancelInvoke("ping");
    frames(60);
    EXPECT_EQ(t.pings.size(), 4u);
}

TEST_F(TimingTest, ARepeatingCallCanCancelItselfFromInside) {
    Timer& t = timer();
    t.invokeRepeating("cancelMe", 0.1f, 0.1f);
    frames(60);
    EXPECT_EQ(t.pings.size(), 1u);
}

TEST_F(TimingTest, ASequenceStopsWhenItsComponentIsDestroyed) {
    Timer& t = timer();
    t.startSequence(t.countFrames());
    EXPECT_EQ(t.frameTicks, 1);  // ran at once up to its first wait
    frames(5);
    EXPECT_EQ(t.frameTicks, 6);
    Ref<Timer> ref = &t;
    destroy(t);
    frames(1);  // destroyed at the end of this frame, after its step
    EXPECT_FALSE(ref);
    EXPECT_EQ(Runtime::get().scheduler().runningSequences(), 0u);
    frames(5);
}

TEST_F(TimingTest, StoppingASequenceInsideAChildSequenceEndsBoth) {
    Timer& t = timer();
    t.startSequence(t.twoSteps());
    frames(40);  // past the first wait, inside the child's
    destroy(t.gameObject());
    frames(60);
    EXPECT_EQ(Runtime::get().scheduler().runningSequences(), 0u);
}

TEST_F(TimingTest, AnOwningPredicateIsReleasedWhenItsSequenceStops) {
    // The predicate is a named local: GCC 12 destroys some temporaries of an awaited expression
    // twice when the coroutine is destroyed while suspended there.
    auto token = std::make_shared<int>(0);
    Timer& t = timer();
    t.startSequence([](std::shared_ptr<int> held) -> Sequence {
        std::function<bool()> ready = [held] { return *held > 0; };
        co_await waitUntil(ready);
    }(token));
    frames(2);
    EXPECT_GT(token.use_count(), 1);
    destroy(t);
    frames(2);
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(TimingTest, DelayedCallsOfADestroyedObjectAreDroppedWhenItGoes) {
    Timer& t = timer();
    t.invoke("ping", 60.0f);
    t.invokeRepeating("ping", 0.1f, 0.1f);
    destroy(t.gameObject(), 60.0f);
    GameObject& other = Runtime::get().createObject("Other");
    destroy(other, 30.0f);
    frames(1);
    EXPECT_EQ(Runtime::get().scheduler().pendingCalls(), 4u);
    destroy(t.gameObject());
    frames(1);
    EXPECT_EQ(Runtime::get().scheduler().pendingCalls(), 1u) << "only the other object's own removal is left";
}

TEST_F(TimingTest, SwitchingAnObjectOffEndsItsSequences) {
    Timer& t = timer();
    t.startSequence(t.countFrames());
    t.gameObject().setActive(false);
    frames(3);
    EXPECT_EQ(t.frameTicks, 1);
}

TEST_F(TimingTest, AMissingReferenceEndsOneCallbackNotTheFrame) {
    GameObject& a = Runtime::get().createObject("Broken");
    auto& broken = a.addComponent<Counter>();
    broken.breakInUpdate = true;
    GameObject& b = Runtime::get().createObject("Healthy");
    auto& healthy = b.addComponent<Counter>();
    Timer& t = timer();
    t.invoke("readTarget", 0.0f);
    t.invoke("ping", 0.0f);
    t.startSequence(t.brokenAfterAFrame());
    frames(3);
    EXPECT_EQ(broken.updates, 0);
    EXPECT_EQ(healthy.updates, 3);
    EXPECT_EQ(t.pings.size(), 1u);
    EXPECT_FALSE(t.sequenceDone);
    EXPECT_TRUE(Log::contains("MissingReference in Counter on 'Broken' during update"));
    EXPECT_TRUE(Log::contains("MissingReference in Timer on 'Clock' during readTarget"));
    EXPECT_TRUE(Log::contains("MissingReference in Timer on 'Clock' during sequence"));
}

TEST_F(TimingTest, DelayedDestructionTakesEffectAfterTheDelay) {
    GameObject& o = Runtime::get().createObject("Bomb");
    Ref<GameObject> ref = &o;
    destroy(o, 5.0f);
    frames(299);
    EXPECT_TRUE(ref);
    frames(2);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace tobbin
