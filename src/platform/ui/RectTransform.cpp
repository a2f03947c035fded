#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <vector>

#include "platform/core/Registration.h"
#include "platform/render/FieldCheck.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"

namespace tobbin {

TOBBIN_REGISTER(RectTransform) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("sizeDelta", &RectTransform::sizeDelta);
    t.property<vec2>(
        "anchoredPosition", [](RectTransform& r) { return r.anchoredPosition(); },
        [](RectTransform& r, vec2 p) { r.setAnchoredPosition(p); });
    t.property<vec2>(
        "size", [](RectTransform& r) { return r.size(); }, [](RectTransform& r, vec2 s) { r.setSize(s); });
}

namespace {
std::vector<RectTransform*>& live() {
    static std::vector<RectTransform*> list;
    return list;
}
// Grows whenever an element is switched on or off. A new element may take the place in memory
// of one gone in the same frame, so the list of elements alone cannot tell that it is new.
uint64_t liveChanges = 0;

// Everything the rectangles depend on, as the last layout saw it. A frame whose inputs equal
// these has nothing to lay out.
struct ElementInput {
    const RectTransform* element;
    const GameObject* parent;
    vec2 anchorMin, anchorMax, pivot, sizeDelta;
    bool operator==(const ElementInput&) const = default;
};
struct CanvasInput {
    const Canvas* canvas;
    const GameObject* parent;
    vec2 referenceResolution;
    float matchWidthOrHeight;
    bool scaleWithScreen;
    bool operator==(const CanvasInput&) const = default;
};
struct LayoutInputs {
    glm::ivec2 screen{0};
    float dpi = 0.0f;
    ScreenInsets insets;
    uint64_t liveChanges = 0;
    std::vector<CanvasInput> canvases;
    std::vector<ElementInput> elements;
    bool operator==(const LayoutInputs&) const = default;
};

void readInputs(LayoutInputs& in) {
    auto s = Screen::size();
    in.screen = glm::ivec2(s.x, s.y);
    in.dpi = Screen::dpi();
    in.insets = Screen::insets();
    in.liveChanges = liveChanges;
    in.canvases.clear();
    for (const Canvas* c : Canvas::live()) {
        in.canvases.push_back({c, c->isAttached() ? c->gameObject().parent() : nullptr, c->referenceResolution,
                               c->matchWidthOrHeight, c->scaleWithScreen});
    }
    in.elements.clear();
    for (const RectTransform* r : live()) {
        if (!r->isAttached()) continue;
        in.elements.push_back({r, r->gameObject().parent(), r->anchorMin, r->anchorMax, r->pivot, r->sizeDelta});
    }
}
}  // namespace

bool RectTransform::stretchesFully() const {
    return anchorMin == vec2(0.0f) && anchorMax == vec2(1.0f);
}

bool RectTransform::coversScreen() const {
    if (auto* c = getComponent<Canvas>(); c && c->isRoot()) return true;
    if (!stretchesFully() || sizeDelta != vec2(0.0f)) return false;
    GameObject* p = gameObject().parent();
    auto* prt = p ? p->getComponent<RectTransform>() : nullptr;
    return prt && prt->coversScreen();
}

// A parent as large as the screen offers a child the safe area, the screen less what a notch or
// rounded corners may hide, unless the child stretches across it too: a backdrop, a shade or a
// container of controls still covers the whole screen, while every control anchored inside one
// keeps clear of the hidden margins.
UiRect RectTransform::parentRect() const {
    GameObject* p = gameObject().parent();
    if (!p) return {};
    auto* prt = p->getComponent<RectTransform>();
    if (!prt) return {};
    UiRect r = prt->rect();
    if (stretchesFully() || !prt->coversScreen()) return r;
    ScreenInsets in = Screen::insets();
    if (in == ScreenInsets{}) return r;
    Canvas* c = prt->canvas();
    float k = c ? c->scaleFactor() : 1.0f;
    if (!(k > 1e-6f)) return r;
    vec2 low(in.left / k, in.bottom / k), high(in.right / k, in.top / k);
    return UiRect{r.min + low, glm::max(r.size - low - high, vec2(0.0f))};
}

vec2 RectTransform::size() const {
    if (auto* c = getComponent<Canvas>(); c && c->isRoot()) return c->size();
    return parentRect().size * (anchorMax - anchorMin) + sizeDelta;
}

