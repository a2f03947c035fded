// The quality the player chose in the settings, in the real program in a window (under Xvfb when
// there is no display): the saved choice is what the window draws with from its first frame, and
// a choice made in the panel changes the renderer at once.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/Store.h"
#include "support/RuntimeFixture.h"
#include "support/WindowRun.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

using testing::canOpenAWindow;
using testing::haveDisplay;
using testing::readAll;
using testing::xvfbRun;

TEST(WindowQualitySettingTest, TheSavedQualityDrawsFromTheFirstFrameAndTheSettingsChangeItAtOnce) {
    if (!canOpenAWindow()) GTEST_SKIP() << "no display and no xvfb-run: no window can be opened";
    testing::TempDir dir;
    {
        Store store(dir.path() / "progress.db");
        store.setInt("settings.quality", 2);
    }
    std::ofstream(dir.path() / "commands.txt") << "step 3\n"
                                                  "call Canvas/SettingsPanel.SettingsPanel.SetQuality 1\n"
                                                  "step 2\n"
                                                  "log\n"
                                                  "quit\n";
    const fs::path out = dir.path() / "out.txt", errors = dir.path() / "errors.txt";
    // In the sanitizer build, the GL driver and D-Bus keep a few blocks to the end of the process.
    const std::string command =
        str("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" TOBBIN_ASSETS='",
            TOBBIN_SOURCE_ASSETS, "' TOBBIN_DATA_DIR='", dir.path().string(), "' ",
            haveDisplay() ? "" : xvfbRun(), "'", TOBBIN_BINARY, "' --scene Menu --console < '",
            (dir.path() / "commands.txt").string(), "' > '", out.string(), "' 2> '", errors.string(), "'");
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << readAll(errors);
    const std::string log = readAll(out);
    // The machine's own choice first, then the saved one as the menu opens, then the panel's.
    // (4x multisampling where the driver offers that many samples.)
    EXPECT_NE(log.find("render quality high: "), std::string::npos) << log;
    EXPECT_NE(log.find("shadow map 2048"), std::string::npos) << log;
    EXPECT_NE(log.find("render quality low: no multisampling, shadow map 1024"), std::string::npos) << log;
    EXPECT_LT(log.find("render quality high"), log.find("render quality low")) << log;
    EXPECT_EQ(log.find("error"), std::string::npos) << log;
    Store store(dir.path() / "progress.db");
    EXPECT_EQ(store.getInt("settings.quality"), 1) << "the choice is saved";
}

}  // namespace
}  // namespace tobbin
