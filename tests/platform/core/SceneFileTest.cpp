// Scene files that cannot be used are refused with the file, object and field named, and the
// running scene stays as it was; scenes load asynchronously; class-wide instances outlive them.

#include <gtest/gtest.h>

#include "platform/core/Registration.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Writes small scene files into a temporary asset root and loads them through the runtime, by
// name, by build index or over several frames. Keeper, Settings and Mode give the loader fields of
// different kinds to fill through their registrations, and OrderProbe records the order of the
// setters. Good is the scene that must survive a refused load; each bad file is written beside it
// and judged by the last log line. Keeper's instance is static and outlives scenes and tests, so
// the test that checks it resets it at the end.
enum class Mode { Off = 0, On = 1, Auto = 2 };
// Scene files write the name and the table gives the number, so "Auto" loads as 2. The numbers
// must match the enumerators; a name not listed is refused.
TOBBIN_REGISTER_ENUM(Mode, {{"Off", 0}, {"On", 1}, {"Auto", 2}});

struct Settings {
    float maxSpeed = 10;
    std::vector<int> gears;
};
// Registering a plain struct lets a nested JSON object fill it, and lets errors name the path
// inside it, such as settings.gears.1 for the second gear.
TOBBIN_REGISTER(Settings) {
    t.field("maxSpeed", &Settings::maxSpeed);
    t.field("gears", &Settings::gears);
}

class Keeper : public Component {
public:
    static inline Instance<Keeper> instance{InstanceScope::AcrossScenes};
    int chosen = 0;
    Mode mode = Mode::Off;
    Settings settings;
    // Written in the file as an object path; the loader then looks for a Keeper on that object,
    // and its absence is an error.
    Ref<Keeper> other;
    std::vector<Ref<GameObject>> marks;
    // Overwrites without asking, so with several keepers the last to wake holds the instance.
    void awake() override { instance.set(this); }
};

TOBBIN_REGISTER(Keeper) {
    t.field("chosen", &Keeper::chosen);
    t.field("mode", &Keeper::mode);
    t.field("settings", &Keeper::settings);
    t.field("other", &Keeper::other);
    t.field("marks", &Keeper::marks);
    t.instance(&Keeper::instance);
}

// Records the order in which scene data sets its fields.
class OrderProbe : public Component {
public:
    std::vector<std::string> order;
};

// The getters return a constant and the setters drop the value: what counts is which setter was
// called when.
TOBBIN_REGISTER(OrderProbe) {
    t.property<int>(
        "state", [](OrderProbe&) { return 0; }, [](OrderProbe& p, int) { p.order.push_back("state"); });
    t.property<int>(
        "time", [](OrderProbe&) { return 0; }, [](OrderProbe& p, int) { p.order.push_back("time"); });
}

class SceneFileTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(dir.path());
        // The position in this list is the build index: Good is 0, Second is 1. Loading by name
        // does not need an entry, as the Order scene shows.
        dir.write("scenes/build.json", R"({"scenes": ["Good", "Second"]})");
        // Menu refers to Inner, which comes later in the file, so references can be resolved only
        // once the objects exist. Inner's Keeper sets no fields and keeps its defaults, which the
        // instance test relies on.
        dir.write("scenes/Good.json", R"({"objects": [
            {"name": "Menu", "components": [{"type": "Keeper", "chosen": 7, "mode": "Auto",
              "settings": {"maxSpeed": 220, "gears": [1, 2, 3]}, "other": "Menu/Inner",
              "marks": ["Menu", "Menu/Inner"]}],
             "children": [{"name": "Inner", "components": [{"type": "Keeper"}]}]}]})");
        dir.write("scenes/Second.json", R"({"objects": [{"name": "Plain"}]})");
    }
    testing::TempDir dir;
};

TEST_F(SceneFileTest, FieldsOfEveryKindLoad) {
    ASSERT_TRUE(Runtime::get().loadScene("Good"));
    auto* k = Runtime::get().scene().findByPath("Menu")->getComponent<Keeper>();
    EXPECT_EQ(k->chosen, 7);
    EXPECT_EQ(k->mode, Mode::Auto);
    EXPECT_EQ(k->settings.maxSpeed, 220.0f);
    EXPECT_EQ(k->settings.gears, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(k->other.tryGet(), Runtime::get().scene().findByPath("Menu/Inner")->getComponent<Keeper>());
    ASSERT_EQ(k->marks.size(), 2u);
    EXPECT_EQ(k->marks[1]->name(), "Inner");
    // Reads the struct back through the type information, which checks the registered getters and
    // the text form along with the load.
    EXPECT_EQ(TypeInfo::of<Keeper>().field("settings")->get(k).format(), "{maxSpeed: 220, gears: [1, 2, 3]}");
    EXPECT_EQ(TypeInfo::of<Keeper>().field("mode")->get(k).format(), "Auto");
}

// Deep enough to overflow the stack of the parse and of the loader.
const std::string kDeepScene = R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "settings": )" +
                               std::string(200000, '[') + std::string(200000, ']') + "}]}]}";

