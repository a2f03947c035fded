/*
 * Finds the data folder and builds paths beneath it. root decides afresh on each call and takes
 * the first that applies: the folder given to setRoot, the TOBBIN_ASSETS variable, then the
 * platform's default. The path builders and buildOrder all start from root, so a change of folder
 * shows on their next call, while paths already handed out keep the old one. A folder beside the
 * program is found only after setProgramPath has run.
 */
#include "platform/core/Assets.h"

#include <cstdlib>

#include "platform/core/AssetFile.h"
#include "platform/core/DataNode.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tobbin {
namespace {

struct AssetState {
    std::optional<std::filesystem::path> override;
    std::filesystem::path programDir;
};

AssetState& state() {
    static AssetState s;
    return s;
}

// The folder the program found is kept; a test's override goes.
[[maybe_unused]] const bool kEnrolled =
    World::enroll("assets", World::Scope::Program, -3, [] { state().override.reset(); });

}  // namespace

void Assets::setProgramPath(const std::filesystem::path& argv0) {
    std::error_code ec;
    // On Linux this link names the running program whatever the working directory is. Where it
    // cannot be resolved, argv0 is taken relative to the current directory.
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    state().programDir = exe.parent_path();
}

std::filesystem::path Assets::root() {
    auto& s = state();
    if (s.override) return *s.override;
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("TOBBIN_ASSETS"); env && *env) return env;
#if defined(__ANDROID__)
    // On a phone the data files are packed in the APK under relative names, which SDL's file
    // layer (AssetFile.h) looks up there.
    return {};
#endif
    if (!s.programDir.empty()) {
        auto beside = s.programDir / "assets";
        if (std::filesystem::is_directory(beside)) return beside;
    }
#ifdef TOBBIN_DEFAULT_ASSETS
    return TOBBIN_DEFAULT_ASSETS;
#else
    return "assets";
#endif
}

void Assets::setRoot(std::optional<std::filesystem::path> root) {
    state().override = std::move(root);
}

bool Assets::isSafeName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.size() > 200) return false;
    for (char c : name) {
        // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative
        // there, fall below 0x20 and be refused.
        if (c == '/' || c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

std::filesystem::path Assets::scenePath(std::string_view sceneName) {
    return root() / "scenes" / (std::string(sceneName) + ".json");
}

std::filesystem::path Assets::templatePath(std::string_view templateName) {
    return root() / "templates" / (std::string(templateName) + ".json");
}

std::optional<std::filesystem::path> Assets::file(std::string_view relative) {
    std::filesystem::path rel(relative);
    if (relative.empty() || rel.is_absolute()) return std::nullopt;
    for (auto& part : rel) {
        // Whole path parts are compared, so "a..b" passes, while "x/../y" is refused even though
        // it would stay inside.
        if (part == "..") return std::nullopt;
    }
    return root() / rel;
}

// A missing file gives an empty list without a message; an unreadable one gives an empty list and
// a logged error. One bad entry discards the whole list, so a caller does not get shifted indices.
std::vector<std::string> Assets::buildOrder() {
    auto path = root() / "scenes" / "build.json";
    if (!assetExists(path)) return {};
    try {
        DataDocument doc = DataDocument::read(path.string());
        DataNode scenes = doc.root()["scenes"];
        if (!scenes.isList()) throw SceneError("expected a \"scenes\" list");
        std::vector<std::string> out;
        for (size_t i = 0; i < scenes.size(); ++i)
            out.push_back(scenes[i].asString());
        return out;
    } catch (const std::exception& e) {
        Log::error(str(path.string(), ": the build order cannot be read: ", e.what()));
        return {};
    }
}

}  // namespace tobbin
