// The animator on a plain tree of bones: parameters, transitions, state time, events, blends,
// the pose and root motion, driven frame by frame as the game drives it.

#include <gtest/gtest.h>

#include "app/Console.h"
#include "platform/anim/Animator.h"
#include "platform/anim/RootMotionReceiver.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Registration.h"
#include "platform/core/SceneLoader.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Counts the events of the clips it sits next to.
class EventProbe : public Component {
public:
    int pings = 0;
    int starts = 0;
    int lastArgument = 0;
    void Ping(int argument) {
        ++pings;
        // Kept so that a test can check that the argument stored with the event arrives, not just
        // the call.
        lastArgument = argument;
    }
    void Start() { ++starts; }
};

// Clip events find their function by name, so these strings have to match the ones in the clip
// files. An event without a matching operation is logged as having no receiver.
TOBBIN_REGISTER(EventProbe) {
    t.op("Ping", &EventProbe::Ping);
    t.op("Start", &EventProbe::Start);
}

// Takes the root motion instead of the transform, as walkers do.
class MotionProbe : public Component, public RootMotionReceiver {
public:
    vec3 moved{0.0f};
    int calls = 0;
    void onAnimatorMove(const vec3& delta, const quat&) override {
        // Summed over the frames, so the total can be compared with the distance the clip's root
        // travels.
        moved += delta;
        ++calls;
    }
};

TOBBIN_REGISTER(MotionProbe) {}

// Frames run at 60 a second, which is how the frame counts below turn into time: 30 frames are
// half a second, and so half a pass of a one-second clip.
constexpr float kFrame = 1.0f / 60.0f;

class AnimatorTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(testData("anim"));
        ASSERT_TRUE(Runtime::get().loadScene("Rig"));
        walker = Runtime::get().scene().findByPath("Walker");
        animator = walker->getComponent<Animator>();
        // A fatal failure in SetUp skips the test body, so the tests can use the animator and its
        // controller without checking them again.
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(animator->controller(), nullptr);
    }
    Transform& bone(const char* path) { return walker->find(path)->transform(); }
    // The bone's turn away from its rest rotation.
    quat offsetOf(const char* path, const vec3& restEuler) {
        // The animator composes a pose as rest times offset, so multiplying by the inverse of the
        // rest leaves what the clip added. A leg resting at 10 degrees about y that no clip moves
        // gives no rotation at all.
        return glm::inverse(eulerToQuat(restEuler)) * bone(path).localRotation();
    }
    static void expectRotation(const quat& actual, const vec3& euler) {
        // Compares quaternions, since different Euler angles can describe one rotation; the angles
        // are there to make a failure readable.
        EXPECT_TRUE(approximately(actual, eulerToQuat(euler)))
            << "got " << Value(quatToEuler(actual)).format() << ", wanted " << Value(euler).format();
    }

    // Both pointers borrow from the loaded scene and are good only as long as it is.
    GameObject* walker = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ATriggerFiresOneTransitionAndIsConsumed) {
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    animator->setTrigger("go");
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "Hop");
    EXPECT_FALSE(animator->getBool("go")) << "the transition consumes its trigger";
    // Thirty frames play the hop and one more takes the exit. A shorter run would still find the
    // animator in Hop.
    frames(31);  // the half-second hop ends and leaves by its exit time
    EXPECT_EQ(animator->currentStateName(), "Idle");
    frames(5);
    EXPECT_EQ(animator->currentStateName(), "Idle") << "a consumed trigger does not fire again";

    // A trigger that no transition of the current state tests waits until one does.
    animator->setBool("hold", true);
    frames(1);
    ASSERT_EQ(animator->currentStateName(), "Held");
    animator->setTrigger("go");
    // Nothing leaving Held tests this trigger, so it must survive ten frames instead of being
    // dropped at the end of the first.
    frames(10);
    EXPECT_EQ(animator->currentStateName(), "Held");
    EXPECT_TRUE(animator->getBool("go"));
    animator->setBool("hold", false);
    // Two frames for two transitions: the first leaves Held for Idle, and the second takes the
    // waiting trigger from Idle to Hop.
    frames(2);
    EXPECT_EQ(animator->currentStateName(), "Hop");
    EXPECT_FALSE(animator->getBool("go"));
}

