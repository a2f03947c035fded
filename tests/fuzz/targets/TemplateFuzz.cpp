// Template files: the input is written as a template beside the shipped ones (the mutations know
// its own name, so it can instance itself) and instanced into an empty scene as the game's spawners
// do, then played for a few frames. The template cache is dropped after each input.

#include "fuzz/FuzzTarget.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "platform/store/Store.h"

namespace tobbin::fuzz {
namespace {

std::filesystem::path g_file;

void setUp() {
    silenceLog();
    g_file = mirrorAssets("templates") / "templates" / "Fuzzed.json";
    Store::resetShared(scratch() / "progress.db");
}

void tearDown() {
    World::resetProgram();
    Runtime::shutdown();
}

std::vector<std::string> words() {
    auto names = shippedNames("templates", ".json");
    names.push_back("Fuzzed");
    return names;
}

}  // namespace

const Target& target() {
    static const Target t{"template", true, words(), setUp, tearDown, nullptr};
    return t;
}

}  // namespace tobbin::fuzz

extern "C" int fuzzOne(const uint8_t* data, size_t size) {
    using namespace tobbin;
    Log::clear();
    fuzz::writeFile(fuzz::g_file, data, size);
    GameObject* made = Runtime::get().instantiate("Fuzzed", vec3(1.0f, 2.0f, 3.0f), quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (made) {
        for (int i = 0; i < 3; ++i)
            Runtime::get().frame(1.0f / 30.0f);
    }
    World::reset();
    SceneLoader::clearCache();
    return made ? 1 : 0;
}
