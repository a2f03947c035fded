#pragma once
// PNG files for screenshots: 8-bit RGBA, each row filtered the way that suits it and deflated
// with zlib, so a 1280x720 shot of the city is a few hundred kilobytes rather than 3.7 MB. The
// reader takes back any 8-bit RGBA PNG without interlacing, which is what the writer makes and
// all the tests need.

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
// Reads an 8-bit RGBA PNG without interlacing; nullopt for anything else or a damaged file.
std::optional<RgbaImage> readPng(const std::filesystem::path& file);
// The same from the bytes of a file already read.
std::optional<RgbaImage> decodePng(const std::vector<uint8_t>& data);

}  // namespace tobbin
