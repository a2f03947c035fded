// The real program ends cleanly with any scene of the build loaded, by `quit` and by the end of its
// input: the scene's objects are torn down while the systems they release themselves into still
// live. In the sanitizer build a use after free or a bad downcast on the way out fails the run.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/store/Store.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

std::vector<std::string> buildScenes() {
    std::ifstream in(std::string(TOBBIN_SOURCE_ASSETS) + "/scenes/build.json");
    return nlohmann::json::parse(in).at("scenes").get<std::vector<std::string>>();
}

struct ProgramRun {
    int status;
    std::string output;
    std::string errors;  // standard error: the log, and any sanitizer report
};

ProgramRun runProgram(const testing::TempDir& dir, const std::string& script) {
    dir.write("script.txt", script);
    std::string command = "TOBBIN_DATA_DIR='" + dir.path().string() + "' '" + TOBBIN_BINARY +
                          "' --headless < '" + (dir.path() / "script.txt").string() + "' 2> '" +
                          (dir.path() / "errors.txt").string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, {}, "could not start the program"};
    ProgramRun run{0, {}, {}};
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe))
        run.output.append(buf, n);
    run.status = pclose(pipe);
    std::ifstream errors(dir.path() / "errors.txt");
    run.errors.assign(std::istreambuf_iterator<char>(errors), {});
    return run;
}

class ProgramExit : public ::testing::TestWithParam<std::string> {};

TEST_P(ProgramExit, EndsCleanlyByQuitAndByTheEndOfItsInput) {
    const std::string& scene = GetParam();
    testing::TempDir dir;
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "end of input");
        ProgramRun run = runProgram(dir, "load " + scene + "\nstep 3\n" + (quit ? "quit\n" : ""));
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors.find("runtime error"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
        EXPECT_EQ(run.output, quit ? "ok\nok\nbye\n" : "ok\nok\n");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, ProgramExit, ::testing::ValuesIn(buildScenes()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char ch : info.param) {
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             }
                             return name;
                         });

// Without TOBBIN_DATA_DIR, progress goes where the system says the app's data belongs: XDG_DATA_HOME
// when it is there, else the folder SDL gives the app (on a desktop ~/.local/share/tobbin, on a
// phone the app's private storage).
TEST(ProgramDataFolder, ProgressGoesToXdgDataHomeOrElseTheFolderSdlGivesTheApp) {
    testing::TempDir dir;
    dir.write("script.txt", "store set CashReward 77\nquit\n");
    const auto home = dir.path() / "home", xdg = dir.path() / "xdg";
    struct Case {
        std::string xdgDataHome;  // empty: unset
        std::filesystem::path expected;
    };
    for (const Case& c : {Case{"", home / ".local/share/tobbin/progress.db"},
                          Case{xdg.string(), xdg / "tobbin/progress.db"}}) {
        SCOPED_TRACE(c.xdgDataHome.empty() ? "no XDG_DATA_HOME" : "XDG_DATA_HOME set");
        std::string env = "env -u TOBBIN_DATA_DIR -u XDG_DATA_HOME HOME='" + home.string() + "' ";
        if (!c.xdgDataHome.empty()) env += "XDG_DATA_HOME='" + c.xdgDataHome + "' ";
        std::string command = env + "'" + TOBBIN_BINARY + "' --headless < '" +
                              (dir.path() / "script.txt").string() + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_TRUE(std::filesystem::exists(c.expected)) << c.expected;
        EXPECT_EQ(Store(c.expected).getInt("CashReward"), 77);
    }
}

}  // namespace
}  // namespace tobbin
