// Every data file is read through SDL's file layer, so that a phone can read them out of its APK.
// Here: whole files come back byte for byte, a missing or unreadable one is refused with its name,
// and the game scene loads from a relative asset root, which is how the APK's files are named.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/AssetFile.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/nav/NavMesh.h"
#include "platform/store/Store.h"
#include "support/RuntimeFixture.h"

namespace tobbin::testing {
namespace {

using AssetFileTest = RuntimeTest;

TEST_F(AssetFileTest, ReadsWholeFilesAndRefusesWhatCannotBeReadNamingIt) {
    TempDir dir;
    // Bytes a text read would mangle: a zero, a lone carriage return, a high byte; and more than
    // one buffer's worth, so that a short read would show.
    std::string bytes("a\0b\r\n\xff", 6);
    bytes += std::string(100000, 'x');
    std::ofstream(dir.path() / "blob.bin", std::ios::binary) << bytes;
    std::ofstream(dir.path() / "empty.json").flush();

    std::string error;
    auto text = readAsset(dir.path() / "blob.bin", &error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(*text, bytes);
    std::vector<uint8_t> raw;
    ASSERT_TRUE(readAssetBytes(dir.path() / "blob.bin", raw));
    EXPECT_EQ(std::string(raw.begin(), raw.end()), bytes);
    ASSERT_TRUE(readAsset(dir.path() / "empty.json"));
    EXPECT_EQ(*readAsset(dir.path() / "empty.json"), "");
    EXPECT_TRUE(assetExists(dir.path() / "empty.json"));

    struct Refused {
        const char* name;
        std::filesystem::path file;
        uint64_t maxBytes;
        const char* says;
    };
    const Refused cases[] = {
        {"missing", dir.path() / "scenes" / "Nowhere.json", UINT64_MAX, "no such file"},
        // A folder opens as a stream of endless size on a desktop: refused, nothing allocated.
        {"folder", dir.path(), UINT64_MAX, "cannot be read"},
        {"too large", dir.path() / "blob.bin", 1000, "100006 bytes, more than the 1000"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        raw.assign(3, 1);
        EXPECT_FALSE(readAssetBytes(c.file, raw, &error, c.maxBytes));
        EXPECT_TRUE(raw.empty());
        EXPECT_TRUE(error.starts_with(c.file.string() + ": ")) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_FALSE(assetExists(dir.path() / "scenes" / "Nowhere.json"));
    EXPECT_FALSE(assetExists(dir.path())) << "a folder is no data file";

    // The loaders hand the reader's words on: a missing scene file is named in the error.
    EXPECT_THROW(
        {
            try {
                DataDocument::read((dir.path() / "Nowhere.json").string());
            } catch (const SceneError& e) {
                EXPECT_NE(std::string(e.what()).find("Nowhere.json: no such file"), std::string::npos) << e.what();
                throw;
            }
        },
        SceneError);
}

// The APK's files have relative names ("scenes/GamePlay.json"): the asset root is empty and the
// working folder stands for the APK. The game scene loads so, templates, meshes, textures, clips,
// controllers, sounds and the navigation mesh's cache file all found, and no error line.
class RelativeAssetRootTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        was_ = std::filesystem::current_path();
        std::filesystem::current_path(TOBBIN_SOURCE_ASSETS);
        Assets::setRoot(std::filesystem::path());
        Store::resetShared(dir_.path() / "progress.db");
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        std::filesystem::current_path(was_);
    }
    std::filesystem::path was_;
    TempDir dir_;
};

TEST_F(RelativeAssetRootTest, TheGameSceneLoadsFromRelativeNames) {
    ASSERT_EQ(Assets::scenePath("GamePlay"), std::filesystem::path("scenes/GamePlay.json"));
    SceneLoader::clearCache();
    Log::clear();
    ASSERT_TRUE(Runtime::get().loadScene("GamePlay"));
    frames(3);
    for (auto& line : Log::lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.text;
    EXPECT_TRUE(NavMesh::isBuilt());
    EXPECT_EQ(NavMesh::lastBuildSeconds(), 0.0f) << "the navigation mesh came from its cache file";
    EXPECT_GT(Runtime::get().scene().roots().size(), 10u);
}

}  // namespace
}  // namespace tobbin::testing
