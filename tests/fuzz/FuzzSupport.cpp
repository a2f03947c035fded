/*
 * Gives fuzz targets a quiet log, a private folder and a view of the shipped assets they can add
 * files to. scratch owns the folder for the life of the process. mirrorAssets builds its links
 * inside it, so they vanish with it at exit.
 */
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "fuzz/FuzzTarget.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace tobbin::fuzz {
namespace fs = std::filesystem;

void silenceLog() {
    // One past the highest level: nothing reaches it, so nothing is echoed.
    Log::setEchoLevel(static_cast<LogLevel>(static_cast<int>(LogLevel::Error) + 1));
}

const fs::path& scratch() {
    struct Folder {
        fs::path path;
        Folder() {
            std::error_code ec;
            fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
            path = base / ("tobbin-fuzz-" + std::string(target().name) + "-" + std::to_string(::getpid()));
            // Clears what a dead process with the same id may have left, since create_symlink in
            // mirrorAssets throws on a name already taken.
            fs::remove_all(path, ec);
            fs::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

void writeFile(const fs::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

fs::path shippedAssets() {
    return fs::path(TOBBIN_SOURCE_ASSETS);
}

fs::path mirrorAssets(const std::string& writable) {
    fs::path root = scratch() / "assets";
    fs::create_directories(root);
    for (const auto& entry : fs::directory_iterator(shippedAssets())) {
        fs::path name = entry.path().filename();
        if (name == writable) {
            fs::create_directories(root / name);
            // Links, not copies: a target must add files under new names, because writing to a
            // linked name would change the shipped file.
            for (const auto& file : fs::directory_iterator(entry.path()))
                fs::create_symlink(file.path(), root / name / file.path().filename());
        } else {
            fs::create_symlink(entry.path(), root / name);
        }
    }
    Assets::setRoot(root);
    return root;
}

std::vector<std::string> shippedNames(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(shippedAssets() / folder)) {
        // The extension is compared with its dot, as in ".json".
        if (file.path().extension() == extension) names.push_back(file.path().stem().string());
    }
    // Directory order is unspecified; sorting makes the list the same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tobbin::fuzz
