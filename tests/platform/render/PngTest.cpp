// Screenshots are written compressed and read back exactly, whichever row filter the writer
// picked for each row.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <functional>

#include "platform/render/Png.h"

namespace tobbin {
namespace {

RgbaImage picture(int w, int h, const std::function<uint32_t(int, int)>& rgba) {
    RgbaImage img;
    img.width = w, img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t c = rgba(x, y);
            uint8_t* p = &img.pixels[(static_cast<size_t>(y) * w + x) * 4];
            for (int k = 0; k < 4; ++k)
                p[k] = static_cast<uint8_t>(c >> (24 - 8 * k));
        }
    }
    return img;
}

// A cheap repeatable noise, so that no filter predicts it.
uint32_t noise(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

TEST(PngTest, EveryKindOfPictureReadsBackExactly) {
    struct Case {
        const char* what;
        RgbaImage image;
    };
    const Case cases[] = {
        {"one pixel", picture(1, 1, [](int, int) { return 0x11223344u; })},
        {"flat", picture(64, 20, [](int, int) { return 0x336699ffu; })},
        {"left to right gradient", picture(97, 31, [](int x, int) { return uint32_t(x * 2) << 24 | 0xffu; })},
        {"top to bottom gradient",
         picture(40, 300, [](int, int y) { return uint32_t(y % 256) << 16 | uint32_t(255 - y % 256) << 8 | 0xffu; })},
        {"diagonal bands", picture(123, 77, [](int x, int y) { return uint32_t((x + 3 * y) * 5) * 0x01010101u; })},
        {"noise", picture(150, 90, noise)},
    };
    auto file = std::filesystem::temp_directory_path() / ("tobbin-pngs-" + std::to_string(::getpid()) + ".png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writePng(file, c.image));
        auto back = readPng(file);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->width, c.image.width);
        EXPECT_EQ(back->height, c.image.height);
        EXPECT_TRUE(back->pixels == c.image.pixels);
    }
    std::filesystem::remove(file);
}

// A window-sized picture of sky, ground and a few boxes, like a screenshot of the game: it
// used to be written uncompressed at 3.7 MB.
TEST(PngTest, AScreenshotSizedPictureIsCompressed) {
    RgbaImage shot = picture(1280, 720, [](int x, int y) -> uint32_t {
        if (x > 300 && x < 420 && y > 380 && y < 520) return 0xc02020ffu;
        if (x > 700 && x < 760 && y > 300 && y < 560) return 0x2040d0ffu;
        if (y < 400) return uint32_t(90 + y / 8) << 24 | uint32_t(140 + y / 10) << 16 | 0xe0ffu;
        return uint32_t(80 + (x / 40 + y / 40) % 2 * 12) * 0x01010100u | 0xffu;
    });
    auto bytes = encodePng(shot);
    EXPECT_LT(bytes.size(), 200u * 1024u) << "the uncompressed picture is " << shot.pixels.size() << " bytes";
}

}  // namespace
}  // namespace tobbin
