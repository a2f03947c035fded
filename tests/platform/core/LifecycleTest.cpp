// The order in which the runtime calls component hooks, across loading, activation and
// destruction.

#include <gtest/gtest.h>

#include "platform/core/Registration.h"
#include "platform/core/SceneLoader.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Checks hook order by recording it: each Probe appends "label.hook" to one shared vector, and the
// tests load a scene or create objects, run frames and compare the vector with an expected list.
// Hooks run both inside calls such as loadScene and setActive and inside frames, so a test clears
// the vector between steps to see one step's entries alone. Spawner adds instancing from within
// awake, which the cycle test needs. The fixture points the asset root at the core test data
// before a scene or template is asked for.
std::vector<std::string> trace;

// The label comes from scene data before awake runs, so a loaded Probe's first entry already
// carries it. A Probe made with addComponent gets its label afterwards; those tests clear the
// trace once it is set.
class Probe : public Component {
public:
    std::string label;
    Ref<GameObject> buddy;
    // Not a registered field, so scene files cannot set it; the destruction test switches it on by
    // hand.
    bool destroyBuddyOnUpdate = false;

    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override {
        note("update");
        // The Ref turns false once its object is gone, so later frames skip the call instead of
        // destroying a dead object.
        if (destroyBuddyOnUpdate && buddy) destroy(*buddy);
    }
    void lateUpdate() override { note("lateUpdate"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    // Returns a value as well as leaving a trace entry, so one op serves both the sendMessage test
    // and the direct call through OpInfo.
    int twice(int v) {
        note("twice");
        return v * 2;
    }

private:
    void note(const char* hook) { trace.push_back(label + "." + hook); }
};

// Instances its template when it wakes, as a loadout instances its weapons.
class Spawner : public Component {
public:
    TemplateRef spawn;
    void awake() override {
        if (!spawn.empty()) made = Runtime::get().instantiate(spawn.name, vec3(0), quat(1, 0, 0, 0));
    }
    // Stays null when the template name is empty or the instancing is refused; the cycle test
    // reads it to see where the chain stopped.
    GameObject* made = nullptr;
};

TOBBIN_REGISTER(Spawner) {
    t.field("spawn", &Spawner::spawn);
}

TOBBIN_REGISTER(Probe) {
    t.field("label", &Probe::label);
    t.field("buddy", &Probe::buddy);
    t.op("twice", &Probe::twice);
}

class LifecycleTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(testData("core"));
        trace.clear();
    }
    // The trace entries of one hook, in order.
    static std::vector<std::string> only(const std::string& hook) {
        std::vector<std::string> out;
        for (auto& t : trace) {
            // The dot makes the whole hook name match: "second.update" is kept for "update",
            // "second.lateUpdate" is not.
            if (t.ends_with("." + hook)) out.push_back(t);
        }
        return out;
    }
};

using Trace = std::vector<std::string>;

TEST_F(LifecycleTest, LoadWakesActiveObjectsInFileOrderThenEnablesThem) {
    ASSERT_TRUE(Runtime::get().loadScene("Lifecycle"));
    // Waking is a full pass over the active objects before the first onEnable, so an onEnable may
    // rely on every awake of the load. Hidden and Deep are inactive and leave no entry.
    EXPECT_EQ(trace, (Trace{"root.awake", "child.awake", "second.awake", "root.onEnable", "child.onEnable",
                            "second.onEnable"}));
    trace.clear();
    frames(1);
    // start waits for the first frame, and each hook runs for all three objects before the next
    // hook begins.
    EXPECT_EQ(trace, (Trace{"root.start", "child.start", "second.start", "root.update", "child.update",
                            "second.update", "root.lateUpdate", "child.lateUpdate", "second.lateUpdate"}));
}

