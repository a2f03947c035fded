/*
 * Drives buttons through pointer events, console commands and direct presses, then checks which
 * bound operations ran and which colour each button draws. SetUp loads the ButtonHits scene, runs
 * one frame and finds the scene's ClickProbe, whose lists and counter are the record the
 * assertions read. Pointer tests queue their input first, run a frame so that it is handled, and
 * only then look at the result. The last two tests reset the runtime and load small scenes they
 * write to a temporary directory, so they look up that scene's own probe.
 */
#include <gtest/gtest.h>

#include "support/UiSceneFixture.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Console.h"
#include "support/RuntimeFixture.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/services/Platform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/EventSystem.h"

namespace tobbin {

// Records which buttons called it, in order.
class ClickProbe : public Component {
public:
    void hit(std::string name) { hits.push_back(std::move(name)); }
    void count() { ++counted; }
    // Folds both arguments into one string so a test can compare them together: (1, 2, 3) with 2
    // is stored as "(1, 2, 3) x2".
    void place(vec3 at, int times) { placed.push_back(Value(at).format() + " x" + std::to_string(times)); }
    std::vector<std::string> hits, placed;
    int counted = 0;
};

// The strings given here are what an "op" entry in a scene's onClick list must match exactly;
// "hitt" finds nothing and is logged as an error.
TOBBIN_REGISTER(ClickProbe) {
    t.op("hit", &ClickProbe::hit);
    t.op("count", &ClickProbe::count);
    t.op("place", &ClickProbe::place);
}

namespace {

class ButtonHitTest : public testing::UiSceneTest {
protected:
    void SetUp() override {
        // A fatal failure inside a helper only returns from that helper, so this macro is needed
        // to stop SetUp when the scene does not load.
        ASSERT_NO_FATAL_FAILURE(loadUiScene("ButtonHits"));
        Runtime::get().frame(1.0f / 60.0f);
        probe = Runtime::get().scene().findObjectOfType<ClickProbe>();
        ASSERT_NE(probe, nullptr);
    }
    // A finger goes down at one point and comes up at another before the next frame.
    void tap(vec2 down, vec2 up) {
        Input::pointerDown(1, down);
        Input::pointerUp(1, up);
        Runtime::get().frame(1.0f / 60.0f);
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i)
            Runtime::get().frame(1.0f / 60.0f);
    }

