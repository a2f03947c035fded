// The controllers and clips the game ships, played on a plain tree of the rig's bones the way the
// game's components drive them.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/anim/Animator.h"
#include "platform/core/Registration.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// The hero's car-pull component: the "Pull" clip calls it at the throw.
class PullProbe : public Component {
public:
    std::vector<float> calls;  // the normalized time of each call
    // The time is read from the Animator on the probe's own object, so the probe has to be added
    // to the figure's root, where figure() puts the Animator.
    void PullCar() { calls.push_back(getComponent<Animator>()->normalizedTime()); }
};

// Registration makes the method callable by the name "PullCar". That string is what a caller by
// name has to match, so renaming it here would leave `calls` empty.
TOBBIN_REGISTER(PullProbe) {
    t.op("PullCar", &PullProbe::PullCar);
}

// The fifteen names a clip's track may use, spelled as figure() names its objects. The two must
// stay in step: a bone added to only one of them is either rejected by the track check or absent
// from the played figure.
const char* const kBones[] = {"hips",      "spine",     "head",      "upperArmL", "lowerArmL",
                              "handL",     "upperArmR", "lowerArmR", "handR",     "upperLegL",
                              "lowerLegL", "footL",     "upperLegR", "lowerLegR", "footR"};

class ShippedAnimationTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // Runs after the base SetUp, so that this root is the one in force when the test body
        // starts loading.
        Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
    }

    // A figure of plain objects named after the bones, at the joints of a 1.8 m person.
    Animator& figure(const char* controller) {
        auto& rt = Runtime::get();
        GameObject& root = rt.createObject("Figure");
        auto bone = [&](const char* name, GameObject& parent, vec3 at) -> GameObject& {
            GameObject& b = rt.createObject(name, &parent);
            b.transform().setLocalPosition(at);
            return b;
        };
        GameObject& hips = bone("hips", root, {0, 1, 0});
        GameObject& spine = bone("spine", hips, {0, 0.1f, 0});
        bone("head", spine, {0, 0.5f, 0});
        // Side -1 is the left, at negative x. Offsets are local and add up along the chain: the
        // shoulder is at 1 + 0.1 + 0.45 = 1.55 m and the hand at 1.55 - 0.28 - 0.26 = 1.01 m,
        // while the foot ends at 1 - 0.05 - 0.45 - 0.45 = 0.05 m.
        for (float side : {-1.0f, 1.0f}) {
            const char* s = side < 0 ? "L" : "R";
            // The joined name is a temporary that lives until the end of this statement, so its
            // c_str() is good for the call but must not be kept in a variable.
            GameObject& upperArm =
                bone((std::string("upperArm") + s).c_str(), spine, {0.2f * side, 0.45f, 0});
            GameObject& lowerArm = bone((std::string("lowerArm") + s).c_str(), upperArm, {0, -0.28f, 0});
            bone((std::string("hand") + s).c_str(), lowerArm, {0, -0.26f, 0});
            GameObject& upperLeg =
                bone((std::string("upperLeg") + s).c_str(), hips, {0.1f * side, -0.05f, 0});
            GameObject& lowerLeg = bone((std::string("lowerLeg") + s).c_str(), upperLeg, {0, -0.45f, 0});
            bone((std::string("foot") + s).c_str(), lowerLeg, {0, -0.45f, 0});
        }
        auto& a = root.addComponent<Animator>();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function has to return a reference.
        EXPECT_TRUE(a.setController(controller));
        return a;
    }

    // Runs frames until the current state's normalized time reaches 1; how many it took.
    static int framesToEnd(Animator& a, int limit = 600) {
        for (int n = 1; n <= limit; ++n) {
            // A frame runs before the first check, so the result is at least 1 even when the state
            // already stands at its end.
            frames(1);
            // The small tolerance absorbs the rounding that builds up when many frame steps are
            // summed.
            if (a.normalizedTime() >= 1.0f - 1e-5f) return n;
        }
        // -1 can't be taken for a real count, and it fails the caller's comparison with a clip
        // length in frames. The default limit of 600 is ten seconds at 60 frames a second.
        return -1;
    }
};

