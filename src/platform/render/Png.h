#pragma once
// PNG files for screenshots: written with stored (uncompressed) deflate blocks, which needs no
// compression library; read back only in that same form, which is all the tests need.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tobbin {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA, top row first

    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

std::vector<uint8_t> encodePng(const RgbaImage& image);
bool writePng(const std::filesystem::path& file, const RgbaImage& image);
// Reads a PNG written by encodePng (8-bit RGBA, stored blocks); nullopt for anything else.
std::optional<RgbaImage> readStoredPng(const std::filesystem::path& file);

}  // namespace tobbin
