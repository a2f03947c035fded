/*
 * Holds one process-wide record of the platform name, the stay-awake wish and the quit request,
 * which the setters write and the getters read. The build target picks the starting name at
 * compile time, and replacing it with setName() also changes what isMobile() answers. Screen size
 * is not kept here but passed through to Screen. Quitting only raises a flag, which stays up until
 * resetQuit() or one of the registered resets lowers it.
 */
#include "platform/services/Platform.h"

#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace tobbin {
namespace {

#if defined(__ANDROID__)
constexpr const char* buildPlatform = "android";
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
constexpr const char* buildPlatform = "ios";
#else
constexpr const char* buildPlatform = "macos";
#endif
#elif defined(_WIN32)
constexpr const char* buildPlatform = "windows";
#else
constexpr const char* buildPlatform = "linux";
#endif

struct PlatformState {
    std::string name = buildPlatform;
    bool neverSleep = false;
    bool quitRequested = false;
};

PlatformState& state() {
    static PlatformState s;
    return s;
}

// Lowers the two flags but leaves a name given to setName() in place; the Program-scope reset
// below restores the name too.
[[maybe_unused]] const bool kEnrolled = World::enroll(
    "platform", World::Scope::World, -1, [] { state().neverSleep = state().quitRequested = false; });
[[maybe_unused]] const bool kSettings =
    World::enroll("platform settings", World::Scope::Program, -1, [] { state() = PlatformState{}; });

}  // namespace

const std::string& Platform::name() {
    return state().name;
}

void Platform::setName(std::string_view name) {
    state().name = std::string(name);
}

void Platform::resetName() {
    state().name = buildPlatform;
}

bool Platform::isMobile() {
    return state().name == "android" || state().name == "ios";
}

glm::ivec2 Platform::screenSize() {
    return Screen::size();
}

void Platform::setScreenSize(int width, int height) {
    Screen::setSize(width, height);
}

void Platform::setNeverSleep(bool neverSleep) {
    state().neverSleep = neverSleep;
}

bool Platform::neverSleep() {
    return state().neverSleep;
}

void Platform::quit() {
    // Repeated requests log once, until the flag is lowered.
    if (!state().quitRequested) Log::info("platform: quit requested");
    state().quitRequested = true;
}

bool Platform::quitRequested() {
    return state().quitRequested;
}

void Platform::resetQuit() {
    state().quitRequested = false;
}

}  // namespace tobbin
