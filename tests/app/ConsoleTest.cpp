// The headless console drives the game line by line: every command prints exactly one line.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/Console.h"
#include "platform/core/Registration.h"
#include "platform/input/Input.h"
#include "platform/services/Adverts.h"
#include "platform/services/Analytics.h"
#include "platform/services/Platform.h"
#include "platform/store/Store.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// A menu-like component: a delayed call, a sequence and a class-wide instance.
class ConsoleProbe : public Component {
public:
    // The session test reads chosen as 9 after another scene is loaded, so it counts on this
    // instance outliving the scene. Being static it would outlive the test as well, which is why
    // TearDown resets it.
    static inline Instance<ConsoleProbe> instance{InstanceScope::AcrossScenes};
    int chosen = 0;
    int bumps = 0;
    std::string status = "waiting";
    std::string note;
    std::string placed;
    Ref<GameObject> panel;
    std::vector<Ref<GameObject>> marks;

    void awake() override {
        instance.set(this);
        // Both delays start here: the session test sees bumps at 1 after advancing 0.5, and the
        // panel open after another 0.5.
        invoke("bump", 0.5f);
        startSequence(openPanel());
    }
    void bump() { ++bumps; }
    int doubled(int v) { return v * 2; }
    void choose(int v) { chosen = v; }
    // Follows an unset reference, which gives the console an operation that fails while it runs
    // rather than while its arguments are read.
    void breakIt() { (void)Ref<GameObject>()->name(); }
    bool jumping() { return Input::getButton("Jump"); }
    // Takes one argument of each kind that the console has to parse and keeps them as text, so
    // that a later `get ConsoleProbe.placed` shows what arrived.
    void place(vec3 at, float scale, bool shown, GameObject* target) {
        placed = Value(at).format() + " " + formatFloat(scale) + (shown ? " shown " : " hidden ") +
                 (target ? target->path() : "null");
    }

    // The panel reference is followed only after the wait, so panel must still be set one second
    // after awake.
    Sequence openPanel() {
        co_await waitSeconds(1.0);
        panel->setActive(true);
        status = "open";
    }
};

// The strings are the names that scripts write after `ConsoleProbe.`, so renaming one here means
// changing the scripts below too.
TOBBIN_REGISTER(ConsoleProbe) {
    t.field("chosen", &ConsoleProbe::chosen);
    t.field("bumps", &ConsoleProbe::bumps);
    t.field("status", &ConsoleProbe::status);
    t.field("panel", &ConsoleProbe::panel);
    t.field("note", &ConsoleProbe::note);
    t.field("placed", &ConsoleProbe::placed);
    t.field("marks", &ConsoleProbe::marks);
    t.op("bump", &ConsoleProbe::bump);
    t.op("doubled", &ConsoleProbe::doubled);
    t.op("choose", &ConsoleProbe::choose);
    t.op("breakIt", &ConsoleProbe::breakIt);
    t.op("jumping", &ConsoleProbe::jumping);
    t.op("place", &ConsoleProbe::place);
    t.instance(&ConsoleProbe::instance);
}

class ConsoleTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        // The services below are reached through static calls, so whatever one test left in them
        // would show up in the answers of the next.
        RuntimeTest::SetUp();
        Assets::setRoot(testData("console"));
        Store::resetShared(data.path() / "progress.db");
        Analytics::clear();
        Adverts::clear();
        Platform::resetName();
        Input::reset();
        Log::takeNew();
    }
    void TearDown() override {
        // The shared store is reset while its folder still exists: data is a member of the fixture
        // and is destroyed after TearDown.
        ConsoleProbe::instance.reset();
        Store::resetShared();
        Platform::resetName();
        RuntimeTest::TearDown();
    }
    // Runs a script and returns its output lines.
    std::vector<std::string> run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        console.run(in, out);
        std::vector<std::string> lines;
        std::istringstream split(out.str());
        // An empty answer still becomes an entry, which the second `log` of the services test
        // needs. The final line break adds none, so the entries match the answers one to one.
        for (std::string line; std::getline(split, line);)
            lines.push_back(line);
        return lines;
    }
    testing::TempDir data;
    Console console;
};

using Lines = std::vector<std::string>;

