#include "platform/render/Png.h"

#include <array>
#include <fstream>

namespace tobbin {
namespace {

const std::array<uint32_t, 256>& crcTable() {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0xffffffffu) {
    for (size_t i = 0; i < size; ++i)
        crc = crcTable()[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(&out[start], out.size() - start) ^ 0xffffffffu);
}

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

}  // namespace

std::vector<uint8_t> encodePng(const RgbaImage& image) {
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(image.width));
    put32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    chunk(out, "IHDR", header);

    // Scan lines with filter byte 0, wrapped in zlib framing with stored deflate blocks.
    size_t row = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), image.pixels.begin() + y * row, image.pixels.begin() + (y + 1) * row);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw)
        a = (a + v) % 65521, b = (b + a) % 65521;
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n & 0xff));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n & 0xff));
        z.push_back(static_cast<uint8_t>((~n >> 8) & 0xff));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    put32(z, (b << 16) | a);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

bool writePng(const std::filesystem::path& file, const RgbaImage& image) {
    auto bytes = encodePng(image);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::optional<RgbaImage> readStoredPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> d(std::istreambuf_iterator<char>(in), {});
    if (d.size() < 8 || !std::equal(kSignature, kSignature + 8, d.begin())) return std::nullopt;
    RgbaImage img;
    std::vector<uint8_t> z;
    for (size_t p = 8; p + 12 <= d.size();) {
        uint32_t len = get32(&d[p]);
        if (p + 12 + len > d.size()) return std::nullopt;
        std::string type(d.begin() + p + 4, d.begin() + p + 8);
        const uint8_t* body = &d[p + 8];
        if (crc32(&d[p + 4], len + 4) ^ 0xffffffffu ^ get32(body + len)) return std::nullopt;
        if (type == "IHDR") {
            img.width = static_cast<int>(get32(body));
            img.height = static_cast<int>(get32(body + 4));
            if (body[8] != 8 || body[9] != 6 || body[12] != 0) return std::nullopt;
        } else if (type == "IDAT") {
            z.insert(z.end(), body, body + len);
        }
        p += 12 + len;
    }
    if (z.size() < 6 || img.width <= 0 || img.height <= 0) return std::nullopt;
    std::vector<uint8_t> raw;
    size_t pos = 2;
    for (bool last = false; !last;) {
        if (pos + 5 > z.size() || (z[pos] & 0x06) != 0) return std::nullopt;  // stored blocks only
        last = z[pos] & 1;
        size_t n = z[pos + 1] | (z[pos + 2] << 8);
        pos += 5;
        if (pos + n > z.size()) return std::nullopt;
        raw.insert(raw.end(), z.begin() + pos, z.begin() + pos + n);
        pos += n;
    }
    size_t row = static_cast<size_t>(img.width) * 4;
    if (raw.size() != (row + 1) * img.height) return std::nullopt;
    img.pixels.reserve(row * img.height);
    for (int y = 0; y < img.height; ++y) {
        if (raw[y * (row + 1)] != 0) return std::nullopt;
        img.pixels.insert(img.pixels.end(), raw.begin() + y * (row + 1) + 1,
                          raw.begin() + (y + 1) * (row + 1));
    }
    return img;
}

}  // namespace tobbin
