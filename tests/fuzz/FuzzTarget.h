#pragma once
// What a fuzz target gives the driver: its entry point fuzzOne, shaped as libFuzzer's
// LLVMFuzzerTestOneInput so the same file builds under either, and a description used for the
// mutations and the seeds. Each target lives in targets/ and loads one kind of file in-process,
// putting the world back as it found it before it returns.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Log.h"

// Runs one input. 1 when the loader took it, 0 when it refused it (the driver keeps some taken
// inputs to mutate further); libFuzzer's shim always hands back 0.
extern "C" int fuzzOne(const uint8_t* data, size_t size);

namespace tobbin::fuzz {

struct Target {
    const char* name;
    bool json;                       // the JSON-aware mutations apply
    std::vector<std::string> words;  // names the data refers to, for the mutations
    void (*setUp)();                 // once, before the first input
    void (*tearDown)();              // once, after the last
    // Seeds made in code, next to the files given on the command line (the store has no shipped file).
    std::vector<std::vector<uint8_t>> (*extraSeeds)();
};
const Target& target();

// Shared by the targets.
// The game's log keeps its lines but echoes none: a fuzz run writes thousands of refusals.
void silenceLog();
// A folder of this process's own under /dev/shm (or the temp folder), removed at exit.
const std::filesystem::path& scratch();
void writeFile(const std::filesystem::path& file, const uint8_t* data, size_t size);
// A copy of the shipped assets folder under scratch() made of links, with `writable` (a folder name
// such as "scenes") a real folder of links to its files, so a target can add a file beside them.
// The copy becomes the game's assets root.
std::filesystem::path mirrorAssets(const std::string& writable);
// The shipped assets folder.
std::filesystem::path shippedAssets();
// Names of the files in a folder of the shipped assets, without their extension.
std::vector<std::string> shippedNames(const std::string& folder, const std::string& extension);

}  // namespace tobbin::fuzz