    // Points into the scene loaded by SetUp and is not owned here. After a runtime reset, search
    // the new scene instead of using it.
    ClickProbe* probe = nullptr;
};

// One tap and the names it must record, in order. An empty list means the tap must press nothing;
// the text labels a failure.
struct TapCase {
    const char* what;
    vec2 down, up;
    std::vector<std::string> hits;
};

TEST_F(ButtonHitTest, OnlyTheTopmostShownPressableButtonUnderThePointerTakesTheTap) {
    const TapCase cases[] = {
        {"on the back button's label (the press reaches the button)", {200, 520}, {200, 520}, {"Back"}},
        {"where the front button overlaps the back one", {400, 520}, {400, 520}, {"Front"}},
        {"on the front button alone", {600, 520}, {600, 520}, {"Front"}},
        {"on a disabled button", {200, 150}, {200, 150}, {}},
        {"on a button that is not interactable", {500, 150}, {500, 150}, {}},
        {"on a button whose parent is hidden", {800, 150}, {800, 150}, {}},
        {"on a button covered by a panel", {1080, 570}, {1080, 570}, {}},
        {"on nothing", {640, 300}, {640, 300}, {}},
        {"down on a button, released off it", {200, 520}, {640, 300}, {}},
        {"down on one button, released on another", {200, 520}, {600, 520}, {}},
    };
    for (const TapCase& c : cases) {
        // The cases share one probe. Without this, the second case would read "Back", "Front"
        // instead of just "Front".
        probe->hits.clear();
        tap(c.down, c.up);
        EXPECT_EQ(probe->hits, c.hits) << c.what;
    }
}

// Front has one call bound to hit and another to count, so a single tap must leave exactly one
// name and a count of 1.
TEST_F(ButtonHitTest, OneButtonCallsEveryBoundOperationInOrder) {
    tap({600, 520}, {600, 520});
    EXPECT_EQ(probe->hits, std::vector<std::string>{"Front"});
    EXPECT_EQ(probe->counted, 1);
}

// Finger 1 goes down first on Back, but finger 2 comes up first on Front. The expected order is
// Front, Back, so clicks follow the releases and not the presses.
TEST_F(ButtonHitTest, TwoFingersTappingTwoButtonsInOneFramePressBoth) {
    Input::pointerDown(1, {200, 520});
    Input::pointerDown(2, {600, 520});
    Input::pointerUp(2, {600, 520});
    Input::pointerUp(1, {200, 520});
    Runtime::get().frame(1.0f / 60.0f);
    EXPECT_EQ(probe->hits, (std::vector<std::string>{"Front", "Back"}));
}

TEST_F(ButtonHitTest, AButtonShowsHoverAndPressAndGreysOutWhenNotInteractable) {
    auto* back = Runtime::get().scene().findByPath("Canvas/Back")->getComponent<Button>();
    auto* locked = Runtime::get().scene().findByPath("Canvas/Locked")->getComponent<Button>();
    Graphic* g = back->target();
    ASSERT_NE(g, nullptr);
    // Read before any pointer has moved, so this is the resting colour that the later steps are
    // compared with.
    EXPECT_EQ(g->drawColor(), back->normalColor);
    EXPECT_EQ(locked->target()->drawColor(), locked->disabledColor);
    Input::pointerMove(0, {200, 520});  // the mouse over it
    Runtime::get().frame(1.0f / 60.0f);
    EXPECT_EQ(g->drawColor(), back->highlightedColor);
    Input::pointerDown(0, {200, 520});
    Runtime::get().frame(1.0f / 60.0f);
    EXPECT_EQ(g->drawColor(), back->pressedColor);
    // Both events fall in one frame. The release is still handled over Back, so the click counts,
    // while the pointer ends on empty space, so the colour returns to normal and not to
    // highlighted.
    Input::pointerUp(0, {200, 520});
    Input::pointerMove(0, {640, 300});
    Runtime::get().frame(1.0f / 60.0f);
    EXPECT_EQ(g->drawColor(), back->normalColor);
    EXPECT_EQ(probe->hits, std::vector<std::string>{"Back"}) << "the mouse clicks like a finger";
}

// Hover belongs to a mouse. Without one (a phone, the console) nothing is hovered, not even what
// lies at the corner where a mouse would start; with one, a button opening under the resting
// mouse takes the hover without the mouse moving.
TEST_F(ButtonHitTest, OnlyAMouseHoversAndAButtonOpeningUnderItTakesTheHover) {
    GameObject& corner = Runtime::get().createObject("Corner", Runtime::get().scene().findByPath("Canvas"));
    auto& rt = corner.addComponent<RectTransform>();
    // With anchors and pivot all at zero, the 100-unit square grows from the canvas's corner at
    // the origin, which puts the later mouse position (50, 50) inside it.
    rt.anchorMin = rt.anchorMax = rt.pivot = vec2(0.0f);
    rt.sizeDelta = vec2(100.0f);
    rt.setAnchoredPosition(vec2(0.0f));
    corner.addComponent<Image>();
    auto& button = corner.addComponent<Button>();
    frames(2);
    EXPECT_EQ(button.target()->drawColor(), button.normalColor) << "no mouse, no hover";

    // The button is hidden while the mouse moves, so the hover seen afterwards can come only from
    // the resting position and not from a move event.
    corner.setActive(false);
    Input::pointerMove(0, {50, 50});  // where the button will open
    frames(1);
    corner.setActive(true);
    frames(1);
    EXPECT_EQ(button.target()->drawColor(), button.highlightedColor);
}

TEST_F(ButtonHitTest, TheConsolePressTakesTheSamePathAsATap) {
    // No frame runs between a command and its check: the press and its bound calls complete inside
    // execute.
    Console console;
    EXPECT_EQ(console.execute("press Canvas/Back"), "ok");
    EXPECT_EQ(console.execute("press Canvas/Disabled"), "ignored");
    EXPECT_EQ(console.execute("press Canvas/Locked"), "ignored");
    EXPECT_EQ(console.execute("press Canvas/Hidden/Child"), "ignored");
    EXPECT_EQ(probe->hits, std::vector<std::string>{"Back"});

    // Switching the flags at run time takes effect at once.
    auto* locked = Runtime::get().scene().findByPath("Canvas/Locked")->getComponent<Button>();
    locked->interactable = true;
    EXPECT_EQ(console.execute("press Canvas/Locked"), "ok");
    // Only the parent is switched on; Child becomes pressable without its own flag being touched.
    Runtime::get().scene().findByPath("Canvas/Hidden")->setActive(true);
    EXPECT_EQ(console.execute("press Canvas/Hidden/Child"), "ok");
    EXPECT_EQ(probe->hits, (std::vector<std::string>{"Back", "Locked", "Child"}));
}

TEST_F(ButtonHitTest, AMisspeltOperationIsReportedAtLoadAndThePressStillCounts) {
    // Drops the scene from SetUp, and the cleared log ensures that the messages matched below come
    // from this load.
    Runtime::get().reset();
    Log::clear();
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("tobbin-button-typo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before loadScene reads it.
    std::ofstream(dir / "scenes" / "Typo.json") << R"({"objects": [
      {"name": "Probe", "components": [{"type": "ClickProbe"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "B", "components": [{"type": "Image"},
          {"type": "Button", "onClick": [{"target": "Probe", "op": "hitt"}, {"target": "Probe", "op": "count"}]}]}]}]})";
    Assets::setRoot(dir);
    ASSERT_TRUE(Runtime::get().loadScene("Typo"));
    EXPECT_TRUE(Log::contains("object 'Canvas/B', component 'Button', field 'onClick.0'"))
        << "the error names where";
    EXPECT_TRUE(Log::contains("no operation 'hitt'"));
    auto* b = Runtime::get().scene().findByPath("Canvas/B")->getComponent<Button>();
    // The press reports success although its first call was dropped at load; the second still runs
    // and brings the count to 1.
    EXPECT_TRUE(b->press());
    EXPECT_EQ(Runtime::get().scene().findObjectOfType<ClickProbe>()->counted, 1);
    std::filesystem::remove_all(dir);
}

