#pragma once
// What the command line asked for.

#include <optional>
#include <string>

namespace tobbin {

struct AppOptions {
    bool headless = false;
    bool console = false;                   // --console: a window that also takes console commands
    std::optional<std::string> script;      // --script FILE: console commands from a file
    std::optional<std::string> scene;       // --scene NAME: start here instead of build index 0
    std::optional<std::string> screenshot;  // --screenshot FILE: render, write a PNG, quit
    int frames = 30;                        // --frames N: frames to render before the screenshot
    bool stats = false;                     // --stats: frame rate and draw calls shown (F3 toggles)
    int width = 1280;                       // --size WxH: the window's size
    int height = 720;
};

// Loads the first scene: the one asked for, or build index 0. False when there is none to load.
bool loadStartScene(const AppOptions& options);

// Runs the game in a window. Returns the exit code, or nullopt when no window can be opened
// here (no display, no GL), in which case the caller falls back to the headless console.
std::optional<int> runWindow(const AppOptions& options);

// Tells the store where the system keeps this app's files (SDL's preference path), used when
// neither TOBBIN_DATA_DIR nor XDG_DATA_HOME says otherwise.
void useSystemDataFolder();

}  // namespace tobbin
