#pragma once
// Every data file the game reads goes through here, and through SDL's file layer beneath it: on a
// desktop that is the file on disk; on a phone a relative path is also looked up among the files
// packed in the APK, which no std::ifstream can open. Writes (saved progress, caches) do not come
// here: they go to folders the program may write.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tobbin {

// The whole file in one read. On failure, nullopt and `error` (when given) says why, naming the
// file: "scenes/GamePlay.json: no such file (...)".
std::optional<std::string> readAsset(const std::filesystem::path& file, std::string* error = nullptr);
// A file larger than maxBytes is refused before anything is allocated for it.
bool readAssetBytes(const std::filesystem::path& file, std::vector<uint8_t>& out, std::string* error = nullptr,
                    uint64_t maxBytes = UINT64_MAX);

// Whether the file opens for reading through the same layer (a folder does not count). A file
// found is remembered until the next world reset.
bool assetExists(const std::filesystem::path& file);

}  // namespace tobbin