TEST_F(LifecycleTest, AnInactiveBranchWakesWhenItFirstTurnsOnAndSleepsWhenItsParentTurnsOff) {
    ASSERT_TRUE(Runtime::get().loadScene("Lifecycle"));
    Scene& scene = Runtime::get().scene();
    GameObject* hidden = scene.findByPath("Root/Hidden");
    GameObject* deep = scene.findByPath("Root/Hidden/Deep");
    ASSERT_TRUE(hidden && deep);
    EXPECT_FALSE(deep->activeInHierarchy());
    // Deep's own flag is on; it is the parent's flag that holds it back. Turning Hidden on is
    // therefore enough to wake both.
    EXPECT_TRUE(deep->activeSelf());
    // Lets the active objects take their start now, so that the later check finds the starts of
    // the hidden branch alone.
    frames(1);
    trace.clear();

    hidden->setActive(true);
    EXPECT_EQ(trace, (Trace{"hidden.awake", "deep.awake", "hidden.onEnable", "deep.onEnable"}));
    trace.clear();
    frames(1);
    EXPECT_EQ(only("start"), (Trace{"hidden.start", "deep.start"}));

    trace.clear();
    scene.findByPath("Root")->setActive(false);
    // The hooks run inside setActive, parent before child, without waiting for a frame.
    EXPECT_EQ(trace, (Trace{"root.onDisable", "child.onDisable", "hidden.onDisable", "deep.onDisable"}));
    EXPECT_FALSE(deep->activeInHierarchy());
    trace.clear();
    frames(1);
    EXPECT_EQ(only("update"), (Trace{"second.update"}));

    // Turning back on needs no second awake or start.
    trace.clear();
    scene.findByPath("Root")->setActive(true);
    frames(1);
    EXPECT_TRUE(only("awake").empty());
    EXPECT_TRUE(only("start").empty());
    // Root, child, hidden and deep: the whole branch comes back, since the flags below Root were
    // left on.
    EXPECT_EQ(only("onEnable").size(), 4u);
}

TEST_F(LifecycleTest, ADisabledComponentSkipsUpdatesButStillWakes) {
    GameObject& o = Runtime::get().createObject("Solo");
    auto& p = o.addComponent<Probe>();
    p.label = "solo";
    trace.clear();
    // Disabled before its first frame, so start is held back rather than lost: two frames bring
    // nothing but onDisable.
    p.setEnabled(false);
    frames(2);
    EXPECT_EQ(trace, (Trace{"solo.onDisable"}));
    p.setEnabled(true);
    frames(1);
    // The trace was not cleared, so the list still opens with the earlier onDisable. The delayed
    // start comes before the first update.
    EXPECT_EQ(trace,
              (Trace{"solo.onDisable", "solo.onEnable", "solo.start", "solo.update", "solo.lateUpdate"}));
}

TEST_F(LifecycleTest, DestructionWaitsForTheEndOfTheFrame) {
    ASSERT_TRUE(Runtime::get().loadScene("Lifecycle"));
    Scene& scene = Runtime::get().scene();
    auto* second = scene.findByPath("Second")->getComponent<Probe>();
    // Second updates after Child in file order, so Child has had this frame's update when it is
    // marked for destruction.
    second->buddy = scene.findByPath("Root/Child");
    second->destroyBuddyOnUpdate = true;
    Ref<GameObject> child = scene.findByPath("Root/Child");
    frames(1);
    // The child still took its lateUpdate in the frame it was destroyed, and went after it.
    auto lateAt = std::find(trace.begin(), trace.end(), "child.lateUpdate");
    auto destroyAt = std::find(trace.begin(), trace.end(), "child.onDestroy");
    ASSERT_NE(lateAt, trace.end());
    ASSERT_NE(destroyAt, trace.end());
    EXPECT_LT(lateAt, destroyAt);
    EXPECT_FALSE(child);
    EXPECT_EQ(scene.findByPath("Root/Child"), nullptr);
    // Using a Ref whose object is gone throws instead of reaching freed memory.
    EXPECT_THROW(child->name(), MissingReference);
    trace.clear();
    frames(1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "child.update"), 0);
}

TEST_F(LifecycleTest, DestroyingAParentTakesItsChildrenAndTheirReferences) {
    ASSERT_TRUE(Runtime::get().loadScene("Lifecycle"));
    Scene& scene = Runtime::get().scene();
    Ref<Probe> deep = scene.findByPath("Root/Hidden/Deep")->getComponent<Probe>();
    destroy(*scene.findByPath("Root"));
    // Child can still be found because removal waits for the frame's end. Destroying it twice over
    // must be harmless.
    destroy(*scene.findByPath("Root/Child"));  // already going with its parent
    frames(1);
    EXPECT_FALSE(deep);
    // Second is the root that remains.
    EXPECT_EQ(scene.roots().size(), 1u);
    // Deep never woke, so it gets no onDestroy either.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "deep.onDestroy"), 0);
    // Exactly one onDestroy for Root, though its branch was named in two destroy calls.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "root.onDestroy"), 1);
}

