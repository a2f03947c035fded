#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registration.h"
#include "platform/core/Screen.h"
#include "platform/render/FieldCheck.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

TOBBIN_REGISTER_ENUM(CanvasRenderMode,
                     {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"Overlay", 0}, {"Camera", 1}});

TOBBIN_REGISTER(Canvas) {
    t.field("renderMode", &Canvas::renderMode);
    t.field("worldCamera", &Canvas::worldCamera);
    t.field("planeDistance", &Canvas::planeDistance);
    t.field("sortingOrder", &Canvas::sortingOrder);
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.field("scaleWithScreen", &Canvas::scaleWithScreen);
}

namespace {
std::vector<Canvas*>& live() {
    static std::vector<Canvas*> list;
    return list;
}
uint64_t nextOrder = 0;
}  // namespace

std::vector<Canvas*> Canvas::inDrawOrder() {
    std::vector<Canvas*> out;
    for (Canvas* c : live()) {
        if (c->isActiveAndEnabled() && c->isRoot()) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->order_ < b->order_;
    });
    return out;
}

bool Canvas::isRoot() const {
    for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
        if (p->getComponent<Canvas>()) return false;
    }
    return true;
}

float Canvas::scaleFactor() const {
    if (!isRoot()) {
        for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
            if (auto* c = p->getComponent<Canvas>(); c && c->isRoot()) return c->scaleFactor();
        }
    }
    if (!scaleWithScreen) return 1.0f;
    auto s = Screen::size();
    vec2 ref =
        referenceResolution.x > 0 && referenceResolution.y > 0 ? referenceResolution : vec2(1280.0f, 720.0f);
    float w = std::log2(static_cast<float>(s.x) / ref.x);
    float h = std::log2(static_cast<float>(s.y) / ref.y);
    return std::exp2(w + (h - w) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
}

vec2 Canvas::size() const {
    auto s = Screen::size();
    return vec2(static_cast<float>(s.x), static_cast<float>(s.y)) / scaleFactor();
}

Camera* Canvas::renderCamera() const {
    if (renderMode != CanvasRenderMode::ScreenSpaceCamera) return nullptr;
    if (Camera* c = worldCamera.tryGet(); c && c->isActiveAndEnabled()) return c;
    return Camera::main();
}

void Canvas::layoutRoot() {
    if (!isRoot()) return;
    auto s = Screen::size();
    transform().setPosition(vec3(static_cast<float>(s.x) * 0.5f, static_cast<float>(s.y) * 0.5f, 0.0f));
    transform().setRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));
    transform().setLocalScale(vec3(scaleFactor()));
}

void Canvas::awake() {
    order_ = ++nextOrder;
    if (!getComponent<RectTransform>()) gameObject().addComponent<RectTransform>();
    if (!(referenceResolution.x > 0 && referenceResolution.y > 0)) {
        reportBadField(*this, "referenceResolution", "needs a positive width and height; 1280x720 is used");
        referenceResolution = vec2(1280.0f, 720.0f);
    }
    layoutRoot();
}

void Canvas::onEnable() {
    if (std::find(live().begin(), live().end(), this) == live().end()) live().push_back(this);
}
void Canvas::onDisable() {
    std::erase(live(), this);
}

}  // namespace tobbin
