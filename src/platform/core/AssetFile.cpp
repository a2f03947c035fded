#include "platform/core/AssetFile.h"

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_rwops.h>

#include <memory>
#include <mutex>
#include <set>

#include "platform/core/World.h"

namespace tobbin {
namespace {

struct Closer {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using File = std::unique_ptr<SDL_RWops, Closer>;

// SDL's file layer needs no SDL_Init: a headless program reads through it as the window does.
File open(const std::filesystem::path& file) {
    return File(SDL_RWFromFile(file.string().c_str(), "rb"));
}

// The files found once: loaders ask again for every reference to the same sound or controller
// (a few thousand times in a load of the game scene), and opening a file is several times the
// cost of the file-system query it replaced. Only a file found is remembered, so that one written
// later is seen; a new world forgets them all, so that a test that removes one is believed.
struct Found {
    std::mutex lock;
    std::set<std::string, std::less<>> files;
};

Found& found() {
    static Found f;
    return f;
}

[[maybe_unused]] const bool kEnrolled = World::enroll("asset files", World::Scope::World, -3, [] {
    std::lock_guard guard(found().lock);
    found().files.clear();
});

template <class Buffer>
bool readWhole(const std::filesystem::path& file, Buffer& out, std::string* error, uint64_t maxBytes) {
    auto fail = [&](const std::string& what, bool withReason = true) {
        if (error) {
            const char* reason = withReason ? SDL_GetError() : "";
            *error = file.string() + ": " + what + (reason && *reason ? std::string(" (") + reason + ")" : "");
        }
        out.clear();
        return false;
    };
    auto tooLarge = [&](uint64_t size) {
        return fail(std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                        " such a file may take",
                    false);
    };
    SDL_ClearError();
    File rw = open(file);
    if (!rw) return fail("no such file, or it cannot be opened", false);
    const Sint64 size = SDL_RWsize(rw.get());
    out.clear();
    if (size == 0) return true;
    // The first byte alone: on a desktop a folder opens as a stream of endless size and no bytes,
    // and that must not be taken at its word.
    char first = 0;
    if (SDL_RWread(rw.get(), &first, 1, 1) != 1) return fail("the file cannot be read (a folder?)");
    if (size > 0) {
        // The size is known (a file on disk, an asset in the APK): the rest in one read.
        if (static_cast<uint64_t>(size) > maxBytes) return tooLarge(static_cast<uint64_t>(size));
        out.resize(static_cast<size_t>(size));
        out[0] = static_cast<typename Buffer::value_type>(first);
        const size_t rest = out.size() - 1;
        if (rest && SDL_RWread(rw.get(), out.data() + 1, 1, rest) != rest) return fail("the file cannot be read");
        return true;
    }
    // A stream whose size SDL cannot tell: read it in blocks until it ends.
    out.push_back(static_cast<typename Buffer::value_type>(first));
    constexpr size_t kBlock = 1 << 16;
    for (;;) {
        const size_t at = out.size();
        out.resize(at + kBlock);
        const size_t got = SDL_RWread(rw.get(), out.data() + at, 1, kBlock);
        out.resize(at + got);
        if (got == 0) break;
        if (out.size() > maxBytes) return tooLarge(out.size());
    }
    return true;
}

}  // namespace

std::optional<std::string> readAsset(const std::filesystem::path& file, std::string* error) {
    std::string text;
    if (!readWhole(file, text, error, UINT64_MAX)) return std::nullopt;
    return text;
}

bool readAssetBytes(const std::filesystem::path& file, std::vector<uint8_t>& out, std::string* error,
                    uint64_t maxBytes) {
    return readWhole(file, out, error, maxBytes);
}

bool assetExists(const std::filesystem::path& file) {
    const std::string name = file.string();
    Found& f = found();
    {
        std::lock_guard guard(f.lock);
        if (f.files.contains(name)) return true;
    }
    File rw = open(file);
    if (!rw) return false;
    // On a desktop a folder opens as a stream too, but nothing can be read from it.
    char first = 0;
    if (SDL_RWsize(rw.get()) != 0 && SDL_RWread(rw.get(), &first, 1, 1) != 1) return false;
    std::lock_guard guard(f.lock);
    f.files.insert(name);
    return true;
}

}  // namespace tobbin
