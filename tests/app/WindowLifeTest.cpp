// The game's life on a phone, in the real program in a window (under Xvfb when there is no
// display): the system's background, foreground and low-memory events go through SDL's own event
// queue (the console's `app` command pushes them), and a game killed in the background keeps
// every bit of progress it had.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/Store.h"
#include "support/RuntimeFixture.h"
#include "support/StoreLock.h"
#include "support/WindowRun.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

using testing::canOpenAWindow;
using testing::haveDisplay;
using testing::readAll;
using testing::xvfbRun;

// The program in a window with its console on pipes: a line in, its one answer out.
class WindowProgram {
public:
    WindowProgram(const fs::path& dataDir, const fs::path& errors, const std::string& args) {
        // The shell says its process id and becomes the game, so the test can kill the game itself.
        std::string command = str(
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" TOBBIN_DATA_DIR='",
            dataDir.string(), "' ", haveDisplay() ? "" : xvfbRun(), "sh -c 'echo $$; exec \"$0\" \"$@\"' '",
            TOBBIN_BINARY, "' --console ", args, " 2> '", errors.string(), "'");
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        runner_ = fork();
        if (runner_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]), close(out[1]);
        to_ = in[1], from_ = out[0];
        game_ = std::atoi(line().c_str());
        EXPECT_GT(game_, 0) << "the program did not start: " << command;
    }
    ~WindowProgram() {
        if (to_ >= 0) close(to_);
        if (runner_ > 0) {
            // The game's own end, or a kill after a while: the virtual display goes with it.
            for (int i = 0; i < 200 && waitpid(runner_, nullptr, WNOHANG) == 0; ++i)
                usleep(50 * 1000);
            if (waitpid(runner_, nullptr, WNOHANG) == 0) {
                kill(-runner_, SIGKILL);
                waitpid(runner_, nullptr, 0);
            }
        }
        if (from_ >= 0) close(from_);
    }

    // Sends the lines together, so that no frame runs between them, and returns their answers.
    std::vector<std::string> send(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines)
            text += l + "\n";
        if (write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "write";
        std::vector<std::string> answers;
        for (size_t i = 0; i < lines.size(); ++i)
            answers.push_back(line());
        return answers;
    }
    std::string ask(const std::string& command) { return send({command})[0]; }

    // Dies at once, as a phone's system kills an app in the background: no handler runs.
    void killGame() {
        if (game_ > 0) kill(game_, SIGKILL);
        game_ = -1;
    }

private:
    // The next line of standard output; empty after 60 s of silence or at the end.
    std::string line() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (true) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{from_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char buf[4096];
            ssize_t n = read(from_, buf, sizeof buf);
            if (n <= 0) return {};
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }

    pid_t runner_ = -1, game_ = -1;
    int to_ = -1, from_ = -1;
    std::string buffer_;
};

class WindowLife : public ::testing::Test {
protected:
    void SetUp() override {
        if (!canOpenAWindow()) GTEST_SKIP() << "neither a display nor xvfb-run: no window can be opened";
    }
    testing::TempDir dir;
};

TEST_F(WindowLife, TheLevelPausesInTheBackgroundAndShowsItsPausePanelOnReturn) {
    fs::path errors = dir.path() / "errors.txt";
    WindowProgram game(dir.path(), errors, "--scene LevelSelection");
    EXPECT_EQ(game.send({"set LevelSelectionManager.selectedLevelNumber 1", "load GamePlay", "step 2",
                         "timescale"}),
              (std::vector<std::string>{"ok", "ok", "ok", "1"}));
    EXPECT_EQ(game.ask("app background"), "background");
    EXPECT_EQ(game.send({"active UIManager.pauseScreen", "timescale"}),
              (std::vector<std::string>{"true", "0"}));
    EXPECT_EQ(game.ask("app foreground"), "foreground");
    EXPECT_EQ(game.send({"step 3", "active UIManager.pauseScreen", "timescale"}),
              (std::vector<std::string>{"ok", "true", "0"}))
        << "the player comes back to the pause panel";
    // Short of memory: the GPU copies go, and the next frame brings back what it draws.
    EXPECT_EQ(game.ask("app lowmemory"), "foreground");
    // TOBBIN_SHOTS=FOLDER keeps the picture of the return for a person to look at.
    const char* keep = std::getenv("TOBBIN_SHOTS");
    fs::path shot = (keep && *keep ? fs::path(keep) : dir.path()) / "back-from-the-background.png";
    EXPECT_EQ(game.ask("screenshot " + shot.string()), "ok");
    EXPECT_EQ(game.send({"press Canvas/PauseScreen/Panel/Resume", "step 1", "timescale"}),
              (std::vector<std::string>{"ok", "ok", "1"}));
    EXPECT_EQ(game.ask("quit"), "bye");
    std::string log = readAll(errors);
    EXPECT_NE(log.find("memory is short; let go of"), std::string::npos) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
}

// A write that met another program's lock waits in memory. The background event saves it, so a
// game killed right after it (as a phone does, with no warning) finds it on the next start.
TEST_F(WindowLife, AGameKilledRightAfterTheBackgroundEventKeepsItsProgress) {
    fs::path errors = dir.path() / "errors.txt", file = dir.path() / "progress.db";
    WindowProgram game(dir.path(), errors, "--scene LevelSelection");
    EXPECT_EQ(
        game.send({"set LevelSelectionManager.selectedLevelNumber 1", "load GamePlay", "store set lv1 1"}),
        (std::vector<std::string>{"ok", "ok", "ok"}));
    // The lock makes the write wait; the background event must then save it. On a busy machine a
    // frame (and the store's own retry) may slip in between the lock's release and the event, and
    // the write is saved before the event comes: then the round is tried again with a new value.
    int cash = 4321;
    std::vector<std::string> answers;
    for (int round = 0; round < 4; ++round, ++cash) {
        {
            testing::StoreLock lock(file, testing::StoreLock::Kind::Write);
            // waits out the store's patience first
            EXPECT_EQ(game.ask("store set CashReward " + std::to_string(cash)), "ok");
        }
        // Asked together, so that no frame (nor the store's own retry) runs between them.
        answers = game.send({"store pending", "app background", "store pending"});
        if (answers[0] != "0") break;
        EXPECT_EQ(game.ask("app foreground"), "foreground");
    }
    EXPECT_NE(answers[0], "0") << "the write is still waiting when the background event comes";
    EXPECT_EQ(answers[1], "background");
    EXPECT_EQ(answers[2], "0") << "nothing waits once the game is in the background";
    game.killGame();
    EXPECT_EQ(Store(file).getInt("CashReward"), cash) << readAll(errors);
    EXPECT_EQ(Store(file).getInt("lv1"), 1);
}

}  // namespace
}  // namespace tobbin
