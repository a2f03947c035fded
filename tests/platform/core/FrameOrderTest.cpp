// The order of one frame: the slots in the runtime's list, components' hooks inside their slots,
// and what a component made in the middle of a fixed step sees.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Registration.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

std::vector<std::string> trace;

// Writes every hook it gets into the trace, prefixed by its label.
class FrameProbe : public Component {
public:
    std::string label = "probe";
    std::vector<float> fixedDeltas;

    void start() override { note("start"); }
    void fixedUpdate() override {
        note("fixedUpdate");
        fixedDeltas.push_back(Time::deltaTime());
    }
    void update() override { note("update"); }
    void lateUpdate() override { note("lateUpdate"); }
    void onGui() override { note("onGui"); }
    void call() { note("call"); }
    Sequence everyFrame() {
        while (true) {
            co_await nextFrame();
            note("sequence");
        }
    }

    void note(const char* hook) { trace.push_back(label + "." + hook); }
};

TOBBIN_REGISTER(FrameProbe) {
    t.op("call", &FrameProbe::call);
}

// Destroys itself in its first update; its way out is written down.
class Doomed : public Component {
public:
    void update() override { destroy(*this); }
    void onDestroy() override { trace.push_back("doomed.onDestroy"); }
};

TOBBIN_REGISTER(Doomed) {}

// Makes a FrameProbe on a new object from inside a fixed step: in its fixedUpdate, or when
// something enters its trigger (rockets and explosions are made there).
class StepSpawner : public Component {
public:
    bool spawnInFixedUpdate = false;
    FrameProbe* spawned = nullptr;

    void fixedUpdate() override {
        if (spawnInFixedUpdate && !spawned) spawn();
    }
    void onTriggerEnter(Collider&) override {
        if (!spawned) spawn();
    }

private:
    void spawn() {
        GameObject& o = Runtime::get().createObject("Spawned");
        spawned = &o.addComponent<FrameProbe>();
        spawned->label = "spawned";
        trace.push_back(Time::inFixedStep() ? "spawned in a fixed step" : "spawned outside a fixed step");
    }
};

TOBBIN_REGISTER(StepSpawner) {}

class FrameOrderTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        trace.clear();
    }
    void TearDown() override {
        for (int id : probes_)
            Runtime::get().removeSystem(id);
        RuntimeTest::TearDown();
    }
    // A probe in every slot of the frame, each writing the slot's name.
    void probeEverySlot() {
        for (int s = 0; s < kSlotCount; ++s) {
            Slot slot = static_cast<Slot>(s);
            probes_.push_back(Runtime::get().addProbe(slot, [slot] { trace.push_back(slotName(slot)); }));
        }
    }
    static FrameProbe& probe(const char* label) {
        GameObject& o = Runtime::get().createObject(label);
        auto& p = o.addComponent<FrameProbe>();
        p.label = label;
        return p;
    }
    std::vector<int> probes_;
};

using Trace = std::vector<std::string>;