TEST_F(LifecycleTest, ReferencesResolveByPathAndTemplatesBuildWithOverrides) {
    ASSERT_TRUE(Runtime::get().loadScene("Lifecycle"));
    Scene& scene = Runtime::get().scene();
    auto* second = scene.findByPath("Second");
    // The path leads to an inactive object: references resolve whether or not their target has
    // woken.
    EXPECT_EQ(second->getComponent<Probe>()->buddy.tryGet(), scene.findByPath("Root/Hidden/Deep"));
    EXPECT_TRUE(approximately(second->transform().position(), vec3(1, 2, 3)));
    EXPECT_TRUE(approximately(second->transform().forward(), vec3(1, 0, 0)));  // yaw 90 faces +x

    ASSERT_TRUE(Runtime::get().loadScene("Other"));
    GameObject* car = Runtime::get().scene().findByPath("Car (1)");
    ASSERT_NE(car, nullptr);
    auto* probe = car->getComponent<Probe>();
    EXPECT_EQ(probe->label, "overridden");
    // A reference inside a template resolves within its own instance, so this car's buddy is this
    // car's wheel.
    EXPECT_EQ(probe->buddy.tryGet(), car->find("Wheel"));
    EXPECT_TRUE(approximately(car->find("Wheel")->transform().position(), vec3(5, -0.5f, 1)));

    GameObject* spawned = Runtime::get().instantiate("Car", vec3(0, 0, 10), eulerToQuat({0, 180, 0}));
    ASSERT_NE(spawned, nullptr);
    // The wheel sits at (0, -0.5, 1) in the car. A half turn about y makes that (0, -0.5, -1), and
    // the car's z of 10 brings it to 9.
    EXPECT_TRUE(approximately(spawned->find("Wheel")->transform().position(), vec3(0, -0.5f, 9)));
    EXPECT_EQ(Runtime::get().instantiate("Loop", vec3(0), quat(1, 0, 0, 0)), nullptr);
    EXPECT_TRUE(Log::contains("in a cycle: Loop -> Loop"));
}

// SpawnA's spawner instances SpawnB, whose spawner instances SpawnA again: without a check this
// recursed until the stack ran out.
TEST_F(LifecycleTest, InstancingInACycleIsRefusedWithTheChain) {
    GameObject* a = Runtime::get().instantiate("SpawnA", vec3(0), quat(1, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    GameObject* b = a->getComponent<Spawner>()->made;
    ASSERT_NE(b, nullptr);
    // The refusal hits the innermost instancing alone: SpawnA and SpawnB stand, and SpawnB's
    // spawner is left with null.
    EXPECT_EQ(b->getComponent<Spawner>()->made, nullptr);
    EXPECT_TRUE(Log::contains("in a cycle: SpawnA -> SpawnB -> SpawnA"));
    // The chain is cleared afterwards: the same template instances again.
    Log::clear();
    // A name left over in the chain would refuse this call at once. Instead it succeeds, and the
    // reported cycle starts from SpawnB.
    EXPECT_NE(Runtime::get().instantiate("SpawnB", vec3(0), quat(1, 0, 0, 0)), nullptr);
    EXPECT_TRUE(Log::contains("in a cycle: SpawnB -> SpawnA -> SpawnB"));
}

TEST_F(LifecycleTest, SendMessageReachesEveryReceiverAndReportsAMissingOne) {
    GameObject& o = Runtime::get().createObject("Target");
    o.addComponent<Probe>().label = "a";
    o.addComponent<Probe>().label = "b";
    trace.clear();
    o.sendMessage("twice", 4);
    EXPECT_EQ(trace, (Trace{"a.twice", "b.twice"})) << "every receiver on the object, in order";
    EXPECT_FALSE(Log::contains("no receiver"));
    o.sendMessage("nobodyHasThis", {}, true);
    EXPECT_TRUE(Log::contains("sendMessage 'nobodyHasThis' to 'Target' had no receiver"));
    const OpInfo* op = TypeInfo::of<Probe>().op("twice");
    ASSERT_NE(op, nullptr);
    ASSERT_EQ(op->params.size(), 1u);
    EXPECT_EQ(op->params[0].kind, ArgKind::Int);
    // Arguments and result pass through the op's generic values: 21 goes in as an Int and 42 comes
    // back.
    EXPECT_EQ(op->call(o.getComponent<Probe>(), 21).toInt(), 42);
}

}  // namespace
}  // namespace tobbin
