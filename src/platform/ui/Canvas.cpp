/*
 * Decides which canvases draw, in what order, and how many pixels a canvas unit covers. Enabled
 * canvases sit in one shared list; inDrawOrder keeps its active roots and sorts them. scaleFactor
 * turns the screen size into a scale, which both size and layoutRoot use, the latter writing it to
 * the root's transform. awake must run before the first sort, since it hands out the number that
 * breaks ties.
 */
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
// A function-local static exists from its first use, so the list is ready whatever order the
// program's files are initialised in.
std::vector<Canvas*>& liveList() {
    static std::vector<Canvas*> list;
    return list;
}
uint64_t nextOrder = 0;
}  // namespace

const std::vector<Canvas*>& Canvas::live() {
    return liveList();
}

std::vector<Canvas*> Canvas::inDrawOrder() {
    std::vector<Canvas*> out;
    for (Canvas* c : liveList()) {
        if (c->isActiveAndEnabled() && c->isRoot()) out.push_back(c);
    }
    // Equal sortingOrder falls back to the number from awake, so the canvas that woke first draws
    // underneath, even if it was switched off and on since.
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
        // A nested canvas takes its root's scale; its own reference resolution and match value
        // play no part.
        for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
            if (auto* c = p->getComponent<Canvas>(); c && c->isRoot()) return c->scaleFactor();
        }
    }
    if (!scaleWithScreen) return 1.0f;
    auto s = Screen::size();
    vec2 ref =
        referenceResolution.x > 0 && referenceResolution.y > 0 ? referenceResolution : vec2(1280.0f, 720.0f);
    // The blend is done on logarithms so that doubling and halving cancel out. A 1920x720 screen
    // against 1280x720 gives w = 0.585 and h = 0; with a match of 0.5 the scale is 2^0.2925, about
    // 1.22.
    float w = std::log2(static_cast<float>(s.x) / ref.x);
    float h = std::log2(static_cast<float>(s.y) / ref.y);
    float scale = std::exp2(w + (h - w) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
    // Where the screen says how dense it is, a canvas unit is held between kSmallestUnit and
    // kLargestUnit inches: a tablet's controls are not blown up past a thumb, and a small dense
    // phone's not shrunk below one.
    if (float dpi = Screen::dpi(); dpi > 0.0f)
        scale = std::clamp(scale, dpi * kSmallestUnit, dpi * kLargestUnit);
    return scale;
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

// Writes only what differs: an unchanged canvas keeps the cached world poses of its elements.
void Canvas::layoutRoot() {
    if (!isRoot()) return;
    auto s = Screen::size();
    Transform& t = transform();
    vec3 centre(static_cast<float>(s.x) * 0.5f, static_cast<float>(s.y) * 0.5f, 0.0f);
    if (t.position() != centre) t.setPosition(centre);
    const quat upright(1.0f, 0.0f, 0.0f, 0.0f);
    if (t.rotation() != upright) t.setRotation(upright);
    vec3 scale(scaleFactor());
    if (t.localScale() != scale) t.setLocalScale(scale);
}

void Canvas::awake() {
    order_ = ++nextOrder;
    if (!getComponent<RectTransform>()) gameObject().addComponent<RectTransform>();
    // Written as a negated test so that NaN is rejected as well. It has to come before layoutRoot,
    // which reads the resolution.
    if (!(referenceResolution.x > 0 && referenceResolution.y > 0)) {
        reportBadField(*this, "referenceResolution", "needs a positive width and height; 1280x720 is used");
        referenceResolution = vec2(1280.0f, 720.0f);
    }
    layoutRoot();
}

void Canvas::onEnable() {
    auto& list = liveList();
    // The search keeps a canvas from being listed, and so drawn, twice.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}
void Canvas::onDisable() {
    std::erase(liveList(), this);
}

}  // namespace tobbin
