#pragma once
// Opens web addresses (the game's store page, the privacy policy, ...) in the user's browser. Only
// http and https addresses with a host are opened, by starting xdg-open directly with the address as its
// one argument: no shell ever sees the address, so nothing in it can run as a command.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tobbin {

class Browser {
public:
    // True when the address was handed to the browser; a refused address logs a warning naming it.
    static bool openAddress(std::string_view address);
    // The check alone: an http or https scheme (any letter case), a non-empty host, and no spaces or
    // control characters anywhere.
    static bool isOpenable(std::string_view address);
    // The last address handed to the browser, or "" when none was.
    static const std::string& lastOpened();

    // Starts a program from its argument vector and says whether it started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
    // Lets tests see the argument vector instead of starting a browser; an empty launcher restores the
    // real one.
    static void setLauncherForTests(Launcher launcher);
};

}  // namespace tobbin
