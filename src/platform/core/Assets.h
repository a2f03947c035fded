#pragma once
// Where the game's data lives: assets/ beside the program, or the folder named by
// TOBBIN_ASSETS (mods and tests use a folder of the same shape).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tobbin {

class Assets {
public:
    static std::filesystem::path root();
    static void setRoot(std::optional<std::filesystem::path> root);  // nullopt: back to the default
    static std::filesystem::path scenePath(std::string_view sceneName);
    static std::filesystem::path templatePath(std::string_view templateName);
    // The file in the assets folder, refusing names that would leave it ("../x", absolute paths).
    static std::optional<std::filesystem::path> file(std::string_view relative);
    // Scene names in build order, from scenes/build.json; index 0 is the first scene of the game.
    static std::vector<std::string> buildOrder();
    // A name usable as a file name inside the assets folder: no separators, no "..".
    static bool isSafeName(std::string_view name);
    static void setProgramPath(const std::filesystem::path& argv0);
};

}  // namespace tobbin