TEST_F(AnimatorTest, ABoolConditionHoldsAStateThroughManyPasses) {
    animator->setBool("hold", true);
    frames(1);
    for (int i = 0; i < 5; ++i) {
        frames(60);
        ASSERT_EQ(animator->currentStateName(), "Held");
    }
    // Five seconds of a two-second loop come to about 2.5 passes, so the time has run on through
    // the wraps.
    EXPECT_GT(animator->normalizedTime(), 2.0f) << "the two-second loop kept running";
    animator->setBool("hold", false);
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, NormalizedTimeReachesOneAtTheClipsLengthThenLoopsOrHolds) {
    struct Case {
        const char* state;
        float legAngleAtOneAndAHalf;  // the one-second clip swings the leg from 0 to 90 degrees
    };
    for (Case c : {Case{"Idle", 45.0f}, Case{"Once", 90.0f}}) {
        SCOPED_TRACE(c.state);
        // The explicit start time matters: Idle may already be playing, and a play without a time
        // would leave it where it is.
        animator->play(c.state, 0.0f);
        frames(30);
        EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4f);
        frames(30);
        EXPECT_NEAR(animator->normalizedTime(), 1.0f, 1e-4f);
        frames(30);
        EXPECT_NEAR(animator->normalizedTime(), 1.5f, 1e-4f) << "the whole part counts the passes";
        // At 1.5 the looping state shows the middle of its second pass, 45 degrees, while the
        // holding one stays at its last key, 90. The reported time is the same for both; the pose
        // is what differs.
        expectRotation(offsetOf("hips/upperLegL", {0, 10, 0}), {c.legAngleAtOneAndAHalf, 0, 0});
    }
}

TEST_F(AnimatorTest, PlayingTheCurrentStateDoesNotRestartIt) {
    frames(30);
    animator->play("Idle");
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4f);
    animator->play("Hop");
    EXPECT_EQ(animator->currentStateName(), "Hop");
    EXPECT_EQ(animator->normalizedTime(), 0.0f) << "another state starts from its beginning";
    frames(6);
    float t = animator->normalizedTime();
    animator->play("Hop");
    // An exact comparison is right here, because playing the current state must not touch its time
    // at all.
    EXPECT_EQ(animator->normalizedTime(), t);

    // Playing the state being faded into completes the fade and keeps that state's time.
    animator->play("Once");
    animator->setFloat("Forward", 1);
    // Six frames are a tenth of a second into a half-second fade, so both states are in play when
    // the target is asked for by name.
    frames(6);
    ASSERT_TRUE(animator->isInTransition());
    EXPECT_EQ(animator->currentStateName(), "Once");
    EXPECT_EQ(animator->nextStateName(), "Faded");
    animator->play("Faded");
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_EQ(animator->currentStateName(), "Faded");
    EXPECT_GT(animator->normalizedTime(), 0.0f);
}

TEST_F(AnimatorTest, ForcingTheNormalizedTimeToZeroRestartsTheStep) {
    animator->play("Once");
    // That is 1.25 passes, so the state is past its end and holding. The restart has to bring both
    // the time and the pose back: 15 frames later the leg stands at a quarter of 90 degrees.
    frames(75);
    expectRotation(offsetOf("hips/upperLegL", {0, 10, 0}), {90, 0, 0});
    animator->setNormalizedTime(0);
    EXPECT_EQ(animator->normalizedTime(), 0.0f);
    frames(15);
    EXPECT_NEAR(animator->normalizedTime(), 0.25f, 1e-4f);
    expectRotation(offsetOf("hips/upperLegL", {0, 10, 0}), {22.5f, 0, 0});
}