struct BadFile {
    const char* what;
    // Borrowed, not copied: the text must outlive the tests. String literals do, and so does
    // kDeepScene at namespace scope.
    const char* text;
    const char* expected;  // a part of the error that names the place
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadFile's namespace. It
// prints the short label in place of the struct's raw contents.
void PrintTo(const BadFile& f, std::ostream* os) {
    *os << f.what;
}

// WithParamInterface adds the parameter without a second Test base; TestWithParam would bring one,
// since the fixture already derives from Test.
class BadSceneTest : public SceneFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadSceneTest, IsRefusedAndTheRunningSceneStays) {
    ASSERT_TRUE(Runtime::get().loadScene("Good"));
    dir.write("scenes/Bad.json", GetParam().text);
    // Drops what loading Good may have logged, so the last line belongs to the refused load.
    Log::clear();
    EXPECT_FALSE(Runtime::get().loadScene("Bad"));
    EXPECT_EQ(Runtime::get().scene().name(), "Good");
    // The name alone could survive a half-done switch; finding Menu shows the objects are still
    // there too.
    EXPECT_NE(Runtime::get().scene().findByPath("Menu"), nullptr);
    ASSERT_FALSE(Log::lines().empty());
    const std::string& message = Log::lines().back().text;
    EXPECT_NE(message.find("Bad.json"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSceneTest,
    ::testing::Values(
        BadFile{"syntax", R"({"objects": [ {"name": "A", } ]})", "syntax error"},
        BadFile{"unknown type", R"({"objects": [{"name": "A", "children": [{"name": "B",
                 "components": [{"type": "Nope"}]}]}]})",
                "object 'A/B', component 'Nope': unknown component type"},
        BadFile{"unknown field",
                R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "chosn": 1}]}]})",
                "object 'A', component 'Keeper', field 'chosn': unknown field"},
        BadFile{"unresolved reference",
                R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "other": "A/Ghost"}]}]})",
                "object 'A', component 'Keeper', field 'other': no object at 'A/Ghost'"},
        BadFile{
            "reference without the component",
            R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "other": "B"}]}, {"name": "B"}]})",
            "field 'other': 'B' has no Keeper"},
        BadFile{"wrong kind",
                R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "chosen": "x"}]}]})",
                "field 'chosen': expected an integer"},
        BadFile{"nested field", R"({"objects": [{"name": "A", "components": [{"type": "Keeper",
                 "settings": {"gears": [1, "two"]}}]}]})",
                "field 'settings.gears.1': expected an integer"},
        BadFile{"enum name",
                R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "mode": "Sideways"}]}]})",
                "field 'mode': no value named 'Sideways'"},
        BadFile{"layer", R"({"objects": [{"name": "A", "layer": 40}]})", "object 'A', field 'layer'"},
        BadFile{"unknown template", R"({"objects": [{"name": "A", "template": "Ghost"}]})",
                "object 'A', field 'template'"},
        BadFile{"deep nesting", kDeepScene.c_str(), "Bad.json: the data nests deeper than 256 levels"}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in a parameter name, so "unknown
        // type" becomes "unknown_type". The labels must stay distinct after this replacement, as
        // duplicate names are rejected.
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast matters because isalnum is undefined for a negative char.
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST_F(SceneFileTest, FieldsAreSetInTheOrderTheFileWritesThem) {
    // An animator's state must be set before its time, or switching the state resets the time.
    dir.write("scenes/Order.json", R"({"objects": [{"name": "A", "components": [
        {"type": "OrderProbe", "time": 1, "state": 2}, {"type": "OrderProbe", "state": 2, "time": 1}]}]})");
    ASSERT_TRUE(Runtime::get().loadScene("Order"));
    auto probes = Runtime::get().scene().findByPath("A")->getComponents<OrderProbe>();
    ASSERT_EQ(probes.size(), 2u);
    // This probe is the telling one: both the registration and the alphabet put "state" first, so
    // only following the file gives "time" first.
    EXPECT_EQ(probes[0]->order, (std::vector<std::string>{"time", "state"}));
    EXPECT_EQ(probes[1]->order, (std::vector<std::string>{"state", "time"}));
}

