// The renderer's costs: building the draw lists headless (culling and sorting 2,000 mesh
// renderers, and the triangles of 200 UI elements), and the frame time of the same scene in a
// real window under Xvfb. Each figure comes with a baseline measured in the same run: the bare
// bounds pass for culling, and an empty window for the frame time.

#include <benchmark/benchmark.h>

#include "BenchRatios.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Renderer.h"
#include "platform/services/Platform.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

// A city block of 2,000 boxes in a 50 x 40 grid in front of the camera, a sun, and a HUD of
// 150 panels and 50 texts.
std::string benchScene(bool withContent) {
    std::ostringstream s;
    s << R"({"objects": [
      {"name": "Camera", "tag": "MainCamera", "position": [0, 18, -30], "rotation": [25, 0, 0],
       "components": [{"type": "Camera", "farClipPlane": 400}]},
      {"name": "Sun", "rotation": [45, 30, 0], "components": [{"type": "Light", "lightType": "Directional"}]})";
    if (withContent) {
        for (int i = 0; i < 2000; ++i) {
            int x = i % 50, z = i / 50;
            s << ",\n{\"name\": \"Box" << i << "\", \"position\": [" << (x - 25) * 3 << ", 1, " << z * 3
              << "], \"components\": [{\"type\": \"MeshFilter\", \"mesh\": \"" << (i % 3 ? "Cube" : "Sphere")
              << "\"}, {\"type\": \"MeshRenderer\", \"material\": {\"color\": [" << (x % 5) * 0.2 << ", 0.5, "
              << (z % 4) * 0.25 << ", 1]}}]}";
        }
        s << ",\n{\"name\": \"Canvas\", \"components\": [{\"type\": \"Canvas\"}], \"children\": [";
        for (int i = 0; i < 200; ++i) {
            float x = static_cast<float>(i % 20) * 60.0f - 570.0f,
                  y = static_cast<float>(i / 20) * 60.0f - 270.0f;
            if (i) s << ",";
            s << "{\"name\": \"E" << i
              << "\", \"components\": [{\"type\": \"RectTransform\", \"anchoredPosition\": [" << x << ", "
              << y << "], \"sizeDelta\": [56, 40]},";
            if (i % 4 == 3) {
                s << "{\"type\": \"Text\", \"text\": \"Item " << i
                  << "\", \"fontSize\": 16, \"alignment\": \"MiddleCenter\"}]}";
            } else {
                s << "{\"type\": \"Image\", \"sprite\": \"RoundedRect\", \"color\": [0.1, 0.2, 0.3, 0.6]}]}";
            }
        }
        s << "]}";
    }
    s << "]}";
    return s.str();
}

struct BenchAssets {
    fs::path dir;
    BenchAssets() {
        dir = fs::temp_directory_path() / ("tobbin-renderbench-" + std::to_string(::getpid()));
        fs::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "Full.json") << benchScene(true);
        std::ofstream(dir / "scenes" / "Empty.json") << benchScene(false);
        std::ofstream(dir / "scenes" / "build.json") << R"({"scenes": ["Full", "Empty"]})";
    }
    ~BenchAssets() { fs::remove_all(dir); }
};

BenchAssets& assets() {
    static BenchAssets a;
    return a;
}

void loadFull() {
    Log::setEchoLevel(LogLevel::Error);
    Assets::setRoot(assets().dir);
    Platform::setScreenSize(1280, 720);
    if (Runtime::get().scene().name() != "Full") {
        Runtime::get().reset();
        Runtime::get().loadScene("Full");
        Runtime::get().frame(1.0f / 60.0f);
    }
}

// Baseline: the world bounds of every renderer, which any culling has to compute.
void BM_BoundsPass(benchmark::State& state) {
    loadFull();
    for (auto _ : state) {
        float sum = 0.0f;
        for (Renderer* r : Graphics::renderers())
            sum += r->worldBounds().max.x;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["renderers"] = static_cast<double>(Graphics::renderers().size());
}
BENCHMARK(BM_BoundsPass)->Unit(benchmark::kMicrosecond);

// Visibility for every camera, then the culled and sorted draw list of the main camera.
void BM_DrawListHeadless(benchmark::State& state) {
    loadFull();
    DrawList list;
    Camera* cam = Camera::main();
    for (auto _ : state) {
        Graphics::updateVisibility();
        Graphics::buildDrawList(*cam, list);
        benchmark::DoNotOptimize(list.opaque.data());
    }
    state.counters["drawn"] = static_cast<double>(list.opaque.size());
    state.counters["shadowCasters"] = static_cast<double>(list.shadowCasters.size());
}
BENCHMARK(BM_DrawListHeadless)->Unit(benchmark::kMicrosecond);

// The triangles of 200 UI elements (150 nine-sliced panels, 50 texts), layout included.
void BM_UiDrawListHeadless(benchmark::State& state) {
    loadFull();
    UiDrawList ui;
    for (auto _ : state) {
        Graphics::buildUi(ui);
        benchmark::DoNotOptimize(ui.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(ui.vertices.size());
    state.counters["batches"] = static_cast<double>(ui.batches.size());
}
BENCHMARK(BM_UiDrawListHeadless)->Unit(benchmark::kMicrosecond);

// Runs the program in a window under Xvfb and reads its mean frame time.
double windowFrameMs(const char* scene, int frames) {
    const char* display = std::getenv("DISPLAY");
    bool haveDisplay = display && *display;
    fs::path log = assets().dir / "window.log";
    std::string command = "TOBBIN_FRAME_STATS=1 TOBBIN_ASSETS='" + assets().dir.string() + "' " +
                          (haveDisplay ? "" : "xvfb-run -a ") + "'" + TOBBIN_BINARY + "' --scene " + scene +
                          " --screenshot '" + (assets().dir / "frame.png").string() + "' --frames " +
                          std::to_string(frames) + " > '" + log.string() + "' 2>&1";
    int rc = std::system(command.c_str());
    if (rc != 0) {
        std::ifstream in(log);
        std::fprintf(stderr, "%s\n", std::string((std::istreambuf_iterator<char>(in)), {}).c_str());
        return -1.0;
    }
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("mean ([0-9.]+) ms"))) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return -1.0;
    }
    return std::stod(m[1]);
}

void BM_WindowFrame(benchmark::State& state) {
    double empty = 0.0, full = 0.0;
    for (auto _ : state) {
        empty = windowFrameMs("Empty", 70);
        full = windowFrameMs("Full", 70);
        if (empty < 0 || full < 0) {
            state.SkipWithError("the window program could not run (no display and no xvfb-run?)");
            return;
        }
        state.SetIterationTime(full / 1000.0);
    }
    state.counters["emptyWindowMs"] = empty;
    state.counters["fullSceneMs"] = full;
    state.counters["ratioToEmpty"] = empty > 0 ? full / empty : 0.0;
}
BENCHMARK(BM_WindowFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tobbin

// No targets were set for these; the limits only flag a draw list that grows far beyond the
// plain walk over the same renderers.
TOBBIN_BENCH_RATIO(BM_DrawListHeadless, BM_BoundsPass, 10.0);
