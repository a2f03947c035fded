// Runs the real program in a window (under Xvfb when there is no display), renders a test scene
// and checks the picture: every object and the UI button must be drawn where the camera and
// the layout say, in its own colour, and the box's shadow must darken the ground.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/Assets.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Png.h"
#include "platform/services/Platform.h"
#include "platform/ui/RectTransform.h"
#include "support/WindowRun.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

using testing::canOpenAWindow;
using testing::haveDisplay;
using testing::readAll;

struct Rgb {
    float r, g, b;
    float luminance() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

// The mean colour of a 5x5 patch around a screen point (y up from the bottom).
Rgb sample(const RgbaImage& img, vec2 screen) {
    int cx = static_cast<int>(screen.x), cy = img.height - 1 - static_cast<int>(screen.y);
    Rgb sum{0, 0, 0};
    int n = 0;
    for (int y = cy - 2; y <= cy + 2; ++y) {
        for (int x = cx - 2; x <= cx + 2; ++x) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            const uint8_t* p = img.at(x, y);
            sum.r += p[0], sum.g += p[1], sum.b += p[2];
            ++n;
        }
    }
    return n ? Rgb{sum.r / n, sum.g / n, sum.b / n} : Rgb{0, 0, 0};
}

std::string show(const Rgb& c) {
    return str("(", c.r, ", ", c.g, ", ", c.b, ")");
}

class WindowSmokeTest : public ::testing::Test {
protected:
    void TearDown() override {
        Runtime::get().reset();
        Assets::setRoot(std::nullopt);
    }
};

// Runs the program on a test scene and returns the picture of its last frame.
// `quality`, when given, is what the window must say it chose.
std::optional<RgbaImage> screenshot(const char* env, const char* scene, int frames,
                                    const char* quality = nullptr) {
    fs::path data = fs::path(TOBBIN_TEST_DATA) / "render";
    fs::path out = fs::temp_directory_path() / ("tobbin-smoke-" + std::to_string(::getpid()));
    fs::create_directories(out);
    fs::path png = out / "smoke.png", log = out / "run.log";
    // In the sanitizer build, the GL driver and D-Bus (loaded by SDL's video) keep a few blocks
    // to the end of the process; the leak check would blame the game for them.
    std::string command =
        str(env, "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" TOBBIN_ASSETS='",
            data.string(), "' ", haveDisplay() ? "" : "xvfb-run -a ", "'", TOBBIN_BINARY, "' --scene ", scene,
            " --screenshot '", png.string(), "' --frames ", frames, " > '", log.string(), "' 2>&1");
    int rc = std::system(command.c_str());
    const std::string output = readAll(log);
    EXPECT_EQ(rc, 0) << command << "\n" << output;
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_NE(output.find("render quality: "), std::string::npos)
        << "the window says which quality it chose\n"
        << output;
    if (quality) {
        EXPECT_NE(output.find(str("render quality: ", quality)), std::string::npos) << output;
    }
    auto img = readPng(png);
    // Written compressed: the uncompressed picture of this size is 3.7 MB.
    if (fs::exists(png)) {
        EXPECT_LT(fs::file_size(png), 1024u * 1024u) << png;
    }
    fs::remove_all(out);
    EXPECT_TRUE(img.has_value()) << "no readable PNG from " << command << "\n" << output;
    if (img) {
        EXPECT_EQ(img->width, 1280);
        EXPECT_EQ(img->height, 720);
        if (img->width != 1280 || img->height != 720) return std::nullopt;
    }
    return img;
}

// Loads the same scene headless at the same size, to know where things should be.
Camera* layOut(const char* scene) {
    Runtime::get().reset();
    Input::reset();
    Assets::setRoot(fs::path(TOBBIN_TEST_DATA) / "render");
    Platform::setScreenSize(1280, 720);
    if (!Runtime::get().loadScene(scene)) return nullptr;
    Runtime::get().frame(1.0f / 60.0f);
    return Camera::main();
}