TEST_F(AnimatorTest, AnAnimationEventCallsItsOperationOncePerPass) {
    auto& probe = walker->addComponent<EventProbe>();
    animator->play("Pinging");
    // The starts come at 0, 1, 2 and 3 seconds, which makes four. The ping sits further into the
    // clip than a quarter, so the fourth pass has not reached it and the count is three.
    frames(195);  // 3.25 passes of a looping one-second clip
    EXPECT_EQ(probe.pings, 3);
    EXPECT_EQ(probe.lastArgument, 7);
    EXPECT_EQ(probe.starts, 4) << "an event at 0 fires as each pass begins";

    // Both counters go back to zero so that the holding state is counted by itself. It runs three
    // seconds of a clip it passes once.
    probe.pings = probe.starts = 0;
    animator->play("PingOnce");
    frames(180);
    EXPECT_EQ(probe.pings, 1) << "a state that holds passes its events once";
    EXPECT_EQ(probe.starts, 1);
    // Setting the time back re-arms the events, including the one at time 0, which would be missed
    // if just the times after the new position counted.
    animator->setNormalizedTime(0);
    frames(60);
    EXPECT_EQ(probe.pings, 2) << "a restarted step passes them again";
    EXPECT_EQ(probe.starts, 2);
}

TEST_F(AnimatorTest, AnEventWithoutAReceiverIsReported) {
    animator->play("Pinging");
    // No probe was added here, so nothing on the walker answers to Ping. The 35 frames are enough
    // to pass the event once.
    frames(35);
    EXPECT_TRUE(Log::contains("sendMessage 'Ping' to 'Walker' had no receiver"));
}

TEST_F(AnimatorTest, FloatDampingApproachesItsTargetOverTime) {
    float previous = 0, expected = 0, velocity = 0;
    for (int i = 0; i < 60; ++i) {
        // No frames run in this loop, so the call itself moves the value by one time step. The
        // animator has to keep the damping velocity between calls; the reference beside it keeps
        // its own, and the two must agree at each step.
        animator->setFloat("Forward", 1.0f, 0.1f, kFrame);
        expected = smoothDamp(expected, 1.0f, velocity, 0.1f, kFrame);
        float v = animator->getFloat("Forward");
        ASSERT_GE(v, previous) << "frame " << i;
        if (i == 0) {
            EXPECT_GT(v, 0.0f);
            EXPECT_LT(v, 0.2f) << "one frame does not jump to the target";
        }
        ASSERT_LE(v, 1.0f) << "no overshoot";
        ASSERT_NEAR(v, expected, 1e-6f);
        previous = v;
        if (i == 5) {
            EXPECT_GT(v, 0.3f) << "a tenth of a second covers most of the way";
        }
    }
    EXPECT_NEAR(previous, 1.0f, 1e-3f);
    animator->setFloat("Forward", 0.25f);
    EXPECT_EQ(animator->getFloat("Forward"), 0.25f) << "without damping the value is set at once";
}

TEST_F(AnimatorTest, PosesBonesByNameAsOffsetsFromTheirRestPose) {
    frames(30);  // Idle swings the left leg and lowers the hips over one second
    // The rest rotation of 10 degrees about y is taken out first, so what remains is the clip's
    // own swing, half of 90 degrees after half a second.
    expectRotation(offsetOf("hips/upperLegL", {0, 10, 0}), {45, 0, 0});
    // The hips rest at y 1 and are a quarter of a unit lower halfway through the clip. The leg's
    // local position stays at rest, since the clip only rotates it.
    EXPECT_TRUE(approximately(bone("hips").localPosition(), vec3(0, 0.75f, 0)));
    EXPECT_TRUE(approximately(bone("hips/upperLegL").localPosition(), vec3(-0.1f, -0.05f, 0)));
    expectRotation(bone("hips/spine/head").localRotation(), {0, 0, 0});

    animator->setBool("hold", true);  // Held turns the head and leaves the legs at rest
    // Held has no track for the legs or hips, so they must return to rest instead of keeping the
    // last pose Idle gave them.
    frames(2);
    ASSERT_EQ(animator->currentStateName(), "Held");
    expectRotation(bone("hips/spine/head").localRotation(), {0, 30, 0});
    expectRotation(bone("hips/upperLegL").localRotation(), {0, 10, 0});
    EXPECT_TRUE(approximately(bone("hips").localPosition(), vec3(0, 1, 0)));
    // Lookup goes by the bone's bare name, while the test's own helper needs the whole path.
    EXPECT_EQ(animator->bone("head"), &bone("hips/spine/head"));
}

