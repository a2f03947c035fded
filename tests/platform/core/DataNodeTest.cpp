// Data files are read through DataNode: nesting is bounded before anything walks the text, and
// every loader refuses a file nested too deeply with an error that names it.

#include <gtest/gtest.h>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/DataNode.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

std::string nested(int depth, const std::string& inside = "1") {
    return std::string(static_cast<size_t>(depth), '[') + inside + std::string(static_cast<size_t>(depth), ']');
}

TEST(DataNode, NestingIsBoundedBeforeTheParse) {
    const int limit = DataDocument::kMaxDepth;
    EXPECT_NO_THROW(DataDocument::parse(nested(limit), "ok.json"));
    // Brackets inside strings, escaped quotes included, are text and do not count.
    EXPECT_NO_THROW(DataDocument::parse("[\"\\\"" + std::string(1000, '[') + "\"]", "text.json"));
    // Deep enough to have overflowed the stack of the parse (and of the loaders walking it).
    for (int depth : {limit + 1, 200000}) {
        try {
            DataDocument::parse(nested(depth), "deep.json");
            ADD_FAILURE() << depth << " levels were accepted";
        } catch (const SceneError& e) {
            EXPECT_EQ(std::string(e.what()), "deep.json: the data nests deeper than 256 levels");
        }
    }
}

TEST(DataNode, ReadsKindsMembersInFileOrderAndMissingMembers) {
    DataDocument doc = DataDocument::parse(
        R"({"b": 1, "a": [true, 2.5, "x", null], "big": 18446744073709551615})", "f.json");
    DataNode root = doc.root();
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root.keyAt(0), "b");
    EXPECT_EQ(root.keyAt(1), "a");
    EXPECT_TRUE(root[size_t(0)].isInteger());
    DataNode list = root["a"];
    EXPECT_TRUE(list[size_t(0)].asBool());
    EXPECT_EQ(list[1].asNumber(), 2.5);
    EXPECT_EQ(list[2].asString(), "x");
    EXPECT_TRUE(list[3].isNull());
    EXPECT_FALSE(list[4].exists());
    EXPECT_FALSE(root["nope"].exists());
    EXPECT_EQ(root["big"].asInteger(), INT64_MAX) << "saturates instead of wrapping";
    EXPECT_THROW(list[2].asInteger(), std::invalid_argument);
    try {
        DataDocument::parse("{\"a\": }", "bad.json");
        ADD_FAILURE();
    } catch (const SceneError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("bad.json: syntax error")) << e.what();
    }
}

// Each loader meets the bound: a scene (the scene tests), a controller, a clip, the bindings.
class DeepDataTest : public testing::RuntimeTest {
protected:
    testing::TempDir dir;
};

TEST_F(DeepDataTest, EveryLoaderRefusesDeepNesting) {
    const std::string deep = nested(100000);
    EXPECT_EQ(AnimatorController::parse("deep", "{\"states\": " + deep + "}", "controllers/deep.json"), nullptr);
    EXPECT_TRUE(Log::contains("controllers/deep.json: the data nests deeper than 256 levels"));
    EXPECT_THROW(AnimationClip::parse("deep", "{\"bones\": " + deep + "}"), std::exception);

    Log::clear();
    dir.write("input/bindings.json", "{\"buttons\": {\"Jump\": " + deep + "}}");
    Input::reset();
    EXPECT_FALSE(Input::loadBindings(dir.path() / "input" / "bindings.json"));
    EXPECT_TRUE(Log::contains("nests deeper than 256 levels; input bindings refused"));
    Input::reset();
}

}  // namespace
}  // namespace tobbin
