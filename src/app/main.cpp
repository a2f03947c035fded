// Tobbin's program: the game in a window, or the headless console for tests, benchmarks and
// scripted play.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "app/AppOptions.h"
#include "app/Console.h"
#include "platform/core/Assets.h"
#include "platform/core/Runtime.h"

namespace tobbin {

namespace {

void usage() {
    std::cerr << "usage: tobbin [--headless] [--script FILE] [--scene NAME] [--screenshot FILE.png] "
                 "[--frames N] [--size WxH] [--console] [--stats]\n"
                 "  --headless    run without a window; commands come from standard input\n"
                 "  --script      read console commands from FILE instead\n"
                 "  --scene       start in this scene instead of the first of the build\n"
                 "  --screenshot  render --frames frames in a window, write a PNG and quit\n"
                 "  --size        the window's size in pixels (1280x720)\n"
                 "  --console     in a window, also run console commands from standard input\n"
                 "  --stats       in a window, show the frame rate and draw calls (F3 toggles)\n"
                 "The window picks its quality from the GL renderer; TOBBIN_MSAA=N and\n"
                 "TOBBIN_SHADOWS=off|low|high override it.\n";
}

// Only the environment is looked at, and a variable set to an empty text counts as unset. A true
// answer is no promise: opening the window can still fail, which main handles apart.
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// Returns 2 when the script cannot be opened and 0 otherwise, even if commands answered with
// errors: those show only in the output lines.
int runConsole(const AppOptions& options) {
    loadStartScene(options);
    Console console;
    if (options.script) {
        std::ifstream in(*options.script);
        if (!in) {
            std::cerr << "tobbin: cannot read script " << *options.script << "\n";
            return 2;
        }
        console.run(in, std::cout);
    } else {
        console.run(std::cin, std::cout);
    }
    return 0;
}

}  // namespace
}  // namespace tobbin

// Reads the options left to right, so a repeated option keeps its last value, then tries the
// window and falls back to the console when there is none. A bad command line ends with code 2.
int main(int argc, char** argv) {
    using namespace tobbin;
    // However main is left, the world goes before the statics do: the scene's objects are torn down
    // while the systems they release themselves into still live, then the systems in reverse order.
    struct Teardown {
        ~Teardown() { Runtime::shutdown(); }
    } teardown;
    Assets::setProgramPath(argv[0]);
    // Done before the choice between window and console, so both keep their data in the same
    // place.
    useSystemDataFolder();
    AppOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Captures i by reference and moves it on, so the loop does not read the value as an
        // option. With `--frames 30` at i = 1 it returns argv[2] and leaves i at 2; the loop goes
        // on at 3.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "tobbin: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--headless")
            options.headless = true;
        else if (arg == "--console")
            options.console = true;
        else if (arg == "--stats")
            options.stats = true;
        else if (arg == "--script")
            options.script = value(), options.headless = true;
        else if (arg == "--scene")
            options.scene = value();
        else if (arg == "--screenshot")
            options.screenshot = value();
        else if (arg == "--frames")
            options.frames = std::atoi(value().c_str());
        else if (arg == "--size") {
            std::string size = value();
            int w = 0, h = 0;
            // Catches trailing text: "1280x720" converts two fields and passes, "1280x720p" fills
            // this one too and gives 3, "1280" gives 1.
            char end = 0;
            if (std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &end) != 2 || w < 64 || h < 64 || w > 8192 ||
                h > 8192) {
                std::cerr << "tobbin: --size takes WIDTHxHEIGHT in pixels (64 to 8192), not " << size << "\n";
                return 2;
            }
            options.width = w, options.height = h;
        } else if (arg == "--help" || arg == "-h")
            return usage(), 0;
        else {
            std::cerr << "tobbin: unknown option " << arg << "\n";
            usage();
            return 2;
        }
    }
    // atoi gives 0 for text that is no number, so `--frames abc` renders one frame, as `--frames
    // -5` does.
    if (options.frames < 1) options.frames = 1;

    if (!options.headless) {
        if (!hasDisplay()) {
            std::cerr
                << "tobbin: no display here; running the headless console (type commands, `quit` to leave)\n";
        } else if (auto code = runWindow(options)) {
            // The test is on the optional, not on the code in it: an exit code of 0 returns here
            // too, and only nullopt from a window that did not open goes on to the console.
            return *code;
        } else {
            std::cerr << "tobbin: no window could be opened; running the headless console\n";
        }
        // Without a window a screenshot run fails at once instead of waiting for commands on
        // standard input.
        if (options.screenshot) {
            std::cerr << "tobbin: a screenshot needs a window\n";
            return 1;
        }
    }
    return runConsole(options);
}
