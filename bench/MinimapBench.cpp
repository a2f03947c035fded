// What the radar costs a frame: 100 tracked objects circling the hero with a marker each (their
// icons placed, faded on the rim or hidden, drawn with the map picture into the UI's triangles),
// against the same objects circling without markers while the benchmark itself moves 100 plain
// UI images over the radar, the least that showing 100 moving icons can cost. The markers' own
// work (the map's placing, fading and hiding) should add little to that; the third case, the
// objects circling with nothing on the radar, gives the frame without icons.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "BenchRatios.h"
#include "game/minimap/InnerMap.h"
#include "game/minimap/MapArrow.h"
#include "game/minimap/MapCanvasController.h"
#include "game/minimap/MapMarker.h"
#include "game/minimap/MapPicture.h"
#include "game/minimap/MarkerGroup.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Graphics.h"
#include "platform/render/UiDrawList.h"
#include "platform/services/Platform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {
namespace {

constexpr int kTracked = 100;

struct RadarScene {
    GameObject* hero = nullptr;
    std::vector<GameObject*> tracked;

    enum class Icons { Markers, PlainImages, None };
    std::vector<GameObject*> plain;

    explicit RadarScene(Icons icons) {
        Log::setEchoLevel(LogLevel::Error);
        Runtime::get().reset();
        Platform::setScreenSize(1280, 720);
        auto& rt = Runtime::get();
        GameObject& canvas = rt.createObject("Canvas");
        canvas.addComponent<Canvas>();
        hero = &rt.createObject("Hero");
        GameObject& panel = rt.createObject("Minimap", &canvas);
        panel.setActive(false);
        panel.addComponent<RectTransform>().sizeDelta = vec2(200.0f);
        panel.addComponent<Image>().sprite = TextureRef(Texture::find("Circle"));
        GameObject& inner = rt.createObject("InnerMap", &panel);
        inner.addComponent<RectTransform>().sizeDelta = vec2(188.0f);
        inner.addComponent<InnerMap>();
        GameObject& picture = rt.createObject("Picture", &inner);
        picture.addComponent<RectTransform>().sizeDelta = vec2(188.0f);
        auto& pic = picture.addComponent<MapPicture>();
        pic.picture = TextureRef(Texture::find("Checker"));
        pic.worldMin = vec2(-500.0f);
        pic.worldMax = vec2(500.0f);
        GameObject& group = rt.createObject("MarkerGroup", &inner);
        group.addComponent<RectTransform>().sizeDelta = vec2(188.0f);
        group.addComponent<MarkerGroup>();
        GameObject& arrow = rt.createObject("Arrow", &panel);
        arrow.addComponent<Image>();
        arrow.addComponent<MapArrow>();
        auto& map = panel.addComponent<MapCanvasController>();
        map.playerTransform = Ref<Transform>(&hero->transform());
        map.radarDistance = 10.0f;
        map.scale = 5.0f;
        map.hideOutOfRadius = false;
        map.maxRadarDistance = 16.0f;
        pic.radar = Ref<MapCanvasController>(&map);
        panel.setActive(true);
        for (int i = 0; i < kTracked; ++i) {
            GameObject& o = rt.createObject("Tracked" + std::to_string(i));
            if (icons == Icons::PlainImages) {
                GameObject& img = rt.createObject("Plain", &group);
                img.addComponent<RectTransform>().sizeDelta = vec2(12.0f);
                img.addComponent<Image>().sprite = TextureRef(Texture::find(i % 2 ? "Circle" : "Knob"));
                plain.push_back(&img);
            }
            if (icons == Icons::Markers) {
                auto& m = o.addComponent<MapMarker>();
                m.markerSprite = TextureRef(Texture::find(i % 2 ? "Circle" : "Knob"));
                m.markerSize = 12.0f;
                m.drawOrder = i % 4;
            }
            tracked.push_back(&o);
        }
        place(0);
        rt.frame(1.0f / 60.0f);
    }
    ~RadarScene() { Runtime::get().reset(); }

    // Everyone on a ring round the hero, from well inside the radar to beyond its rim, turning;
    // the hero walks and turns too.
    void place(int frame) {
        float t = static_cast<float>(frame) / 60.0f;
        hero->transform().setPosition(vec3(t * 3.0f, 0.0f, 0.0f));
        hero->transform().setRotation(glm::angleAxis(t * 0.5f, vec3(0, 1, 0)));
        for (int i = 0; i < kTracked; ++i) {
            float a = static_cast<float>(i) * 0.37f + t * 0.2f;
            float r = 5.0f + static_cast<float>(i % 20) * 5.0f;  // 5 .. 100
            tracked[i]->transform().setPosition(hero->transform().position() +
                                                vec3(std::cos(a) * r, 0.0f, std::sin(a) * r));
            if (!plain.empty())
                plain[i]->transform().setLocalPosition(vec3(std::cos(a), std::sin(a), 0.0f) *
                                                       std::min(r, 45.0f) * 1.8f);
        }
    }
};

void radarFrames(benchmark::State& state, RadarScene::Icons icons) {
    RadarScene scene(icons);
    UiDrawList ui;
    int frame = 1;
    for (auto _ : state) {
        scene.place(frame++);
        Runtime::get().frame(1.0f / 60.0f);
        Graphics::buildUi(ui);
        benchmark::DoNotOptimize(ui.vertices.data());
    }
    state.counters["uiVertices"] = static_cast<double>(ui.vertices.size());
}

void BM_RadarFrame100Markers(benchmark::State& state) {
    radarFrames(state, RadarScene::Icons::Markers);
}
void BM_RadarFrame100PlainImages(benchmark::State& state) {
    radarFrames(state, RadarScene::Icons::PlainImages);
}
void BM_RadarFrameNoIcons(benchmark::State& state) {
    radarFrames(state, RadarScene::Icons::None);
}
BENCHMARK(BM_RadarFrame100Markers)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_RadarFrame100PlainImages)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_RadarFrameNoIcons)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

TOBBIN_BENCH_RATIO(BM_RadarFrame100Markers, BM_RadarFrame100PlainImages, 2.0);

}  // namespace tobbin
