#pragma once
// Facts about the machine the game runs on, and the few requests the game makes of it: which platform
// this is (the menus ask for interstitial adverts only on phones; tests and the console pretend to be
// one), the screen size the window reports, keeping the screen awake, and quitting.

#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace tobbin {

class Platform {
public:
    // "linux", "android", "ios", "macos" or "windows": the build's own platform unless setName() changed it.
    static const std::string& name();
    static void setName(std::string_view name);
    static void resetName();
    // Android and iOS.
    static bool isMobile();

    // The same as Screen::size() and Screen::setSize(), for code that already asks the platform.
    static glm::ivec2 screenSize();
    static void setScreenSize(int width, int height);

    // Keeps the screen from dimming or sleeping while the game runs; the window reads it.
    static void setNeverSleep(bool neverSleep);
    static bool neverSleep();

    // Asks the main loop to end after the current frame.
    static void quit();
    static bool quitRequested();
    static void resetQuit();
};

}  // namespace tobbin
