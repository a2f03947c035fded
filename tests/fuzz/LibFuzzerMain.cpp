// The same targets under clang's libFuzzer (coverage-guided), for long runs: libFuzzer's own
// mutations, and half the time ours, which know JSON. The store's and the navigation cache's seeds
// made in code are written into the first corpus folder on the command line.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "fuzz/Mutator.h"

using namespace tobbin::fuzz;

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {
Mutator* g_mutator = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const Target& t = target();
    if (t.setUp) t.setUp();
    std::vector<Bytes> seeds;
    if (t.extraSeeds) seeds = t.extraSeeds();
    for (int i = 1; i < *argc; ++i) {
        std::filesystem::path p = (*argv)[i];
        if ((*argv)[i][0] == '-' || !std::filesystem::is_directory(p)) continue;
        for (size_t k = 0; k < seeds.size(); ++k) {
            std::ofstream(p / (std::string(t.name) + "-made-" + std::to_string(k)), std::ios::binary)
                .write(reinterpret_cast<const char*>(seeds[k].data()), static_cast<std::streamsize>(seeds[k].size()));
        }
        // The corpus feeds our mutations' splices and their pools of names and values.
        for (const auto& e : std::filesystem::directory_iterator(p)) {
            if (!e.is_regular_file() || e.file_size() > (8u << 20)) continue;
            std::ifstream in(e.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        break;
    }
    static Mutator mutator(seeds, t.json, 8u << 20, t.words);
    g_mutator = &mutator;
    // No tear-down at exit: libFuzzer leaves through exit(), after caches made during the run are
    // gone, and every input already ends with the world reset.
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzOne(data, size);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    Rng rng(seed);
    if (!target().json || rng.chance(50)) return LLVMFuzzerMutate(data, size, maxSize);
    Bytes in(data, data + size);
    Bytes out = g_mutator->mutate(in, rng);
    if (out.size() > maxSize) out.resize(maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}