TEST_F(ConsoleTest, ASessionThroughLoadingTimingAndReferences) {
    Lines out = run(R"(# a comment, then a blank line

loadindex 0
scene
get ConsoleProbe.chosen
get ConsoleProbe.panel
active ConsoleProbe.panel
active Menu/Panel
advance 0.5
get ConsoleProbe.bumps
get ConsoleProbe.status
advance 0.5
get ConsoleProbe.status
active Menu/Panel
get ConsoleProbe.panel.activeSelf
find Label
call ConsoleProbe.doubled 21
call ConsoleProbe.choose 4
get ConsoleProbe.chosen
set ConsoleProbe.chosen 9
get ConsoleProbe.chosen
set ConsoleProbe.panel.position (1, 2.5, -3)
get ConsoleProbe.panel.position
load ConsoleNext
scene
get ConsoleProbe.chosen
get ConsoleProbe.panel
quit
scene
)");
    // The comment, the blank line and the `scene` after `quit` give no answer. chosen begins at 3
    // although the class says 0, so that value comes with the loaded scene. After ConsoleNext
    // loads it is still 9, while the reference to the old scene's panel reads null.
    EXPECT_EQ(out, (Lines{"ok", "ConsoleStart", "3",  "Menu/Panel", "false", "false", "ok",
                          "1",  "waiting",      "ok", "open",       "true",  "true",  "Menu/Label | Label",
                          "42", "ok",           "4",  "ok",         "9",     "ok",    "(1, 2.5, -3)",
                          "ok", "ConsoleNext",  "9",  "null",       "bye"}));
    EXPECT_TRUE(console.quitRequested());
}

TEST_F(ConsoleTest, TimescaleReadsAndSetsTheClocksPace) {
    Lines out =
        run("load ConsoleStart\ntimescale 0.25\ntimescale\ntimescale -1\ntimescale fast\ntimescale 1\n");
    // Setting the pace answers with the new value instead of ok, so the set and the plain read
    // that follows both give 0.25.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[1], "0.25");
    EXPECT_EQ(out[2], "0.25");
    EXPECT_TRUE(out[3].starts_with("error: ")) << out[3];
    EXPECT_TRUE(out[4].starts_with("error: ")) << out[4];
    EXPECT_EQ(out[5], "1");
}

TEST_F(ConsoleTest, ErrorsAreOneLineAndTheConsoleGoesOn) {
    Lines out = run(R"(load ConsoleStart
get Nothing.here
get ConsoleProbe.nothing
call ConsoleProbe.doubled
call ConsoleProbe.doubled many
set ConsoleProbe.chosen lots
call ConsoleProbe.breakIt
load Missing
scene
step -1
bogus
active No/Such/Object
press Menu
screenshot /tmp/never.png
scene
)");
    // With one answer to a command, out[i] belongs to the script's line i counted from 0. The
    // indexes below rely on that, so a command added in the middle shifts them.
    ASSERT_EQ(out.size(), 15u);
    EXPECT_EQ(out[0], "ok");
    for (size_t i = 1; i <= 7; ++i)
        EXPECT_TRUE(out[i].starts_with("error: ")) << i << ": " << out[i];
    // This is breakIt: the failure inside the component comes back as an answer, and the commands
    // after it still run.
    EXPECT_NE(out[6].find("unset reference to GameObject"), std::string::npos) << out[6];
    EXPECT_EQ(out[8], "ConsoleStart");  // the failed load left the running scene alone
    // A negative step, an unknown command, a missing object, a press on Menu and a screenshot are
    // refused in turn.
    for (size_t i = 9; i <= 13; ++i)
        EXPECT_TRUE(out[i].starts_with("error: ")) << i << ": " << out[i];
    EXPECT_NE(out[13].find("needs a window"), std::string::npos) << out[13];
    EXPECT_EQ(out[14], "ConsoleStart");
}

TEST_F(ConsoleTest, StoreServicesInputAndLog) {
    // Recorded directly before the script runs, because `events` and `ads` only list what the
    // services have already been told.
    Adverts::initialize(true);
    Adverts::requestInterstitial(4);
    Analytics::progressionEvent(ProgressionStatus::Start, "Menu");
    Lines out = run(R"(store get lv1
store set lv1 1
store get lv1
store get LV1
store set kestrelbay.riffle1 x
events
ads
platform android
platform
load ConsoleStart
button down Jump
step 1
call ConsoleProbe.jumping
button up Jump
step 1
call ConsoleProbe.jumping
timescale
log
log
)");
    // A key never stored reads as 0, and LV1 does so even after lv1 is set, so case counts. The
    // text of the first `log`, out[17], is left open by comparing it with itself; the second must
    // be empty because the first took all that was new.
    EXPECT_EQ(out, (Lines{"0", "ok", "1", "0", "error: expected an integer, got 'x'", "Start Menu",
                          "init:true | interstitial:4", "ok", "android", "ok", "ok", "ok", "true", "ok", "ok",
                          "false", "1", out[17], ""}));
    EXPECT_EQ(Store::shared().getInt("lv1"), 1);
}