void checkPicture(const char* env, const char* quality) {
    auto img = screenshot(env, "RenderSmoke", 20, quality);
    if (!img) return;

    Camera* cam = layOut("RenderSmoke");
    ASSERT_NE(cam, nullptr);
    auto at = [&](vec3 world) { return vec2(cam->worldToScreenPoint(world)); };
    auto object = [&](const char* path) {
        return Runtime::get().scene().findByPath(path)->transform().position();
    };

    struct Expect {
        const char* what;
        vec2 screen;
        bool (*ok)(const Rgb&);
    };
    const Expect expects[] = {
        {"red box", at(object("RedBox")),
         [](const Rgb& c) { return c.r > 120 && c.r > c.g * 2 && c.r > c.b * 2; }},
        {"green sphere", at(object("GreenSphere")),
         [](const Rgb& c) { return c.g > 90 && c.g > c.r * 1.5f && c.g > c.b * 1.5f; }},
        {"blue cylinder", at(object("BlueCylinder")),
         [](const Rgb& c) { return c.b > 120 && c.b > c.r * 2 && c.b > c.g * 1.4f; }},
        {"yellow line strip", at({0, 3.4f, 3}),
         [](const Rgb& c) { return c.r > 180 && c.g > 140 && c.b < 110; }},
        {"sky", {1180, 520}, [](const Rgb& c) { return c.b > c.r && c.b > 150; }},
    };
    for (const Expect& e : expects) {
        Rgb c = sample(*img, e.screen);
        EXPECT_TRUE(e.ok(c)) << e.what << " at (" << e.screen.x << ", " << e.screen.y << ") is " << show(c);
    }

    // The box's shadow: where the sun's ray through the top of the box meets the ground.
    Light* sun = Light::sun();
    ASSERT_NE(sun, nullptr);
    vec3 dir = sun->transform().forward();
    vec3 top = object("RedBox") + vec3(0, 0.75f, 0);
    vec3 shadowPoint = top + dir * (-top.y / dir.y);
    Rgb shadow = sample(*img, at(shadowPoint));
    Rgb lit = sample(*img, at({-3.5f, 0, -2.0f}));
    EXPECT_LT(shadow.luminance(), lit.luminance() * 0.75f)
        << "shadow " << show(shadow) << ", lit ground " << show(lit);

    // The UI button: left of its label, inside its rounded rectangle, in its own blue.
    auto corners = Runtime::get()
                       .scene()
                       .findByPath("Canvas/PlayButton")
                       ->getComponent<RectTransform>()
                       ->getWorldCorners();
    vec2 inside = glm::mix(vec2(corners[0]), vec2(corners[2]), vec2(0.1f, 0.5f));
    Rgb button = sample(*img, inside);
    EXPECT_NEAR(button.r, 0.10f * 255, 20) << show(button);
    EXPECT_NEAR(button.g, 0.55f * 255, 20) << show(button);
    EXPECT_NEAR(button.b, 0.95f * 255, 20) << show(button);
    // Its label is drawn over it in white.
    Rgb label = sample(*img, glm::mix(vec2(corners[0]), vec2(corners[2]), vec2(0.5f, 0.5f)));
    EXPECT_GT(label.luminance(), button.luminance()) << "label " << show(label);
    Runtime::get().reset();
}

void checkCameraCanvas(const char* env);
void checkMinimap(const char* env);

TEST_F(WindowSmokeTest, TheSceneAndItsButtonAreDrawnWhereTheyBelong) {
    if (!canOpenAWindow()) {
        GTEST_SKIP()
            << "neither a display (DISPLAY is unset) nor xvfb-run is available, so no window can be opened";
    }
    // Desktop GL 3.3, and the phones' GLES 3.0 dialect of the same shaders; both with what the
    // machine chose, and with multisampling and the large shadow map asked for.
    const char* forced = "TOBBIN_MSAA=4 TOBBIN_SHADOWS=high ";
    struct Run {
        std::string env;
        const char* quality;
    };
    for (const Run& run :
         {Run{"", nullptr}, Run{"TOBBIN_GLES=1 ", nullptr}, Run{forced, "4x multisampling, shadow map 2048"},
          Run{str(forced, "TOBBIN_GLES=1 "), "4x multisampling, shadow map 2048"}}) {
        SCOPED_TRACE(run.env.empty() ? "GL 3.3 core context" : run.env);
        checkPicture(run.env.c_str(), run.quality);
    }
}

