#include <gtest/gtest.h>

#include "support/UiSceneFixture.h"

#include <unistd.h>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <vector>

#include "app/Console.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/services/Platform.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Edges ("down this frame") last until the frame ends, so they are read where game code reads
// them: inside the frame, here just after the updates.
struct Edges {
    bool down = false, up = false;
};
Edges frameReading(const char* button) {
    Edges e;
    int hook = Runtime::get().addProbe(Slot::Render, [&] {
        e.down = Input::getButtonDown(button);
        e.up = Input::getButtonUp(button);
    });
    Runtime::get().frame(kFrame);
    Runtime::get().removeSystem(hook);
    return e;
}

// The touch-control scene at 1280x720 (canvas scale 1): the joystick's centre is at (150, 150)
// with a radius of 100; Fire is centred at (1180, 100), Jump at (1020, 100); the drag area is
// the right half of the screen.
class TouchControlsTest : public testing::UiSceneTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadUiScene("TouchControls"));
        step();
    }
    static void step() { Runtime::get().frame(kFrame); }
    static vec3 knob() {
        return Runtime::get().scene().findByPath("Canvas/Joystick/Knob")->transform().localPosition();
    }
};

TEST_F(TouchControlsTest, TwoTouchesDriveTheJoystickAndAButtonTogether) {
    Input::pointerDown(1, {150, 150});
    Input::pointerMove(1, {250, 150});  // full right
    Input::pointerDown(2, {1180, 100});
    EXPECT_TRUE(frameReading("Fire").down) << "a touch's press counts in its own frame";
    EXPECT_NEAR(Input::getAxis("Horizontal"), 1.0f, 1e-4f);
    EXPECT_NEAR(Input::getAxis("Vertical"), 0.0f, 1e-4f);
    EXPECT_TRUE(Input::getButton("Fire"));
    EXPECT_NEAR(knob().x, 100.0f, 1e-3f);

    Input::pointerMove(1, {150, 200});  // half up, while the other finger holds Fire
    EXPECT_FALSE(frameReading("Fire").down);
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.0f, 1e-4f);
    EXPECT_NEAR(Input::getAxis("Vertical"), 0.5f, 1e-4f);
    EXPECT_TRUE(Input::getButton("Fire"));

    // A third finger presses Jump; lifting Fire leaves the stick and Jump as they are.
    Input::pointerDown(3, {1020, 100});
    Input::pointerUp(2, {1180, 100});
    EXPECT_TRUE(frameReading("Fire").up);
    EXPECT_TRUE(Input::getButton("Jump"));
    EXPECT_NEAR(Input::getAxis("Vertical"), 0.5f, 1e-4f);

    Input::pointerUp(1, {150, 200});
    Input::pointerUp(3, {1020, 100});
    step();
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f);
    EXPECT_FALSE(Input::getButton("Jump"));
    EXPECT_NEAR(glm::length(vec2(knob())), 0.0f, 1e-3f) << "the knob springs back";
}

TEST_F(TouchControlsTest, AFingerThatSlidesOffTheStickKeepsDrivingIt) {
    Input::pointerDown(1, {150, 150});
    Input::pointerMove(1, {150, 600});  // far above the stick, over nothing
    step();
    EXPECT_NEAR(Input::getAxis("Vertical"), 1.0f, 1e-4f) << "clamped to the rim";
    // Hiding the controls mid-press lets go of everything they held.
    Input::pointerDown(2, {1180, 100});
    step();
    Runtime::get().scene().findByPath("Canvas")->setActive(false);
    step();
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f);
    EXPECT_FALSE(Input::getButton("Fire"));
}

TEST_F(TouchControlsTest, TheDragAreaFeedsTheMouseAxesWithEachFramesMovement) {
    Input::pointerDown(4, {900, 500});
    step();
    Input::pointerMove(4, {920, 490});
    Input::pointerMove(4, {940, 480});
    step();
    EXPECT_NEAR(Input::getAxis("Mouse X"), 4.0f, 1e-4f);  // 40 units × 0.1
    EXPECT_NEAR(Input::getAxis("Mouse Y"), -2.0f, 1e-4f);
    step();
    EXPECT_EQ(Input::getAxis("Mouse X"), 0.0f) << "a resting finger moves nothing";
    // A press on the joystick is not the drag area's, even while the drag finger is held.
    Input::pointerDown(1, {150, 150});
    Input::pointerMove(1, {180, 150});
    step();
    EXPECT_EQ(Input::getAxis("Mouse X"), 0.0f);
}