TEST_F(AnimatorTest, ACrossFadeBlendsThePoseAndKeepsTheOldStateCurrentUntilItEnds) {
    animator->play("Once", 0.0f);
    frames(60);  // the leg is at 90 degrees and held there
    animator->setFloat("Forward", 1);
    frames(1);
    ASSERT_TRUE(animator->isInTransition());
    // With the frame before, that is 15 frames, or 0.25 s of the fade. The bounds are loose
    // because the leg is a mix of a held 90 degrees and a clip that is moving; they just rule out
    // either state showing alone.
    frames(14);  // halfway through the half-second fade into a clip whose leg swings back
    EXPECT_EQ(animator->currentStateName(), "Once");
    float angle = glm::degrees(glm::angle(offsetOf("hips/upperLegL", {0, 10, 0})));
    EXPECT_GT(angle, 20.0f);
    EXPECT_LT(angle, 80.0f);
    // The fade lasts 30 frames and 31 have now run, so the new state has become the current one.
    frames(16);
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_EQ(animator->currentStateName(), "Faded");
}

TEST_F(AnimatorTest, OneParameterBlendPlaysTheClipOfTheStep) {
    struct Case {
        float step;
        int framesToOne;
    };
    // step 1: the half-second clip; step 2: the two-second clip; halfway: a 1.25 s blend.
    for (Case c : {Case{1, 30}, Case{2, 120}, Case{1.5f, 75}}) {
        SCOPED_TRACE(c.step);
        animator->setFloat("step", c.step);
        animator->play("Steps", 0.0f);
        // Checking one frame early and then on the frame pins the blended length to within a
        // frame. For step 1.5 that is the mean of 0.5 s and 2 s, 1.25 s or 75 frames.
        frames(c.framesToOne - 1);
        EXPECT_LT(animator->normalizedTime(), 1.0f);
        frames(1);
        EXPECT_NEAR(animator->normalizedTime(), 1.0f, 1e-4f);
    }
}

TEST_F(AnimatorTest, AStateInVariantsPlaysTheClipsOfTheVariantItsParameterPicks) {
    // "Nod" in two variants; "Lean" blends nodding into leaning, whose "_side" clip is missing.
    Log::clear();
    // A suffix is added to the clip's name, so "nod" in the second variant is "nod_side". The
    // missing "lean_side" is reported, but the controller is still usable. Here "hold" is an int,
    // while the rig's own controller has it as a bool.
    auto c = AnimatorController::parse("held", R"({
        "parameters": [{"name": "hold", "type": "int"}, {"name": "Forward", "type": "float"}],
        "states": [
          {"name": "Nod", "clip": "nod", "variants": {"parameter": "hold", "suffixes": ["", "_side"]}},
          {"name": "Lean", "variants": {"parameter": "hold", "suffixes": ["", "_side"]},
           "blend": {"parameter": "Forward", "motions": [{"clip": "nod", "threshold": 0},
                                                         {"clip": "lean", "threshold": 1}]}}]})",
                                         "controllers/held.json");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(Log::contains("controllers/held.json: states.1.variants.suffixes.1: no clip named 'lean_side'"));
    animator->setController(c);
    animator->play("Nod");
    struct Case {
        int hold;
        vec3 head;
    };
    // Values past the last variant hold at it, below the first at the first.
    for (Case k : {Case{0, {20, 0, 0}}, Case{1, {0, 40, 0}}, Case{7, {0, 40, 0}}, Case{-2, {20, 0, 0}}}) {
        SCOPED_TRACE(k.hold);
        // The state is not played again, so the variant has to follow the parameter while the
        // state runs. A value of 7 picks index 1 and -2 picks index 0.
        animator->setInteger("hold", k.hold);
        frames(2);
        expectRotation(bone("hips/spine/head").localRotation(), k.head);
    }
    // The blend inside a variant; the missing clip's place is taken by the first variant's.
    animator->play("Lean");
    animator->setInteger("hold", 1);
    animator->setFloat("Forward", 0.0f);
    frames(2);
    expectRotation(bone("hips/spine/head").localRotation(), {0, 40, 0});
    animator->setFloat("Forward", 1.0f);
    // The blend now rests wholly on the missing clip's place, so the plain lean shows: the spine
    // bends by 10 degrees and the head returns to rest.
    frames(2);
    expectRotation(bone("hips/spine").localRotation(), {10, 0, 0});
    expectRotation(bone("hips/spine/head").localRotation(), {0, 0, 0});
}

