#pragma once
// The headless console: one command per line in, exactly one line out. Scripted play, tests of
// the whole game and people at a terminal all drive the game through it.

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/math/Math.h"

namespace tobbin {

class Console {
public:
    // Runs one command and returns its one line of output ("ok", a value, or "error: ..."). Line
    // breaks inside an answer (a text from scene data) are written as \n and \r, a backslash as \\.
    std::string execute(std::string_view line);
    // Reads commands until the input ends or `quit`, printing one line each. Blank lines and
    // lines starting with '#' are skipped.
    void run(std::istream& in, std::ostream& out);
    bool quitRequested() const { return quit_; }
    // Runs the commands that have arrived on a file descriptor without waiting for more: the
    // window program calls it between frames, so a developer can drive a game being played.
    void pumpAvailable(int fd, std::ostream& out);

    static constexpr float kFrame = 1.0f / 60.0f;

    // `screenshot FILE`: set by the window program, which renders a frame and writes it to FILE;
    // returns an error text, empty when the picture was written. Unset without a window.
    std::function<std::string(const std::string& file)> screenshot;
    // `app background|foreground|lowmemory`: set by the window program, which sends the system's
    // event of that name through SDL and handles it; answers "background" or "foreground" (with
    // no word, just which). Unset without a window.
    std::function<std::string(std::string_view what)> appEvent;

private:
    std::string executeRaw(std::string_view line);
    std::string cmdPointer(std::string_view args);

    bool quit_ = false;
    bool pointerDown_ = false;
    vec2 pointerAt_{0.0f};
    std::string pending_;  // a line that has not ended yet
};

}  // namespace tobbin
