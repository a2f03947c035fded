#pragma once
// What the tests that start the real program in a window share: whether a window can be opened
// here (a display, or xvfb-run to make one), xvfb-run on a display number of this test's own, and
// a whole file read back.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tobbin::testing {

inline bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

inline bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

inline bool canOpenAWindow() {
    return haveDisplay() || onPath("xvfb-run");
}

// xvfb-run looking for a free display from a number of this test's own: tests that start at the
// same moment would otherwise race for the same one.
inline std::string xvfbRun() {
    return "xvfb-run -a -n " + std::to_string(200 + ::getpid() % 700) + " ";
}

inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace tobbin::testing
