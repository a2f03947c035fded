// Animation controllers: the input is read as a controller file (its clips are the shipped ones),
// put on a rig of the bones its clips name, and played for a few frames while every parameter is
// set to values taken from the input itself, with a state played by name now and then.

#include <algorithm>

#include "fuzz/FuzzTarget.h"
#include "platform/anim/Animator.h"
#include "platform/core/Assets.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"

namespace tobbin::fuzz {
namespace {

void setUp() {
    silenceLog();
    Assets::setRoot(shippedAssets());
}

void tearDown() {
    World::resetProgram();
    Runtime::shutdown();
}

std::vector<std::string> words() {
    auto names = shippedNames("clips", ".json");
    for (const char* w : {"float", "int", "bool", "trigger", "if", "ifNot", "greater", "less", "equals", "notEqual",
                          "any"})
        names.emplace_back(w);
    return names;
}

}  // namespace

const Target& target() {
    static const Target t{"controller", true, words(), setUp, tearDown, nullptr};
    return t;
}

}  // namespace tobbin::fuzz

extern "C" int fuzzOne(const uint8_t* data, size_t size) {
    using namespace tobbin;
    Log::clear();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<AnimatorController> controller = AnimatorController::parse("fuzzed", text, "controllers/fuzzed.json");
    if (!controller) return 0;

    GameObject& rig = Runtime::get().createObject("Rig");
    for (const std::string& bone : controller->bones) {
        if (bone != "." && !bone.empty()) Runtime::get().createObject(bone, &rig);
    }
    Animator& animator = rig.addComponent<Animator>();
    animator.setController(controller, "fuzzed");
    // The values come from the input's bytes, so a run is the same for the same input.
    static const float kValues[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 1e30f, -1e30f, 3e38f, 0.1f, 7.0f};
    size_t at = 0;
    auto next = [&]() -> uint8_t { return size ? data[(at++ * 7919) % size] : 0; };
    for (int frame = 0; frame < 6; ++frame) {
        for (const AnimatorParameter& p : controller->parameters) {
            float v = kValues[next() % std::size(kValues)];
            switch (p.type) {
                case AnimatorParameterType::Float:
                    animator.setFloat(p.name, v);
                    break;
                case AnimatorParameterType::Int:
                    animator.setInteger(p.name, static_cast<int>(std::clamp(v, -1e6f, 1e6f)));
                    break;
                case AnimatorParameterType::Bool:
                    animator.setBool(p.name, next() & 1);
                    break;
                case AnimatorParameterType::Trigger:
                    if (next() & 1) animator.setTrigger(p.name);
                    break;
            }
        }
        if (!controller->states.empty() && next() % 4 == 0)
            animator.play(controller->states[next() % controller->states.size()].name);
        if (next() % 8 == 0) animator.setNormalizedTime(kValues[next() % std::size(kValues)]);
        Runtime::get().frame(frame == 0 ? 0.0f : 1.0f / 30.0f);
    }
    World::reset();
    return 1;
}