// A camera-mode canvas lies at its plane distance: a nearer object covers it, a farther one is
// hidden behind it, and an overlay canvas draws over all of them.
TEST_F(WindowSmokeTest, ACameraCanvasSitsBetweenNearAndFarObjects) {
    if (!canOpenAWindow()) {
        GTEST_SKIP()
            << "neither a display (DISPLAY is unset) nor xvfb-run is available, so no window can be opened";
    }
    for (const char* env : {"", "TOBBIN_GLES=1 "}) {
        SCOPED_TRACE(*env ? env : "GL 3.3 core context");
        checkCameraCanvas(env);
    }
}

void checkCameraCanvas(const char* env) {
    auto img = screenshot(env, "CameraCanvas", 3);
    ASSERT_TRUE(img.has_value());
    Camera* cam = layOut("CameraCanvas");
    ASSERT_NE(cam, nullptr);
    auto at = [&](const char* name) {
        return vec2(cam->worldToScreenPoint(Runtime::get().scene().find(name)->transform().position()));
    };
    Rgb nearer = sample(*img, at("Near")), farther = sample(*img, at("Far")),
        badge = sample(*img, {100, 100});
    EXPECT_GT(nearer.g, 180) << "the near sphere " << show(nearer);
    EXPECT_NEAR(farther.b, 0.8f * 255, 20) << "the backdrop over the far box " << show(farther);
    EXPECT_LT(farther.r, 100) << show(farther);
    EXPECT_GT(badge.luminance(), 240) << "the overlay badge " << show(badge);
}

// A second camera draws into its own corner of the screen (the minimap's way): what it sees
// lands where its rectangle and worldToScreenPoint say, its clear stays inside the rectangle,
// and the main camera's picture is untouched around it.
TEST_F(WindowSmokeTest, ASecondCameraDrawsInItsViewportRectangle) {
    if (!canOpenAWindow()) {
        GTEST_SKIP()
            << "neither a display (DISPLAY is unset) nor xvfb-run is available, so no window can be opened";
    }
    for (const char* env : {"", "TOBBIN_GLES=1 "}) {
        SCOPED_TRACE(*env ? env : "GL 3.3 core context");
        checkMinimap(env);
    }
}

void checkMinimap(const char* env) {
    auto img = screenshot(env, "Minimap", 3);
    ASSERT_TRUE(img.has_value());
    Runtime::get().reset();
    Input::reset();
    Assets::setRoot(fs::path(TOBBIN_TEST_DATA) / "render");
    Platform::setScreenSize(1280, 720);
    ASSERT_TRUE(Runtime::get().loadScene("Minimap"));
    Runtime::get().frame(1.0f / 60.0f);
    Camera* map = Runtime::get().scene().find("Minimap")->getComponent<Camera>();
    ASSERT_NE(map, nullptr);
    vec3 target = Runtime::get().scene().find("Target")->transform().position();
    vec2 fromAbove = vec2(map->worldToScreenPoint(target));
    EXPECT_NEAR(fromAbove.x, 1120, 1);
    EXPECT_NEAR(fromAbove.y, 612, 1);

    auto red = [](const Rgb& c) { return c.r > 180 && c.g < 60 && c.b < 60; };
    Rgb mapTarget = sample(*img, fromAbove), mapCorner = sample(*img, {970, 512}),
        beside = sample(*img, {940, 612}), mainTarget = sample(*img, {640, 360});
    EXPECT_TRUE(red(mapTarget)) << "the target seen from above " << show(mapTarget);
    EXPECT_LT(mapCorner.luminance(), 20) << "the minimap's own black background " << show(mapCorner);
    EXPECT_TRUE(mapCorner.b < 20 && beside.b > 150) << "sky beside the minimap " << show(beside);
    EXPECT_TRUE(red(mainTarget)) << "the target seen by the main camera " << show(mainTarget);
    Runtime::get().reset();
}