TEST_F(ConsoleTest, CallsTakeTypedArgumentsAndSetsWriteListsAndClearReferences) {
    Lines out = run(R"cmd(load ConsoleStart
call ConsoleProbe.place (1, 2, 3) 0.5 true Menu/Panel
get ConsoleProbe.placed
call ConsoleProbe.place 1,2,3 2 false null
get ConsoleProbe.placed
call ConsoleProbe.place (1, 2, 3) 0.5 true
call ConsoleProbe.place (1, 2) 0.5 true null
call ConsoleProbe.place (1, 2, 3) 0.5 maybe null
call ConsoleProbe.place (1, 2, 3) 0.5 true No/Such
get ConsoleProbe.marks
set ConsoleProbe.marks.1 null
get ConsoleProbe.marks
set ConsoleProbe.marks.2 Label
set ConsoleProbe.marks [Label, null, Menu/Panel]
get ConsoleProbe.marks
set ConsoleProbe.marks []
get ConsoleProbe.marks
set ConsoleProbe.panel null
get ConsoleProbe.panel
get Menu.ConsoleProbe.chosen
get ConsoleProbe.note
)cmd");
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[1], "ok");
    EXPECT_EQ(out[2], "(1, 2, 3) 0.5 shown Menu/Panel");
    // The vector was written as 1,2,3 this time: brackets and spaces are optional. The word null
    // passes no object, which place prints as null.
    EXPECT_EQ(out[4], "(1, 2, 3) 2 hidden null");
    // Too few arguments, a vector of two, a word for a bool, a path to nothing: one error line each,
    // saying what the operation takes.
    EXPECT_EQ(out[5], "error: place(vector3, float, bool, object) takes 4 arguments, 3 given");
    EXPECT_NE(out[6].find("argument 1: expected 3 numbers"), std::string::npos) << out[6];
    EXPECT_NE(out[7].find("argument 3: expected true or false, got 'maybe'"), std::string::npos) << out[7];
    EXPECT_NE(out[8].find("argument 4: no object at 'No/Such'"), std::string::npos) << out[8];
    EXPECT_EQ(out[9], "[Menu/Panel, Label]");
    EXPECT_EQ(out[11], "[Menu/Panel, null]");
    // Indexes start at 0 and setting an element does not grow the list, so marks.2 is refused
    // while there are two. Writing the whole list, as the next command does, can change its
    // length.
    EXPECT_EQ(out[12], "error: index 2 is outside the list of 2");
    EXPECT_EQ(out[14], "[Label, null, Menu/Panel]");
    EXPECT_EQ(out[16], "[]");
    EXPECT_EQ(out[18], "null");
    EXPECT_EQ(out[19], "3") << "a top-level object heads a path";
    // A text with a line break stays on its one answer line.
    EXPECT_EQ(out[20], "one\\ntwo\\\\three");
}