// A button's arguments are typed values; ones that do not fit the operation are reported at load
// and that call is left out, so a press never runs an operation with the wrong arguments.
TEST_F(ButtonHitTest, ArgumentsAreTypedAndCheckedAtLoad) {
    Runtime::get().reset();
    Log::clear();
    testing::TempDir dir;
    // The first two calls fit their operations. The other four each break one rule: an argument
    // too many, a vector with two numbers, a fraction for an integer, and a missing argument.
    dir.write("scenes/Args.json", R"({"objects": [
      {"name": "Probe", "components": [{"type": "ClickProbe"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "B", "components": [{"type": "Image"}, {"type": "Button", "onClick": [
          {"target": "Probe", "op": "hit", "arg": "text"},
          {"target": "Probe", "op": "place", "args": [[1, 2, 3], 2]},
          {"target": "Probe", "op": "count", "arg": 1},
          {"target": "Probe", "op": "place", "args": [[1, 2], 2]},
          {"target": "Probe", "op": "place", "args": [[1, 2, 3], 2.5]},
          {"target": "Probe", "op": "hit"}]}]}]}]})");
    Assets::setRoot(dir.path());
    ASSERT_TRUE(Runtime::get().loadScene("Args"));
    // Calls are numbered from 0 but arguments from 1: the 2.5 in the fifth call is reported as
    // onClick.4, argument 2.
    for (const char* fault : {"field 'onClick.2': count() takes 0 argument(s), 1 given",
                              "field 'onClick.3': place(vector3, int), argument 1: expected 3 numbers",
                              "field 'onClick.4': place(vector3, int), argument 2: expected an integer",
                              "field 'onClick.5': hit(string) takes 1 argument(s), 0 given"}) {
        EXPECT_TRUE(Log::contains(fault)) << fault;
    }
    auto* b = Runtime::get().scene().findByPath("Canvas/B")->getComponent<Button>();
    // Removes the load errors just checked, so the loop at the end sees only what the press itself
    // logs.
    Log::clear();
    EXPECT_TRUE(b->press());
    auto* p = Runtime::get().scene().findObjectOfType<ClickProbe>();
    EXPECT_EQ(p->hits, (std::vector<std::string>{"text"}));
    EXPECT_EQ(p->placed, (std::vector<std::string>{"(1, 2, 3) x2"}));
    // The one call to count was given an argument it does not take, so it was left out and the
    // counter stays at zero.
    EXPECT_EQ(p->counted, 0);
    for (auto& line : Log::lines())
        EXPECT_NE(line.level, LogLevel::Error) << "the refused calls stay silent: " << line.text;
}

}  // namespace
}  // namespace tobbin