TEST_F(ShippedAnimationTest, EveryControllerAndClipLoadsWithoutAFault) {
    int controllers = 0;
    for (auto& entry : std::filesystem::directory_iterator(Assets::root() / "controllers")) {
        std::string name = entry.path().stem().string();
        auto c = AnimatorController::load(name);
        // Fatal, since the loop below dereferences the controller.
        ASSERT_NE(c, nullptr) << name;
        for (auto& s : c->states) {
            for (auto& m : s.motions)
                EXPECT_NE(m.clip, nullptr) << name << ": state " << s.name;
        }
        ++controllers;
    }
    // An exact count: adding or removing a controller file means changing this number too.
    EXPECT_EQ(controllers, 7);
    for (auto& entry : std::filesystem::directory_iterator(Assets::root() / "clips")) {
        auto clip = AnimationClip::load(entry.path().stem().string());
        ASSERT_NE(clip, nullptr) << entry.path();
        for (auto& track : clip->bones) {
            // Names are compared by content and must match exactly, case included. "." is the one
            // name accepted besides the bones.
            bool known = track.bone == "." ||
                         std::find(std::begin(kBones), std::end(kBones), track.bone) != std::end(kBones);
            EXPECT_TRUE(known) << entry.path() << " animates '" << track.bone << "'";
        }
    }
    // Each line in the log fails the test whatever its level, so a loader that recovers from a
    // fault and merely mentions it is still caught.
    for (auto& line : Log::lines())
        ADD_FAILURE() << line.text;
}

TEST_F(ShippedAnimationTest, TheControllersOfferWhatTheGameUses) {
    using T = AnimatorParameterType;
    // What one controller must offer. The lists are a minimum: extra states or parameters in the
    // file don't fail the test, but a parameter of the right name and the wrong type does.
    struct Need {
        const char* controller;
        std::vector<const char*> states;
        std::vector<std::pair<const char*, T>> parameters;
    };
    for (const Need& n : {Need{"hero",
                               {"Grounded", "Swinging", "Pull", "Drive Car", "Drive Bike", "Aim", "Shoot",
                                "Melee", "Die", "Airborne"},
                               {{"swingLand", T::Trigger},
                                {"CarStatus", T::Float},
                                {"BikeStatus", T::Float},
                                {"DriveCar", T::Bool},
                                {"DriveBike", T::Bool},
                                {"Forward", T::Float},
                                {"Turn", T::Float}}},
                          Need{"pedestrian",
                               {"HumanoidIdle", "Walk", "Waving", "Yelling", "Angry", "Crying"},
                               {{"move", T::Bool},
                                {"velx", T::Float},
                                {"vely", T::Float},
                                {"Waving", T::Trigger},
                                {"Yelling", T::Trigger},
                                {"Angry", T::Trigger},
                                {"Crying", T::Trigger},
                                {"HumanoidIdle", T::Trigger}}},
                          Need{"grounded",
                               {"Grounded", "Airborne", "Crouching", "Waving", "Yelling", "Angry", "Crying"},
                               {{"Forward", T::Float},
                                {"Turn", T::Float},
                                {"JumpLeg", T::Float},
                                {"Jump", T::Float},
                                {"Crouch", T::Bool},
                                {"OnGround", T::Bool},
                                {"Waving", T::Trigger},
                                {"HumanoidIdle", T::Trigger}}},
                          Need{"banner", {"Hidden", "In", "Out"}, {{"pickup", T::Bool}}}}) {
        SCOPED_TRACE(n.controller);
        auto c = AnimatorController::load(n.controller);
        ASSERT_NE(c, nullptr);
        for (const char* s : n.states)
            EXPECT_GE(c->stateIndex(s), 0) << s;
        for (auto [name, type] : n.parameters) {
            int i = c->parameterIndex(name);
            // Fatal, because a negative index would be used on the parameter list in the next
            // line.
            ASSERT_GE(i, 0) << name;
            EXPECT_EQ(c->parameters[i].type, type) << name;
        }
    }
    EXPECT_EQ(
        AnimatorController::load("grounded")->states[AnimatorController::load("grounded")->defaultState].name,
        "Grounded");
}

TEST_F(ShippedAnimationTest, TheCarSequencePlaysOneClipPerStepEachEndingAtOne) {
    Animator& hero = figure("hero");
    frames(2);
    // As the boarding sequence does: restart, set the step, play "Drive Car" once.
    hero.setNormalizedTime(0);
    // "CarStatus" picks the clip within the one state "Drive Car": value 1 goes with steps[0],
    // value 6 with steps[5].
    hero.setFloat("CarStatus", 1);
    hero.setBool("DriveCar", true);
    hero.play("Drive Car");
    const char* steps[] = {"car_open_door", "car_get_in",  "car_close_door",
                           "car_sit",       "car_get_out", "car_close_out"};
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(steps[step - 1]);
        float length = AnimationClip::load(steps[step - 1])->length;
        // No frame has run since the parameter was set, so the state's length has to follow
        // "CarStatus" at once.
        EXPECT_NEAR(hero.currentStateLength(), length, 1e-5f);
        if (step == 6) {
            // The last step clears "DriveCar" as soon as t passes 0.2, then waits for t above 0.5.
            while (hero.normalizedTime() <= 0.2f)
                frames(1);
            // Clearing the flag must not cut the last clip short. The state is checked after each
            // frame up to 0.5, and once more below when the clip has reached its end.
            hero.setBool("DriveCar", false);
            while (hero.normalizedTime() <= 0.5f) {
                frames(1);
                ASSERT_EQ(hero.currentStateName(), "Drive Car");
            }
        }
        int n = framesToEnd(hero);
        // Only the first five steps are timed. Step 6 has already spent frames in the loops above,
        // so its count covers just the rest of the clip. For a clip of 1 s the count may be 59 to
        // 61.
        if (step < 6) {
            EXPECT_NEAR(n, length * 60, 1.0f);
        }
        EXPECT_EQ(hero.currentStateName(), "Drive Car");
        if (step < 6) {
            hero.setFloat("CarStatus", static_cast<float>(step + 1));
            // Without going back to zero, framesToEnd would find the previous step's end on its
            // first frame and return 1.
            hero.setNormalizedTime(0);
        }
    }
    // A third of a second for the change of state to happen.
    frames(20);
    EXPECT_EQ(hero.currentStateName(), "Grounded") << "off to the ground once the last step has played";

    hero.setFloat("BikeStatus", 3);
    hero.play("Drive Bike");
    EXPECT_NEAR(hero.currentStateLength(), AnimationClip::load("bike_get_off")->length, 1e-5f);
}