TEST_F(TouchControlsTest, TheConsoleDrivesTheSameLayer) {
    Console console;
    EXPECT_EQ(console.execute("button down Fire"), "ok");
    EXPECT_EQ(console.execute("axis Horizontal -0.5"), "ok");
    EXPECT_EQ(console.execute("step 1"), "ok");
    EXPECT_TRUE(Input::getButton("Fire"));
    EXPECT_EQ(Input::getAxis("Horizontal"), -0.5f);
    // The on-screen controls show what the console holds.
    EXPECT_NEAR(knob().x, -50.0f, 1e-3f);
    auto* fire = Runtime::get().scene().findByPath("Canvas/Fire")->getComponent<Graphic>();
    EXPECT_LT(fire->drawColor().x, 0.9f) << "Fire looks pressed";
    EXPECT_EQ(console.execute("button up Fire"), "ok");
    EXPECT_EQ(console.execute("step 1"), "ok");
    EXPECT_FALSE(Input::getButton("Fire"));
    EXPECT_EQ(fire->drawColor().x, 1.0f);
}

// `pointer` drags what a mouse drags: the joystick (not a button) follows it and lets go on release.
TEST_F(TouchControlsTest, TheConsolesPointerDragsTheJoystickAsTheMouseDoes) {
    Console console;
    EXPECT_EQ(console.execute("pointer down 150 150"), "ok");
    EXPECT_EQ(console.execute("pointer move 250 150"), "ok");
    EXPECT_EQ(console.execute("step 1"), "ok");
    EXPECT_NEAR(Input::getAxis("Horizontal"), 1.0f, 1e-4f);
    EXPECT_NEAR(knob().x, 100.0f, 1e-3f);
    EXPECT_EQ(console.execute("pointer move 150 200"), "ok");
    EXPECT_EQ(console.execute("step 1"), "ok");
    EXPECT_NEAR(Input::getAxis("Vertical"), 0.5f, 1e-4f);
    EXPECT_EQ(console.execute("pointer up"), "ok");
    EXPECT_EQ(console.execute("step 1"), "ok");
    EXPECT_NEAR(Input::getAxis("Vertical"), 0.0f, 1e-4f);
    EXPECT_NEAR(knob().y, 0.0f, 1e-3f);
    for (const char* bad : {"pointer up", "pointer down 1", "pointer sideways 1 2", "pointer move x 2"})
        EXPECT_TRUE(console.execute(bad).starts_with("error: ")) << bad;
}

class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::get().reset();
        Input::reset();
        Log::clear();
        dir = std::filesystem::temp_directory_path() /
              ("tobbin-bindings-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "input");
        Assets::setRoot(dir);
    }
    void TearDown() override {
        Input::reset();
        Assets::setRoot(std::nullopt);
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& json) { std::ofstream(dir / "input" / "bindings.json") << json; }
    static void step() { Runtime::get().frame(kFrame); }
    std::filesystem::path dir;
};

TEST_F(BindingsTest, NamedButtonsAndAxesFollowTheKeysOfTheDataFile) {
    write(R"({"buttons": {"Jump": ["K", "Space"]},
              "axes": {"Horizontal": {"positive": ["L"], "negative": ["J"]}}})");
    Input::pressKey("K", true);
    Input::pressKey("J", true);
    EXPECT_TRUE(frameReading("Jump").down);
    EXPECT_EQ(Input::getAxis("Horizontal"), -1.0f);
    // A second key on the same button neither repeats the press nor ends it early.
    Input::pressKey("Space", true);
    Input::pressKey("K", false);
    Edges held = frameReading("Jump");
    EXPECT_TRUE(Input::getButton("Jump"));
    EXPECT_FALSE(held.down);
    EXPECT_FALSE(held.up);
    Input::pressKey("Space", false);
    Input::pressKey("J", false);
    Input::pressKey("L", true);
    EXPECT_TRUE(frameReading("Jump").up);
    EXPECT_EQ(Input::getAxis("Horizontal"), 1.0f);
    // The touch feed and the keys read together: the larger magnitude wins.
    Input::setAxis("Horizontal", -0.3f);
    step();
    EXPECT_EQ(Input::getAxis("Horizontal"), 1.0f);
    Input::pressKey("L", false);
    step();
    EXPECT_EQ(Input::getAxis("Horizontal"), -0.3f);
}