TEST_F(SceneFileTest, MissingAndUnsafeSceneNamesAreRefused) {
    EXPECT_FALSE(Runtime::get().loadScene("Nowhere"));
    // The path would lead back to the existing Good.json, so it is the name that is refused here,
    // not a missing file.
    EXPECT_FALSE(Runtime::get().loadScene("../scenes/Good"));
    // Past the end of the build list, which holds indices 0 and 1.
    EXPECT_FALSE(Runtime::get().loadScene(7));
    EXPECT_TRUE(Runtime::get().loadScene(1));
    EXPECT_EQ(Runtime::get().scene().name(), "Second");
    EXPECT_EQ(Runtime::get().scene().buildIndex(), 1);
}

TEST_F(SceneFileTest, AnAsyncLoadShowsProgressOverSeveralFramesThenSwitches) {
    ASSERT_TRUE(Runtime::get().loadScene("Good"));
    auto op = Runtime::get().loadSceneAsync("Second");
    std::vector<float> progress;
    // The limit of 20 frames turns a load that never ends into a failed check below instead of a
    // hang.
    while (!op->isDone && progress.size() < 20) {
        frames(1);
        progress.push_back(op->progress);
    }
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed);
    EXPECT_GE(progress.size(), 3u);
    // Progress may stand still between frames but must not go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(Runtime::get().scene().name(), "Second");

    auto bad = Runtime::get().loadSceneAsync("Nowhere");
    frames(2);
    // A failed load is also done, so a loop waiting on isDone ends; failed tells the two outcomes
    // apart.
    EXPECT_TRUE(bad->isDone);
    EXPECT_TRUE(bad->failed);
    EXPECT_EQ(Runtime::get().scene().name(), "Second");
}

TEST_F(SceneFileTest, HeldActivationWaitsAtNinetyPercent) {
    auto op = Runtime::get().loadSceneAsync("Second");
    // Set before any frame runs, so the load cannot switch scenes first.
    op->allowSceneActivation = false;
    frames(10);
    EXPECT_FALSE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    op->allowSceneActivation = true;
    // The rest of the work was finished while waiting, so one frame is enough for the switch.
    frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(Runtime::get().scene().name(), "Second");
}

TEST_F(SceneFileTest, AClassWideInstanceStaysReadableAfterItsSceneIsUnloaded) {
    ASSERT_TRUE(Runtime::get().loadScene("Good"));
    // Two keepers woke; the one created last is the instance.
    EXPECT_EQ(Keeper::instance.get(),
              Runtime::get().scene().findByPath("Menu/Inner")->getComponent<Keeper>());
    Keeper::instance->chosen = 11;
    ASSERT_TRUE(Runtime::get().loadScene("Second"));
    // The component outlives its object: its own fields can be read and keep the 11, while asking
    // for its gameObject throws.
    EXPECT_EQ(Keeper::instance->chosen, 11);
    EXPECT_FALSE(Keeper::instance->isAttached());
    EXPECT_THROW(Keeper::instance->gameObject(), MissingReference);
    // A fresh scene of the same kind replaces it.
    ASSERT_TRUE(Runtime::get().loadScene("Good"));
    // The new Inner keeper woke last and has the default 0; 11 would mean the old one was still
    // held.
    EXPECT_EQ(Keeper::instance->chosen, 0);
    // The instance is static, so without this the next test would begin with this test's keeper.
    Keeper::instance.reset();
}

TEST_F(SceneFileTest, ReloadingBuildsTheSceneAfresh) {
    ASSERT_TRUE(Runtime::get().loadScene("Good"));
    Runtime::get().scene().findByPath("Menu")->getComponent<Keeper>()->chosen = 99;
    ASSERT_TRUE(Runtime::get().reloadScene());
    // The file's 7 replaces the 99 set at run time, so the objects were built again rather than
    // kept.
    EXPECT_EQ(Runtime::get().scene().findByPath("Menu")->getComponent<Keeper>()->chosen, 7);
}

}  // namespace
}  // namespace tobbin