TEST_F(ConsoleTest, ObjectsAreMadeFoundGivenComponentsAndDestroyed) {
    // The cmd delimiter is needed here: "Crate (1)" holds a closing bracket followed by a quote,
    // which would end a plain raw string early.
    Lines out = run(R"cmd(load ConsoleStart
instantiate Crate 1 0 2 3
get "Crate (1)".position
get Crate.MeshFilter.vertexCount
find tag:Box
find type:ConsoleProbe
find type:MeshFilter
add Menu MeshFilter
get Menu.MeshFilter.vertexCount
find type:MeshFilter
destroy "Crate (2)"
step 1
find tag:Box
instantiate Crate 0 0 0
instantiate Ghost 0 0 0
instantiate Crate 0 0
instantiate Crate 0 0 0 0
destroy No/Such
add Menu Nope
add Menu
find type:Nope
set Crate.MeshFilter.vertexCount 3
)cmd");
    ASSERT_EQ(out.size(), 22u);
    EXPECT_EQ(out[1], "Crate | Crate (1) | Crate (2)");
    // Three crates were asked for from (1, 0, 2), and the second stands 1.5 further along x.
    EXPECT_EQ(out[2], "(2.5, 0, 2)");
    EXPECT_EQ(out[3], "24");
    EXPECT_EQ(out[4], "Crate | Crate (1) | Crate (2)");
    EXPECT_EQ(out[5], "Menu");
    EXPECT_EQ(out[6], "Crate | Crate (1) | Crate (2)");
    EXPECT_EQ(out[7], "ok");
    // A MeshFilter just added to Menu has no vertices yet, unlike the crate's 24, but the search
    // by type already finds it.
    EXPECT_EQ(out[8], "0");
    EXPECT_EQ(out[9], "Menu | Crate | Crate (1) | Crate (2)");
    EXPECT_EQ(out[10], "ok");
    EXPECT_EQ(out[12], "Crate | Crate (1)");
    EXPECT_EQ(out[13], "Crate (2)") << "a name freed by a destroyed object is used again";
    // Refused in turn: an unknown template, two coordinates, a count of 0, a path to nothing, an
    // unknown component type, a missing one, a search for an unknown type, and a write to
    // vertexCount, which can only be read.
    for (size_t i = 14; i < out.size(); ++i)
        EXPECT_TRUE(out[i].starts_with("error: ")) << i << ": " << out[i];
    EXPECT_NE(out[14].find("Ghost"), std::string::npos) << out[14];
}

// The window program feeds the console between frames from whatever has arrived, a line at a time.
TEST_F(ConsoleTest, CommandsArrivingBetweenFramesRunWithoutWaitingForMore) {
    // The test holds both ends of the pipe on one thread, so a pump that waited for more input
    // would hang here instead of failing.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::ostringstream out;
    auto send = [&](const char* text) {
        ASSERT_EQ(write(fds[1], text, strlen(text)), (ssize_t)strlen(text));
    };
    send("load ConsoleNext\nsce");
    console.pumpAvailable(fds[0], out);
    EXPECT_EQ(out.str(), "ok\n");        // half a line waits for its end
    console.pumpAvailable(fds[0], out);  // nothing new: returns at once
    // The first two letters complete the `sce` kept from the last pump, and it runs as `scene`.
    // The comment gives no answer, nor does the `scene` after `quit`.
    send("ne\n# a comment\nquit\nscene\n");
    console.pumpAvailable(fds[0], out);
    EXPECT_EQ(out.str(), "ok\nConsoleNext\nbye\n");
    EXPECT_TRUE(console.quitRequested());
    close(fds[0]);
    close(fds[1]);
}

// The real program, as scripted play and CI use it.
TEST(ConsoleProgram, RunsAScriptHeadless) {
    testing::TempDir dir;
    dir.write("script.txt",
              "scene\nget Nope.x\nfind Hero\nget Level.position\nget Level/Hero.name\nget Level/Nobody.name\n"
              "store set CashReward 250\n"
              "store get CashReward\nquit\nscene\n");
    // The data folder is the temporary one, so the stored CashReward lands there. Standard error
    // is dropped to keep log lines out of the compared answers.
    std::string command = std::string("TOBBIN_ASSETS='") + TOBBIN_TEST_DATA + "/console' TOBBIN_DATA_DIR='" +
                          dir.path().string() + "' '" + TOBBIN_BINARY +
                          "' --headless --scene ConsoleNext --script '" +
                          (dir.path() / "script.txt").string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[256];
    // Reads to the end before pclose, so the program is not cut off while still writing. buf has
    // no terminating zero, hence the append by length.
    while (size_t n = fread(buf, 1, sizeof buf, pipe))
        output.append(buf, n);
    EXPECT_EQ(pclose(pipe), 0);
    // The scene comes from --scene, so the first answer is its name and no ok for a load precedes
    // it. In `Level/Hero.name` the slash leads to a child and the dot to its property.
    EXPECT_EQ(output,
              "ConsoleNext\nerror: no component type or top-level object 'Nope'\nLevel/Hero\n(0, 0, 0)\n"
              "Hero\nerror: no object at 'Level/Nobody'\nok\n250\nbye\n");
}

}  // namespace
}  // namespace tobbin