TEST_F(BindingsTest, ATapBetweenTwoFramesShowsAsOneFrameDownThenUp) {
    write(R"({"buttons": {"Fire": ["Left Ctrl"]}})");
    Input::pressKey("Left Ctrl", true);
    Input::pressKey("Left Ctrl", false);
    Edges tap = frameReading("Fire");
    EXPECT_TRUE(tap.down);
    EXPECT_TRUE(tap.up);
    EXPECT_FALSE(Input::getButton("Fire"));
    Edges after = frameReading("Fire");
    EXPECT_FALSE(after.down);
    EXPECT_FALSE(after.up);
}

TEST_F(BindingsTest, AMouseLookDragCountsOnlyTheMovementMadeWithItsButtonDown) {
    // The built-in look: "Mouse X" and "Mouse Y" are a tenth of the pixels moved with the right
    // button held. Each case is what arrived between two frames, in order.
    struct Arrival {
        enum { Move, Press, Release } what;
        vec2 by{0.0f};
    };
    struct Case {
        const char* name;
        bool heldBefore;
        std::vector<Arrival> arrivals;
        vec2 look;
    };
    const Case cases[] = {
        {"moved, then pressed and dragged", false,
         {{Arrival::Move, {300, -200}}, {Arrival::Press}, {Arrival::Move, {10, 5}}},
         {1.0f, 0.5f}},
        {"dragged, released, moved on", true,
         {{Arrival::Move, {20, 0}}, {Arrival::Release}, {Arrival::Move, {-400, 90}}},
         {2.0f, 0.0f}},
        {"held all along", true, {{Arrival::Move, {30, 10}}, {Arrival::Move, {10, 10}}}, {4.0f, 2.0f}},
        {"not held", false, {{Arrival::Move, {50, 50}}}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input::reset();
        Input::pressKey("Mouse 1", c.heldBefore);
        step();
        for (const Arrival& a : c.arrivals) {
            if (a.what == Arrival::Move)
                Input::addMouseMotion(a.by);
            else
                Input::pressKey("Mouse 1", a.what == Arrival::Press);
        }
        step();
        EXPECT_NEAR(Input::getAxis("Mouse X"), c.look.x, 1e-4f);
        EXPECT_NEAR(Input::getAxis("Mouse Y"), c.look.y, 1e-4f);
    }
}

TEST_F(BindingsTest, ABrokenFileIsReportedAndTheBuiltInBindingsServe) {
    struct Case {
        const char* text;
        const char* said;
    };
    for (Case c : {Case{R"({"buttons": {"Jump": [3]}})", "bindings.json, field 'buttons.Jump': key names are strings"},
                   // A mouse flick times this is an infinite turn of the camera.
                   Case{R"({"axes": {"Mouse X": {"mouse": "x", "scale": -3e38}}})",
                        "bindings.json, field 'axes.Mouse X.scale': expected a number from -100 to 100"}}) {
        SCOPED_TRACE(c.text);
        Input::reset();
        Log::clear();
        write(c.text);
        Input::pressKey("W", true);
        Input::pressKey("Mouse 1", true);
        Input::addMouseMotion(vec2(12.0f, 0.0f));
        step();
        EXPECT_TRUE(Log::contains("input bindings refused, the built-in ones are used"));
        EXPECT_TRUE(Log::contains(c.said));
        EXPECT_EQ(Input::getAxis("Vertical"), 1.0f);
        EXPECT_TRUE(std::isfinite(Input::getAxis("Mouse X")));
    }
}

}  // namespace
}  // namespace tobbin