TEST(AnimatorBlend, TwoParameterWeightsAreExactAtEachMotionAndSumToOne) {
    AnimatorController c;
    c.parameters = {{"x", AnimatorParameterType::Float, 0}, {"y", AnimatorParameterType::Float, 0}};
    AnimatorState s;
    s.blendDimensions = 2;
    // These are indices into the controller's parameter list above, so 0 is x and 1 is y.
    s.blendParameters[0] = 0;
    s.blendParameters[1] = 1;
    for (vec2 p : {vec2(0, 0), vec2(0, 1), vec2(-1, 0.5f), vec2(1, 0.5f), vec2(0, 3)}) {
        AnimatorMotion m;
        m.position = p;
        s.motions.push_back(m);
    }
    std::vector<float> w;
    for (size_t i = 0; i < s.motions.size(); ++i) {
        vec2 p = s.motions[i].position;
        // Sampled exactly on a motion, the weights must be 1 for it and 0 for the rest, so a
        // character walking straight ahead shows no trace of another clip.
        c.blendWeights(s, {p.x, p.y}, w);
        for (size_t k = 0; k < w.size(); ++k)
            EXPECT_NEAR(w[k], k == i ? 1.0f : 0.0f, 1e-6f) << "at motion " << i;
    }
    struct Case {
        vec2 at;
        int strongest;
    };
    // A strongest of -1 asks just for weights that are not negative and sum to one. The point 5,
    // -5 lies far outside the motions, where an unguarded blend could go below zero. The others
    // name the nearest motion: 0.9, 0.5 is close to index 3 and 0, 0.1 to index 0.
    for (Case q : {Case{{0, 0.5f}, -1}, Case{{0, 2}, -1}, Case{{0.9f, 0.5f}, 3}, Case{{5, -5}, -1},
                   Case{{0, 0.1f}, 0}}) {
        c.blendWeights(s, {q.at.x, q.at.y}, w);
        float sum = 0;
        for (float x : w) {
            EXPECT_GE(x, 0.0f);
            sum += x;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << Value(vec3(q.at, 0)).format();
        if (q.strongest >= 0) {
            EXPECT_EQ(std::max_element(w.begin(), w.end()) - w.begin(), q.strongest);
        }
    }
    c.blendWeights(s, {0, 2}, w);
    // The point 0, 2 is as far from index 1 at 0, 1 as from index 4 at 0, 3, so the two share
    // equally.
    EXPECT_NEAR(w[1], w[4], 1e-5f) << "halfway between two motions on a line";
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectOrGoesToTheReceiver) {
    walker->transform().setEulerAngles({0, 90, 0});  // facing +x
    animator->applyRootMotion = true;
    // A second and a half at 2 units a second gives 3 units. The object is turned by 90 degrees,
    // so the clip's forward has to come out along +x.
    frames(90);  // the looping clip moves the root 2 units forward per second
    EXPECT_TRUE(approximately(walker->transform().position(), vec3(3, 0, 0)))
        << Value(walker->transform().position()).format();

    auto& receiver = walker->addComponent<MotionProbe>();
    walker->transform().setPosition(vec3(0.0f));
    // Half a second gives 1 unit, one call a frame. The receiver was added while the animator was
    // running and still has to be found.
    frames(30);
    EXPECT_EQ(walker->transform().position(), vec3(0.0f)) << "a receiver takes the motion over";
    EXPECT_EQ(receiver.calls, 30);
    EXPECT_TRUE(approximately(receiver.moved, vec3(1, 0, 0))) << Value(receiver.moved).format();
    EXPECT_TRUE(approximately(animator->velocity(), vec3(2, 0, 0))) << Value(animator->velocity()).format();

    // A disabled receiver no longer takes the motion, so the turn goes to the transform: 90
    // degrees to begin with and 45 more after half a second.
    receiver.setEnabled(false);
    animator->play("Turning");
    frames(30);
    EXPECT_TRUE(approximately(walker->transform().rotation(), eulerToQuat({0, 135, 0})))
        << Value(walker->transform().eulerAngles()).format();
}

TEST_F(AnimatorTest, APausedGameFreezesTheAnimator) {
    frames(10);
    float t = animator->normalizedTime();
    Time::setTimeScale(0);
    // The frames still run with the scale at zero, but no game time passes in them, so the state's
    // time must be exactly unchanged.
    frames(30);
    EXPECT_EQ(animator->normalizedTime(), t);
    Time::setTimeScale(1);
    frames(1);
    EXPECT_GT(animator->normalizedTime(), t);
}

TEST_F(AnimatorTest, UnknownParametersAndStatesAreReportedOnceAndIgnored) {
    animator->setBool("Crouch", true);
    // Repeated on purpose: game code sets parameters every frame, and a second report of the same
    // name would flood the log.
    animator->setBool("Crouch", true);
    animator->setTrigger("hold");  // a bool, not a trigger
    animator->play("Nowhere");
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_FALSE(animator->getBool("hold"));
    int reports = 0;
    for (auto& line : Log::lines())
        reports += line.text.find("'Crouch'") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(Log::contains("wrong type for the parameter 'hold'"));
    EXPECT_TRUE(Log::contains("has no state 'Nowhere'"));
}

// A rate of 3e38 (set in code, past what data and the console may) or a state played for ages
// takes the state's time past the int range: its passes, events and root motion hold at the
// range's end instead of overflowing.
TEST_F(AnimatorTest, AbsurdRatesAndTimesNeverOverflowThePassCount) {
    // Gives the clips' events a receiver, so that the calls can be counted at the end.
    walker->addComponent<EventProbe>();
    struct Case {
        const char* state;
        float speed;
        float startAt;
    };
    // The rows reach the limit by rate, by start time, backwards, and by crossing it: the last one
    // starts just under the largest 32-bit int and then runs at a hundred times the normal speed.
    const Case cases[] = {
        {"Pinging", 3e38f, 0.0f},          {"Turning", 3e38f, 0.0f}, {"Pinging", 1.0f, 3e9f},
        {"Turning", 1.0f, 3e9f},           {"Hop", 3e38f, 0.0f},     {"Steps", -3e38f, 0.0f},
        {"Pinging", 100.0f, 2147483000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.state, " at speed ", c.speed, " from ", c.startAt));
        animator->speed = c.speed;
        animator->play(c.state, c.startAt);
        frames(3);
        // An infinite time passes this check and NaN does not; a NaN would make every later
        // comparison of the time false.
        EXPECT_FALSE(std::isnan(animator->normalizedTime()));
        EXPECT_TRUE(std::isfinite(animator->deltaPosition().x));
    }
    // Seven cases of three frames with at most five passes each give 105. Without a bound on the
    // passes, a single frame here could send events millions of times.
    EXPECT_LE(walker->getComponent<EventProbe>()->pings, 7 * 3 * 5) << "a few passes a frame at most";
}

