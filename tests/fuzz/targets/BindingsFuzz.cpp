// Input bindings: the input is read as input/bindings.json, then keys, mouse motion and the wheel
// are fed and every button and axis the shipped file names is read through a few frames.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "platform/input/Input.h"

namespace tobbin::fuzz {
namespace {

std::filesystem::path g_file;

const char* const kNames[] = {"Fire",  "Jump",  "Run",   "Crouch",     "Reload",  "Melee",   "Block",
                              "Zoom",  "Scope", "Climb", "TakeCover",  "Grenade", "Cancel",  "Horizontal",
                              "Vertical", "btn_Scissor", "Mouse X", "Mouse Y", "Mouse ScrollWheel", ""};
const char* const kKeys[] = {"W", "A", "Space", "Left Shift", "Left Ctrl", "Mouse 0", "Mouse 1", "Escape", "Right"};

void setUp() {
    silenceLog();
    g_file = scratch() / "bindings.json";
}

std::vector<std::string> words() {
    std::vector<std::string> w(std::begin(kNames), std::end(kNames));
    w.insert(w.end(), std::begin(kKeys), std::end(kKeys));
    for (const char* extra : {"x", "y", "wheel", "positive", "negative", "mouse", "scale", "whileHeld"})
        w.emplace_back(extra);
    return w;
}

}  // namespace

const Target& target() {
    static const Target t{"bindings", true, words(), setUp, nullptr, nullptr};
    return t;
}

}  // namespace tobbin::fuzz

extern "C" int fuzzOne(const uint8_t* data, size_t size) {
    using namespace tobbin;
    Log::clear();
    fuzz::writeFile(fuzz::g_file, data, size);
    bool loaded = Input::loadBindings(fuzz::g_file);
    bool finite = true;
    for (int frame = 0; frame < 3; ++frame) {
        for (size_t k = 0; k < std::size(fuzz::kKeys); ++k)
            Input::pressKey(fuzz::kKeys[k], ((frame + k) & 1) != 0);
        Input::addMouseMotion(vec2(12.0f * static_cast<float>(frame), -7.0f));
        Input::addMouseWheel(frame == 1 ? 3.0f : -1.0f);
        Input::beginFrame();
        for (const char* name : fuzz::kNames) {
            finite = finite && std::isfinite(Input::getAxis(name));
            (void)(Input::getButton(name) + Input::getButtonDown(name) + Input::getButtonUp(name));
        }
        Input::endFrame();
    }
    Input::reset();
    // The readings must stay finite, whatever the file says a binding's scale is.
    if (!finite) {
        std::fprintf(stderr, "fuzz bindings: an axis read infinity or NaN\n");
        std::abort();
    }
    return loaded ? 1 : 0;
}