TEST_F(ShippedAnimationTest, PullThrowsTheRopeOnceAndSwingingHoldsUntilTheLanding) {
    Animator& hero = figure("hero");
    // On the same object as the Animator, which PullCar looks up there.
    auto& probe = hero.gameObject().addComponent<PullProbe>();
    frames(1);
    hero.play("Pull");
    // Two seconds, well past the 1.3 used below, so a second call or a late one would be recorded
    // too.
    frames(120);
    ASSERT_EQ(probe.calls.size(), 1u);
    // 0.45 / 1.3 is about 0.346. One frame is 1 / 78, or 0.013, of that length, so the tolerance
    // allows the call to land about a frame and a half off.
    EXPECT_NEAR(probe.calls[0], 0.45f / 1.3f, 0.02f);
    EXPECT_EQ(hero.currentStateName(), "Grounded") << "the pull ends back on the ground";

    hero.play("Swinging");
    // Five seconds without a trigger: the swing must not run out by itself.
    frames(300);
    EXPECT_EQ(hero.currentStateName(), "Swinging");
    hero.setTrigger("swingLand");
    // Checked soon after the trigger, while the landing still plays; the 60 frames after it let
    // the landing finish.
    frames(10);
    EXPECT_EQ(hero.currentStateName(), "SwingLand");
    frames(60);
    EXPECT_EQ(hero.currentStateName(), "Grounded");
}

TEST_F(ShippedAnimationTest, APedestrianReactsAndWalksAtItsAgentsSpeed) {
    Animator& walker = figure("pedestrian");
    frames(1);
    for (const char* reaction : {"Waving", "Yelling", "Angry", "Crying"}) {
        walker.setTrigger(reaction);
        frames(20);
        EXPECT_EQ(walker.currentStateName(), reaction);
        // Each reaction is left through the idle trigger, so the next one starts from the idle
        // state again.
        walker.setTrigger("HumanoidIdle");
        frames(20);
        EXPECT_EQ(walker.currentStateName(), "HumanoidIdle");
    }
    walker.setBool("move", true);
    for (float speed : {0.6f, 1.0f, 1.4f}) {
        SCOPED_TRACE(speed);
        walker.setFloat("vely", speed);
        // Half a second for the blend to settle on the new speed. On the first pass this also
        // covers the change from idle to walking.
        frames(30);
        EXPECT_EQ(walker.currentStateName(), "Walk");
        // The walk blend's own root speed matches the agent, so root motion and agent agree.
        EXPECT_NEAR(glm::length(walker.velocity()), speed, 0.05f);
    }
}

TEST_F(ShippedAnimationTest, ABannerSlidesInWhilePickupIsSetAndOutAfter) {
    auto& rt = Runtime::get();
    GameObject& banner = rt.createObject("Banner");
    // The place where the banner rests when shown. Hidden, it is expected 1200 units further along
    // x, at 40 + 1200 = 1240, with y unchanged.
    banner.transform().setLocalPosition({40, 300, 0});
    auto& a = banner.addComponent<Animator>();
    ASSERT_TRUE(a.setController("banner"));
    frames(2);
    EXPECT_TRUE(approximately(banner.transform().localPosition(), vec3(1240, 300, 0)))
        << "hidden off to the right";
    a.setBool("pickup", true);
    // Half a second is enough for the whole slide, in this direction and in the other.
    frames(30);
    EXPECT_TRUE(approximately(banner.transform().localPosition(), vec3(40, 300, 0)));
    a.setBool("pickup", false);
    frames(30);
    EXPECT_TRUE(approximately(banner.transform().localPosition(), vec3(1240, 300, 0)));
}

}  // namespace
}  // namespace tobbin