TEST_F(FrameOrderTest, OneFrameRunsEverySlotInItsWrittenOrder) {
    probeEverySlot();
    FrameProbe& p = probe("p");
    p.startSequence(p.everyFrame());
    p.invoke("call", 0.0f);
    Runtime::get().createObject("Doomed").addComponent<Doomed>();
    trace.clear();
    // 0.04 s of game time owes two fixed steps.
    Runtime::get().frame(0.04f);
    const Trace fixedStep = {"p.fixedUpdate",  "fixed update", "driver input",
                             "vehicle models", "physics step", "contact delivery"};
    Trace expected = {"p.start"};
    expected.insert(expected.end(), fixedStep.begin(), fixedStep.end());
    expected.insert(expected.end(), fixedStep.begin(), fixedStep.end());
    const Trace rest = {"body poses",       "input",       "nav crowd",    "p.update",
                        "update",           "p.call",      "p.sequence",   "calls and sequences",
                        "p.lateUpdate",     "late update", "animation",    "audio",
                        "doomed.onDestroy", "destruction", "scene switch", "render",
                        "p.onGui",          "UI pass",     "frame end"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(trace, expected);
}

TEST_F(FrameOrderTest, CallsAndSequencesThatFallDueRunBeforeLateUpdate) {
    // Off the frame grid (0.11 s lies between frames 6 and 7): both fire in frame 7, and that
    // frame's lateUpdate must already see them.
    FrameProbe& p = probe("p");
    p.invoke("call", 0.11f);
    p.startSequence([](FrameProbe& self) -> Sequence {
        co_await waitSeconds(0.11);
        self.note("waited");
    }(p));
    trace.clear();
    for (int frame = 1; frame <= 8; ++frame) {
        Runtime::get().frame(1.0f / 60.0f);
        for (auto& t : trace) {
            if (t == "p.call" || t == "p.waited") t += " in frame " + std::to_string(frame);
        }
    }
    auto position = [](const std::string& entry) {
        return std::find(trace.begin(), trace.end(), entry) - trace.begin();
    };
    auto lateUpdates = [&] {
        std::vector<long> out;
        for (size_t i = 0; i < trace.size(); ++i) {
            if (trace[i] == "p.lateUpdate") out.push_back(static_cast<long>(i));
        }
        return out;
    }();
    ASSERT_EQ(lateUpdates.size(), 8u);
    long call = position("p.call in frame 7");
    long waited = position("p.waited in frame 7");
    ASSERT_LT(call, static_cast<long>(trace.size())) << "the call is made in the first frame past 0.11 s";
    ASSERT_LT(waited, static_cast<long>(trace.size())) << "so is the end of the wait";
    // Frame 7's lateUpdate is the seventh: both come after the sixth and before it.
    EXPECT_GT(call, lateUpdates[5]);
    EXPECT_LT(call, lateUpdates[6]);
    EXPECT_GT(waited, lateUpdates[5]);
    EXPECT_LT(waited, lateUpdates[6]);
}

// Hooks of the spawned probe only, in order.
Trace spawnedHooks() {
    Trace out;
    for (auto& t : trace) {
        if (t.starts_with("spawned")) out.push_back(t);
    }
    return out;
}

TEST_F(FrameOrderTest, AComponentMadeInAFixedStepStartsBeforeItsFirstFixedUpdateAndUpdate) {
    GameObject& o = Runtime::get().createObject("Launcher");
    o.addComponent<StepSpawner>().spawnInFixedUpdate = true;
    frames(1);  // the spawner starts
    trace.clear();
    // Two fixed steps in one frame: the probe is made in the first and takes part in the second.
    Runtime::get().frame(0.04f);
    EXPECT_EQ(spawnedHooks(), (Trace{"spawned in a fixed step", "spawned.start", "spawned.fixedUpdate",
                                     "spawned.update", "spawned.lateUpdate", "spawned.onGui"}));
}

TEST_F(FrameOrderTest, AComponentMadeInAContactCallbackStartsBeforeItsFirstUpdate) {
    // The callback comes after the whole world has stepped, in the contact delivery slot.
    for (Slot slot : {Slot::PhysicsStep, Slot::ContactDelivery})
        probes_.push_back(Runtime::get().addProbe(slot, [slot] { trace.push_back(slotName(slot)); }));
    GameObject& zone = Runtime::get().createObject("Zone");
    zone.addComponent<BoxCollider>().setSize({4, 4, 4});
    zone.getComponent<BoxCollider>()->setIsTrigger(true);
    auto& spawner = zone.addComponent<StepSpawner>();
    GameObject& ball = Runtime::get().createObject("Ball");
    ball.transform().setPosition({0, 3.5f, 0});
    ball.addComponent<SphereCollider>().setRadius(0.5f);
    ball.addComponent<Rigidbody>();
    for (int i = 0; i < 120 && !spawner.spawned; ++i)
        frames(1);
    ASSERT_NE(spawner.spawned, nullptr) << "the falling ball never entered the trigger";
    auto made = std::find(trace.begin(), trace.end(), "spawned in a fixed step");
    ASSERT_NE(made, trace.end());
    ASSERT_GT(made, trace.begin());
    ASSERT_LT(made + 1, trace.end());
    EXPECT_EQ(*(made - 1), "physics step");
    EXPECT_EQ(*(made + 1), "contact delivery");
    frames(2);
    Trace hooks = spawnedHooks();
    ASSERT_GE(hooks.size(), 3u);
    EXPECT_EQ(hooks[0], "spawned in a fixed step");
    EXPECT_EQ(hooks[1], "spawned.start");
    auto firstUpdate = std::find(hooks.begin(), hooks.end(), "spawned.update");
    auto firstFixed = std::find(hooks.begin(), hooks.end(), "spawned.fixedUpdate");
    EXPECT_NE(firstUpdate, hooks.end());
    EXPECT_GT(firstUpdate, hooks.begin() + 1);
    EXPECT_GT(firstFixed, hooks.begin() + 1);
}

TEST_F(FrameOrderTest, DeltaTimeInsideAFixedStepIsTheFixedStep) {
    std::vector<float> inSlots;
    for (Slot slot : {Slot::FixedUpdate, Slot::DriverInput, Slot::VehicleModels, Slot::PhysicsStep,
                      Slot::ContactDelivery}) {
        probes_.push_back(Runtime::get().addProbe(slot, [&] { inSlots.push_back(Time::deltaTime()); }));
    }
    float outside = -1.0f;
    probes_.push_back(Runtime::get().addProbe(Slot::Update, [&] { outside = Time::deltaTime(); }));
    FrameProbe& p = probe("p");
    // Slowed time and a frame that is no multiple of the step: the step stays 0.02 s.
    Time::setTimeScale(0.5f);
    for (int i = 0; i < 10; ++i)
        Runtime::get().frame(0.07f);
    ASSERT_FALSE(inSlots.empty());
    ASSERT_FALSE(p.fixedDeltas.empty());
    for (float dt : inSlots)
        EXPECT_FLOAT_EQ(dt, Time::fixedDeltaTime());
    for (float dt : p.fixedDeltas)
        EXPECT_FLOAT_EQ(dt, Time::fixedDeltaTime());
    EXPECT_FLOAT_EQ(outside, 0.035f) << "outside the fixed steps it is the frame's scaled time";
}

}  // namespace
}  // namespace tobbin