// The level's HUD on three phone shapes, each with the margins such a phone hides: the picture
// is the size asked for, and the FIRE and pause buttons are drawn where the layout puts them,
// inside the safe area. TOBBIN_SHOTS=FOLDER keeps the pictures there for a person to look at.
TEST_F(WindowSmokeTest, TheHudIsDrawnClearOfTheSafeAreaOnEachScreenShape) {
    if (!canOpenAWindow()) {
        GTEST_SKIP()
            << "neither a display (DISPLAY is unset) nor xvfb-run is available, so no window can be opened";
    }
    struct Shape {
        int w, h;
        float left, top, right, bottom;
    };
    const char* keep = std::getenv("TOBBIN_SHOTS");
    fs::path out = keep && *keep ? fs::path(keep)
                                 : fs::temp_directory_path() / ("tobbin-hud-" + std::to_string(::getpid()));
    fs::create_directories(out);
    fs::path data = fs::temp_directory_path() / ("tobbin-hud-data-" + std::to_string(::getpid()));
    fs::create_directories(data);
    for (const Shape& s : {Shape{1280, 720, 48, 0, 48, 24}, Shape{2400, 1080, 132, 0, 132, 63},
                           Shape{1600, 720, 90, 0, 40, 30}}) {
        std::string name = str("hud-", s.w, "x", s.h);
        SCOPED_TRACE(name);
        fs::path png = out / (name + ".png"), script = out / (name + ".txt"), log = out / (name + ".log");
        std::ofstream(script) << "set LevelSelectionManager.selectedLevelNumber 2\nload GamePlay\nstep 2\n"
                                 "call UIManager.landingInstuctionOk\nstep 30\nscreenshot "
                              << png.string() << "\nquit\n";
        const char* display = std::getenv("DISPLAY");
        std::string command =
            str("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" TOBBIN_DATA_DIR='",
                data.string(), "' TOBBIN_SAFE_AREA=", s.left, ",", s.top, ",", s.right, ",", s.bottom, " ",
                display && *display
                    ? ""
                    : str("xvfb-run -a -n ", 200 + ::getpid() % 700, " -s '-screen 0 2560x1440x24' "),
                "'", TOBBIN_BINARY, "' --console --scene LevelSelection --size ", s.w, "x", s.h, " < '",
                script.string(), "' > '", log.string(), "' 2>&1");
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream logIn(log);
        std::string output((std::istreambuf_iterator<char>(logIn)), {});
        EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
        auto img = readPng(png);
        ASSERT_TRUE(img.has_value()) << command << "\n" << output;
        ASSERT_EQ(img->width, s.w);
        ASSERT_EQ(img->height, s.h);
        // One canvas unit in pixels, and the safe area's corners; y up from the bottom.
        const float k = std::sqrt(static_cast<float>(s.w) / 1280.0f * static_cast<float>(s.h) / 720.0f);
        const vec2 safeLowRight(s.w - s.right, s.bottom), safeTopLeft(s.left, s.h - s.top);
        // FIRE: centred 140 units in from the safe area's bottom-right corner, in its red (looked
        // at above its label).
        Rgb fire = sample(*img, safeLowRight + vec2(-140, 140 + 45) * k);
        EXPECT_TRUE(fire.r > 150 && fire.r > fire.g * 2 && fire.r > fire.b * 2) << "FIRE " << show(fire);
        // The pause button: 24 units in from the safe area's top-left corner, 84 units square, dark
        // (looked at beside its label).
        Rgb pause = sample(*img, safeTopLeft + vec2(24 + 12, -24 - 42) * k);
        EXPECT_LT(pause.luminance(), 70) << "pause button " << show(pause);
        if (!(keep && *keep)) fs::remove(png);
        fs::remove(script);
        fs::remove(log);
    }
    if (!(keep && *keep)) fs::remove_all(out);
    fs::remove_all(data);
}

}  // namespace
}  // namespace tobbin