TEST_F(AnimatorTest, TheConsoleReadsStateTimeAndParametersByName) {
    Console console;
    EXPECT_EQ(console.execute("get Animator.state"), "Idle");
    EXPECT_EQ(console.execute("get Animator.count"), "2");
    EXPECT_EQ(console.execute("get Animator.hold"), "false");
    EXPECT_EQ(console.execute("call Animator.SetFloat Forward 0.75"), "ok");
    EXPECT_EQ(console.execute("get Animator.Forward"), "0.75");
    EXPECT_EQ(console.execute("call Animator.GetFloat Forward"), "0.75");
    EXPECT_EQ(console.execute("call Animator.SetBool hold true"), "ok");
    // Setting the bool does not change the state by itself; a frame has to run for the transition
    // to see it.
    EXPECT_EQ(console.execute("step 1"), "ok");
    EXPECT_EQ(console.execute("get Animator.state"), "Held");
    EXPECT_EQ(console.execute("set Animator.normalizedTime 0.25"), "ok");
    EXPECT_EQ(console.execute("get Animator.normalizedTime"), "0.25");
    // No step follows, so writing the state has to take effect at once, unlike the parameter
    // above.
    EXPECT_EQ(console.execute("set Animator.state Hop"), "ok");
    EXPECT_EQ(console.execute("get Animator.state"), "Hop");
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // reply begins with "error:".
    EXPECT_EQ(console.execute("get Animator.nothing").rfind("error:", 0), 0u);
}

class AnimatorDataTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // No scene is loaded here, unlike in the fixture above, because these tests bring data
        // that may fail to load.
        Assets::setRoot(testData("anim"));
    }
};

TEST_F(AnimatorDataTest, ABrokenControllerIsReportedByFileAndKeyAndTheRestStillRuns) {
    GameObject& o = Runtime::get().createObject("Walker");
    auto& a = o.addComponent<Animator>();
    // True although the file has faults: they are logged one by one, and what remains of the
    // controller is used.
    ASSERT_TRUE(a.setController("broken"));
    for (const char* fault : {"parameters.1.type: expected float, int, bool or trigger",
                              "states.1.clip: no clip named 'no_such_clip'",
                              "clips/bad_keys.json: bones.head.rotation.2: key times must rise",
                              "transitions.0.to: no state named 'Nowhere'",
                              "transitions.1.conditions.0.parameter: no parameter named 'missing'"}) {
        EXPECT_TRUE(Log::contains(fault)) << fault;
    }
    EXPECT_TRUE(Log::contains("controllers/broken.json: transitions.0.to"));
    a.setTrigger("go");
    // The transition that go would fire has no valid target and must not be taken, so Idle
    // remains.
    frames(2);
    EXPECT_EQ(a.currentStateName(), "Idle") << "the animator stays in its default state";
    a.play("Lost");  // its clip is missing, but the state still keeps time
    frames(60);
    // Sixty frames reach 1, so a state without a clip counts as one second long, and conditions on
    // its time still work.
    EXPECT_NEAR(a.normalizedTime(), 1.0f, 1e-4f);
}

TEST_F(AnimatorDataTest, ASceneNamingAMissingControllerIsRefused) {
    EXPECT_FALSE(Runtime::get().loadScene("MissingController"));
    EXPECT_TRUE(Log::contains("no animation controller named 'nothing_here'"));
    EXPECT_TRUE(Log::contains("field 'controller'"));
}

// A name longer than the file system takes is a missing file like any other, never an exception
// out of the loader.
TEST_F(AnimatorDataTest, ANameTooLongForTheFileSystemIsAMissingFile) {
    const std::string name(5000, 'x');
    EXPECT_FALSE(AnimationClip::exists(name));
    EXPECT_FALSE(AnimatorController::exists(name));
    EXPECT_FALSE(AudioClip::exists(name));
    EXPECT_FALSE(SceneLoader::templateExists(name));
    // The long name now arrives through a controller's data instead of a direct question, and the
    // controller is still returned.
    auto c = AnimatorController::parse("long", R"({"states": [{"name": "A", "clip": ")" + name + R"("}]})",
                                       "controllers/long.json");
    ASSERT_NE(c, nullptr);
    // The text stops inside the name, so a message matches however much of the 5000 characters it
    // prints.
    EXPECT_TRUE(Log::contains("controllers/long.json: states.0.clip: no clip named 'xxx"));
}

TEST_F(AnimatorDataTest, AClipFileIsCheckedKeyByKey) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // Each fault text is the key's path followed by the reason, with indices from 0. The rotation
    // key fails because it has three numbers where a time and three angles are needed, and the
    // last text is JSON cut off in the middle.
    for (Case c :
         {Case{R"({"bones": {}})", "length: expected a length in seconds above 0"},
          Case{R"({"length": 1, "bones": {"head": {"rotation": [[0, 1, 2]]}}})",
               "bones.head.rotation.0: expected [time, x, y, z]"},
          Case{R"({"length": 1, "bones": {"head": {"wobble": [[0, 1, 2, 3]]}}})",
               "bones.head.wobble: unknown track"},
          Case{R"({"length": 1, "events": [{"time": 1.5, "function": "Ping"}]})",
               "events.0.time: a normalized time lies from 0 to 1"},
          Case{R"({"length": 1, "events": [{"time": 0.5}]})", "events.0: an event needs a \"function\""},
          Case{R"({"length": 1,)", "syntax"}}) {
        try {
            // Parsing a clip throws on the first fault, whereas parsing a controller logs its
            // faults and carries on. Getting past this call means the bad text was accepted.
            AnimationClip::parse("x", c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tobbin