void RectTransform::setSize(vec2 s) {
    sizeDelta = s - parentRect().size * (anchorMax - anchorMin);
}

UiRect RectTransform::rect() const {
    vec2 s = glm::max(size(), vec2(0.0f));
    return UiRect{-s * pivot, s};
}

vec2 RectTransform::anchorReference() const {
    UiRect pr = parentRect();
    vec2 aMin = pr.min + pr.size * anchorMin;
    vec2 aMax = pr.min + pr.size * anchorMax;
    return aMin + (aMax - aMin) * pivot;
}

vec2 RectTransform::anchoredPosition() const {
    if (!awake_ && hasPendingAnchored_) return pendingAnchored_;
    return vec2(transform().localPosition()) - anchorReference();
}

void RectTransform::setAnchoredPosition(vec2 p) {
    if (!awake_) {
        // Read from scene data before the parents are linked: placed when the element wakes.
        pendingAnchored_ = p;
        hasPendingAnchored_ = true;
        return;
    }
    vec2 ref = anchorReference();
    vec3 local = transform().localPosition();
    transform().setLocalPosition(vec3(ref + p, local.z));
    lastReference_ = ref;
    lastParent_ = gameObject().parent();
    placed_ = true;
}

std::array<vec3, 4> RectTransform::getLocalCorners() const {
    UiRect r = rect();
    return {vec3(r.min, 0.0f), vec3(r.min.x, r.max().y, 0.0f), vec3(r.max(), 0.0f),
            vec3(r.max().x, r.min.y, 0.0f)};
}

std::array<vec3, 4> RectTransform::getWorldCorners() const {
    auto c = getLocalCorners();
    glm::mat4 m = transform().localToWorldMatrix();
    for (auto& p : c)
        p = vec3(m * vec4(p, 1.0f));
    return c;
}

vec2 RectTransform::screenToLocal(vec2 screen) const {
    // UI elements lie flat in the screen plane: invert the matrix's 2D part.
    glm::mat4 m = transform().localToWorldMatrix();
    glm::mat2 a{vec2(m[0]), vec2(m[1])};
    if (std::abs(glm::determinant(a)) < 1e-12f) return vec2(1e30f);
    return glm::inverse(a) * (screen - vec2(m[3]));
}

Canvas* RectTransform::canvas() const {
    return gameObject().getComponentInParent<Canvas>();
}

void RectTransform::awake() {
    awake_ = true;
    // Without an anchored position in the data, the position the object was given (zero unless
    // the data or the code set one) counts as the offset from the anchor point.
    vec2 anchored = hasPendingAnchored_ ? pendingAnchored_ : vec2(transform().localPosition());
    hasPendingAnchored_ = false;
    setAnchoredPosition(anchored);
    vec2 s = size();
    if (s.x < 0.0f || s.y < 0.0f) {
        reportBadField(*this, "sizeDelta",
                       str("the element's size comes out as (", s.x, ", ", s.y,
                           "); a negative size is drawn as nothing"));
    }
}

void RectTransform::onEnable() {
    if (std::find(live().begin(), live().end(), this) == live().end()) live().push_back(this);
    ++liveChanges;
}

void RectTransform::onDisable() {
    std::erase(live(), this);
    ++liveChanges;
}

void RectTransform::relayout() {
    const void* parent = gameObject().parent();
    vec2 ref = anchorReference();
    // Same parent, moved anchor point (its rectangle changed): keep the anchored position. A
    // new parent means the transform was just re-parented and already holds the right place.
    if (placed_ && parent == lastParent_ && ref != lastReference_) {
        vec3 local = transform().localPosition();
        transform().setLocalPosition(local + vec3(ref - lastReference_, 0.0f));
    }
    lastReference_ = ref;
    lastParent_ = parent;
    placed_ = true;
}

bool RectTransform::layoutAll() {
    for (Canvas* c : Canvas::inDrawOrder())
        c->layoutRoot();
    static LayoutInputs last, now;
    readInputs(now);
    if (now == last) return false;
    std::swap(now, last);
    auto list = live();
    for (RectTransform* r : list) {
        if (r->isAttached() && !r->getComponent<Canvas>()) r->relayout();
    }
    return true;
}

}  // namespace tobbin
