// Scene files: the input is written as a scene of its own beside the shipped ones (so it can use
// every shipped template, controller and clip), loaded as the game loads a scene, and played for
// a few frames; then the world is reset for the next input.

#include "fuzz/FuzzTarget.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/store/Store.h"

namespace tobbin::fuzz {
namespace {

std::filesystem::path g_file;

void setUp() {
    silenceLog();
    g_file = mirrorAssets("scenes") / "scenes" / "Fuzzed.json";
    Store::resetShared(scratch() / "progress.db");
}

void tearDown() {
    World::resetProgram();
    Runtime::shutdown();
}

}  // namespace

const Target& target() {
    static const Target t{"scene", true, shippedNames("templates", ".json"), setUp, tearDown, nullptr};
    return t;
}

}  // namespace tobbin::fuzz

extern "C" int fuzzOne(const uint8_t* data, size_t size) {
    using namespace tobbin;
    Log::clear();
    fuzz::writeFile(fuzz::g_file, data, size);
    bool loaded = Runtime::get().loadScene("Fuzzed");
    if (loaded) {
        for (int i = 0; i < 3; ++i)
            Runtime::get().frame(1.0f / 30.0f);
    }
    World::reset();
    return loaded ? 1 : 0;
}
