/*
 * Writes RGBA images as PNG and reads them back, with zlib doing the compression and the
 * checksums. Encoding filters each row, deflates all rows as one stream and wraps it in chunks;
 * decoding checks and walks the chunks, joins their image data, inflates it and undoes the
 * filters. Both directions share predict, so any change to it must suit both. Bad input or failed
 * compression is reported through the result: an empty vector, false or nullopt.
 */
#include "platform/render/Png.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/core/AssetFile.h"

namespace tobbin {
namespace {

// PNG stores its numbers with the most significant byte first, whatever the machine's own order.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t chunkCrc(const uint8_t* typeAndData, size_t size) {
    return static_cast<uint32_t>(crc32(0L, typeAndData, static_cast<uInt>(size)));
}

// The length counts the data alone, while the checksum covers the type and the data, hence the
// start mark taken after the length.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, chunkCrc(&out[start], out.size() - start));
}

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kBytesPerPixel = 4;

// Picks the neighbour closest to a + b - c. For a 10, b 20, c 12 the target is 18, the distances
// are 8, 2 and 6, and b wins. Ties go to a, then b; the format fixes that order, and another would
// garble images.
uint8_t paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The value a filter predicts for byte i of a row, from the byte to its left (a), above (b) and
// above-left (c). Filter 0 predicts nothing.
uint8_t predict(int filter, const uint8_t* row, const uint8_t* prior, size_t i) {
    // The left neighbour is the same channel of the previous pixel, four bytes back; neighbours
    // outside the image count as 0.
    int a = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
    int b = prior ? prior[i] : 0;
    int c = prior && i >= kBytesPerPixel ? prior[i - kBytesPerPixel] : 0;
    switch (filter) {
        case 1: return static_cast<uint8_t>(a);
        case 2: return static_cast<uint8_t>(b);
        case 3: return static_cast<uint8_t>((a + b) / 2);
        case 4: return paeth(a, b, c);
        default: return 0;
    }
}

}  // namespace

std::vector<uint8_t> encodePng(const RgbaImage& image) {
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(image.width));
    put32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    chunk(out, "IHDR", header);

    // Each row goes out with the filter whose residues are smallest (as signed bytes): large
    // flat areas of sky and road then deflate to almost nothing.
    size_t row = static_cast<size_t>(image.width) * kBytesPerPixel;
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * static_cast<size_t>(image.height));
    std::array<std::vector<uint8_t>, 5> trial;
    for (auto& t : trial)
        t.resize(row);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* cur = image.pixels.data() + static_cast<size_t>(y) * row;
        const uint8_t* prior = y > 0 ? cur - row : nullptr;
        int best = 0;
        uint64_t bestCost = UINT64_MAX;
        for (int f = 0; f < 5; ++f) {
            uint64_t cost = 0;
            for (size_t i = 0; i < row; ++i) {
                // The difference wraps at 256: a byte of 5 predicted as 10 is stored as 251 and
                // costs 5. Decoding adds 10 again and wraps back to 5.
                uint8_t v = static_cast<uint8_t>(cur[i] - predict(f, cur, prior, i));
                trial[f][i] = v;
                cost += v < 128 ? v : 256 - v;
            }
            // The strict comparison lets the lowest filter number win a tie.
            if (cost < bestCost) bestCost = cost, best = f;
        }
        raw.push_back(static_cast<uint8_t>(best));
        raw.insert(raw.end(), trial[best].begin(), trial[best].end());
    }
    // The buffer starts at zlib's worst case; compress2 then sets size to the bytes really
    // written, and the vector is cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
    z.resize(size);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

bool writePng(const std::filesystem::path& file, const RgbaImage& image) {
    auto bytes = encodePng(image);
    // Checked before the file is opened, so a failed encoding does not truncate an existing file.
    if (bytes.empty()) return false;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::optional<RgbaImage> readPng(const std::filesystem::path& file) {
    std::vector<uint8_t> d;
    if (!readAssetBytes(file, d)) return std::nullopt;
    return decodePng(d);
}

std::optional<RgbaImage> decodePng(const std::vector<uint8_t>& d) {
    if (d.size() < 8 || !std::equal(kSignature, kSignature + 8, d.begin())) return std::nullopt;
    RgbaImage img;
    std::vector<uint8_t> z;
    // Twelve bytes is the smallest chunk: length, type and checksum around no data.
    for (size_t p = 8; p + 12 <= d.size();) {
        uint32_t len = get32(&d[p]);
        // The length is compared alone first, so that a huge value cannot overflow the sum.
        if (len > d.size() || p + 12 + len > d.size()) return std::nullopt;
        std::string type(d.begin() + p + 4, d.begin() + p + 8);
        const uint8_t* body = &d[p + 8];
        if (chunkCrc(&d[p + 4], len + 4) != get32(body + len)) return std::nullopt;
        if (type == "IHDR") {
            if (len < 13) return std::nullopt;
            // A value too large for int turns negative here and is refused by the size check after
            // the loop.
            img.width = static_cast<int>(get32(body));
            img.height = static_cast<int>(get32(body + 4));
            if (body[8] != 8 || body[9] != 6 || body[12] != 0) return std::nullopt;
        } else if (type == "IDAT") {
            // The compressed stream may be split over several chunks at any byte, so it is joined
            // before inflating.
            z.insert(z.end(), body, body + len);
        }
        p += 12 + len;
    }
    // A bound on the size keeps a damaged header from asking for gigabytes.
    if (z.empty() || img.width <= 0 || img.height <= 0 || img.width > 16384 || img.height > 16384)
        return std::nullopt;
    size_t row = static_cast<size_t>(img.width) * kBytesPerPixel;
    uLongf rawSize = static_cast<uLongf>((row + 1) * static_cast<size_t>(img.height));
    std::vector<uint8_t> raw(rawSize);
    // rawSize goes in as the room and comes out as the bytes produced. Each row takes one filter
    // byte plus its pixels, and a stream that yields less than that is refused.
    if (uncompress(raw.data(), &rawSize, z.data(), static_cast<uLong>(z.size())) != Z_OK ||
        rawSize != raw.size()) {
        return std::nullopt;
    }
    img.pixels.resize(row * static_cast<size_t>(img.height));
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* src = raw.data() + static_cast<size_t>(y) * (row + 1);
        int filter = src[0];
        if (filter > 4) return std::nullopt;
        uint8_t* cur = img.pixels.data() + static_cast<size_t>(y) * row;
        const uint8_t* prior = y > 0 ? cur - row : nullptr;
        // Bytes must be restored left to right and rows top to bottom, because predict reads
        // neighbours that are already restored in cur and prior.
        for (size_t i = 0; i < row; ++i)
            cur[i] = static_cast<uint8_t>(src[1 + i] + predict(filter, cur, prior, i));
    }
    return img;
}

}  // namespace tobbin
