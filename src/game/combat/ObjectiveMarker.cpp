#include "game/combat/ObjectiveMarker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace tobbin {

TOBBIN_REGISTER(ObjectiveMarker) {
    t.field("iconHeight", &ObjectiveMarker::iconHeight, -100.0f, 100.0f);
    t.field("color", &ObjectiveMarker::color);
}

TOBBIN_REGISTER(ObjectiveDisplay) {
    t.field("IndicatorPrototype", &ObjectiveDisplay::IndicatorPrototype);
    t.field("player", &ObjectiveDisplay::player);
    t.field("edgeInset", &ObjectiveDisplay::edgeInset);
    t.field("arrowOffset", &ObjectiveDisplay::arrowOffset, 0.0f, 500.0f);
    t.field("keepClear", &ObjectiveDisplay::keepClear);
    t.property<int>(
        "shownCount", [](ObjectiveDisplay& d) { return d.shownCount(); }, [](ObjectiveDisplay&, int) {});
}

TOBBIN_REGISTER(MarkerPulse) {
    t.field("period", &MarkerPulse::period, 0.05f, 60.0f);
    t.field("amount", &MarkerPulse::amount, 0.0f, 2.0f);
}

namespace {
std::vector<ObjectiveMarker*>& liveList() {
    static std::vector<ObjectiveMarker*> list;
    return list;
}
[[maybe_unused]] const bool kEnrolled =
    World::enroll("objective markers", World::Scope::World, 0, [] { liveList().clear(); });
}  // namespace

const std::vector<ObjectiveMarker*>& ObjectiveMarker::live() {
    return liveList();
}

void ObjectiveMarker::onEnable() {
    auto& list = liveList();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void ObjectiveMarker::onDisable() {
    std::erase(liveList(), this);
}

void ObjectiveMarker::onDestroy() {
    std::erase(liveList(), this);
}

ObjectiveDisplay::Placement ObjectiveDisplay::place(const vec3& viewport, vec2 screen, vec2 inset) {
    Placement out;
    inset = glm::clamp(inset, vec2(0.0f), vec2(0.45f));
    vec2 p(viewport.x, viewport.y);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) p = vec2(0.5f, 0.0f);
    bool inFront = viewport.z > 0.0f;
    constexpr float m = kSeenMargin;
    if (inFront && p.x >= m && p.x <= 1.0f - m && p.y >= m && p.y <= 1.0f - m) {
        out.onScreen = true;
        out.screen = p * screen;
        return out;
    }
    if (!inFront) p = vec2(1.0f) - p;  // behind the camera: the other way round
    vec2 middle = screen * 0.5f;
    vec2 d = (p - vec2(0.5f)) * screen;
    // Straight behind (or straight ahead but too near to be seen): turn round, downwards.
    if (std::abs(d.x) < 1e-3f && std::abs(d.y) < 1e-3f) d = vec2(0.0f, -1.0f);
    vec2 half = screen * (0.5f - inset);
    float sx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
    float sy = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
    out.screen = middle + d * std::min(sx, sy);
    out.turn = std::atan2(-d.x, d.y) * kRad2Deg;
    return out;
}

ObjectiveDisplay::Placement ObjectiveDisplay::placeMarker(const vec3& icon, const vec3& ground, vec2 screen,
                                                          vec2 inset) {
    Placement seen = place(ground, screen, inset);
    if (!seen.onScreen) return place(icon, screen, inset);
    Placement at = place(icon, screen, inset);
    if (at.onScreen) return at;
    // The ground is in view and the icon over an edge: the icon stays in the frame above it.
    vec2 low = screen * glm::clamp(inset, vec2(0.0f), vec2(0.45f));
    vec2 p = icon.z > 0.0f && std::isfinite(icon.x) && std::isfinite(icon.y) ? vec2(icon) * screen : seen.screen;
    seen.screen = glm::clamp(p, low, screen - low);
    return seen;
}

std::string ObjectiveDisplay::distanceLabel(float metres) {
    if (!std::isfinite(metres) || metres < 0.0f) metres = 0.0f;
    char text[32];
    if (metres >= 999.5f)
        std::snprintf(text, sizeof text, "%.1f km", std::min(metres, 1e7f) / 1000.0f);
    else
        std::snprintf(text, sizeof text, "%d m", static_cast<int>(std::lround(metres)));
    return text;
}

GameObject* ObjectiveDisplay::indicatorOf(const ObjectiveMarker& marker) const {
    auto it = indicators_.find(&marker);
    if (it == indicators_.end() || it->second.marker.tryGet() != &marker) return nullptr;
    GameObject* shown = it->second.shown.tryGet();
    return shown && shown->activeSelf() ? shown : nullptr;
}

int ObjectiveDisplay::shownCount() const {
    int n = 0;
    for (const auto& [marker, entry] : indicators_) {
        GameObject* shown = entry.shown.tryGet();
        if (shown && shown->activeSelf()) ++n;
    }
    return n;
}

GameObject* ObjectiveDisplay::indicatorFor(ObjectiveMarker& marker) {
    Indicator& entry = indicators_[&marker];
    entry.pass = pass_;
    // Another marker at the address of one gone is a new one: its own indicator.
    if (entry.marker.tryGet() != &marker) {
        if (GameObject* old = entry.shown.tryGet()) Runtime::get().destroy(*old);
        entry = Indicator{Ref<ObjectiveMarker>(&marker), {}, -1, pass_, vec3(0.0f)};
    }
    if (GameObject* shown = entry.shown.tryGet(); shown && !shown->isDestroyed()) return shown;
    GameObject* made = Runtime::get().instantiate(IndicatorPrototype.name, vec3(0.0f),
                                                  quat(1.0f, 0.0f, 0.0f, 0.0f), &gameObject());
    if (!made) return nullptr;  // the loader has named the template's fault
    entry.shown = Ref<GameObject>(made);
    entry.metres = -1;
    for (const char* part : {"Icon", "Arrow"})
        if (GameObject* o = made->findInChildren(part))
            if (auto* image = o->getComponent<Image>()) image->color = marker.color;
    return made;
}

void ObjectiveDisplay::show(Indicator& entry, const Placement& at, float metres) {
    GameObject* shown = entry.shown.tryGet();
    if (!shown) return;
    if (!shown->activeSelf()) shown->setActive(true);
    Transform& t = shown->transform();
    t.setPosition(vec3(at.screen, t.position().z));
    if (GameObject* arrow = shown->findInChildren("Arrow")) {
        if (arrow->activeSelf() == at.onScreen) arrow->setActive(!at.onScreen);
        if (!at.onScreen) {
            float a = at.turn * kDeg2Rad;
            Transform& ta = arrow->transform();
            ta.setLocalPosition(vec3(-std::sin(a) * arrowOffset, std::cos(a) * arrowOffset, 0.0f));
            ta.setLocalEulerAngles(vec3(0.0f, 0.0f, at.turn));
        }
    }
    GameObject* label = shown->findInChildren("Distance");
    if (!label) return;
    // Over the icon on the screen; at the edge, on the side away from the arrow.
    if (entry.labelAt == vec3(0.0f)) entry.labelAt = label->transform().localPosition();
    vec3 labelAt = entry.labelAt;
    if (!at.onScreen) {
        float a = at.turn * kDeg2Rad;
        float away = glm::length(entry.labelAt);
        labelAt = vec3(std::sin(a) * away * 1.4f, -std::cos(a) * away, 0.0f);
    }
    label->transform().setLocalPosition(labelAt);
    int whole = static_cast<int>(std::lround(std::clamp(metres, 0.0f, 1e7f)));
    if (whole != entry.metres) {
        entry.metres = whole;
        if (auto* text = label->getComponent<Text>()) text->text = distanceLabel(metres);
    }
}

namespace {
struct Box {
    vec2 min{1e30f}, max{-1e30f};
    bool empty() const { return min.x > max.x || min.y > max.y; }
    void add(const RectTransform& r) {
        for (const vec3& c : r.getWorldCorners()) {
            min = glm::min(min, vec2(c));
            max = glm::max(max, vec2(c));
        }
    }
    bool overlaps(const Box& o) const {
        return !empty() && !o.empty() && min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};


// Moves an indicator out of the way of the obstacles on the screen (HUD panels, indicators
// placed before it) and answers where it ends up.
Box stepClear(GameObject& shown, vec2 screen, const std::vector<Box>& obstacles) {
    // The indicator's extent: its icon, its label and, at the edge, its arrow.
    Box own;
    for (const char* part : {"Icon", "Distance", "Arrow"})
        if (GameObject* o = shown.findInChildren(part); o && o->activeInHierarchy())
            if (auto* r = o->getComponent<RectTransform>()) own.add(*r);
    if (own.empty()) return own;
    vec2 moved(0.0f);
    // A near objective's icon at the top of the view has its label above it: the whole of it
    // stays on the screen (when it fits at all).
    for (int axis = 0; axis < 2; ++axis) {
        float in = 0.0f;
        if (own.max[axis] > screen[axis]) in = screen[axis] - own.max[axis];
        if (own.min[axis] + in < 0.0f) in = -own.min[axis];
        own.min[axis] += in;
        own.max[axis] += in;
        moved[axis] += in;
    }
    // Each pass steps out of the first obstacle in the way; a step into another is undone by the
    // next pass, and a few passes end it whatever the layout.
    for (int pass = 0; pass < 6; ++pass) {
        const Box* inTheWay = nullptr;
        for (const Box& b : obstacles)
            if (b.overlaps(own)) {
                inTheWay = &b;
                break;
            }
        if (!inTheWay) break;
        // The shortest step out of its way that stays on the screen: across a wide banner that is
        // up or down, past the radar's side it is sideways.
        vec2 best(0.0f);
        float bestLength = 1e30f;
        for (int axis = 0; axis < 2; ++axis)
            for (float step : {inTheWay->min[axis] - own.max[axis], inTheWay->max[axis] - own.min[axis]}) {
                bool fits = own.min[axis] + step >= 0.0f && own.max[axis] + step <= screen[axis];
                if (fits && std::abs(step) < bestLength) {
                    bestLength = std::abs(step);
                    best = vec2(0.0f);
                    best[axis] = step;
                }
            }
        if (bestLength == 1e30f) break;  // no room round it: it stays where it is
        own.min += best;
        own.max += best;
        moved += best;
    }
    if (moved != vec2(0.0f)) {
        Transform& t = shown.transform();
        t.setPosition(t.position() + vec3(moved, 0.0f));
    }
    return own;
}
}  // namespace

void ObjectiveDisplay::lateUpdate() {
    ++pass_;
    Camera* cam = Camera::main();
    const auto& live = ObjectiveMarker::live();
    if (cam && !IndicatorPrototype.empty() && !live.empty()) {
        glm::ivec2 pixels = Screen::size();
        vec2 screen(static_cast<float>(pixels.x), static_cast<float>(pixels.y));
        Transform* from = player.tryGet();
        vec3 here = from ? from->position() : cam->transform().position();
        // The nearest live objective keeps its indicator off the screen too, at the edge.
        const ObjectiveMarker* nearest = nullptr;
        float nearestDistance = 0.0f;
        for (const ObjectiveMarker* m : live) {
            float d = glm::length(m->transform().position() - here);
            if (!nearest || d < nearestDistance) nearest = m, nearestDistance = d;
        }
        // What an indicator keeps clear of: the HUD's panels on the screen now, then each
        // indicator already placed, so that two beacons in line never share a spot.
        const Box frame{vec2(0.0f), screen};
        std::vector<Box> obstacles;
        for (const Ref<GameObject>& ref : keepClear) {
            GameObject* o = ref.tryGet();
            auto* r = o && o->activeInHierarchy() ? o->getComponent<RectTransform>() : nullptr;
            if (!r) continue;
            Box b;
            b.add(*r);
            if (b.overlaps(frame)) obstacles.push_back(b);
        }
        for (ObjectiveMarker* m : std::vector<ObjectiveMarker*>(live)) {
            Placement at = placeMarker(cam->worldToViewportPoint(m->iconPoint()),
                                       cam->worldToViewportPoint(m->transform().position()), screen, edgeInset);
            if (!at.onScreen && m != nearest) continue;
            if (!indicatorFor(*m)) continue;
            Indicator& entry = indicators_[m];
            show(entry, at, glm::length(m->transform().position() - here));
            if (GameObject* shown = entry.shown.tryGet()) {
                Box placed = stepClear(*shown, screen, obstacles);
                if (!placed.empty()) obstacles.push_back(placed);
            }
        }
    }
    // Objectives no longer live, or off the screen and not the nearest: their indicators hide.
    for (auto it = indicators_.begin(); it != indicators_.end();) {
        if (it->second.pass == pass_) {
            ++it;
            continue;
        }
        GameObject* shown = it->second.shown.tryGet();
        if (!it->second.marker.tryGet()) {
            if (shown) Runtime::get().destroy(*shown);
            it = indicators_.erase(it);
            continue;
        }
        if (shown && shown->activeSelf()) shown->setActive(false);
        ++it;
    }
}

void ObjectiveDisplay::onDestroy() {
    indicators_.clear();
}

void MarkerPulse::awake() {
    base_ = transform().localScale();
}

void MarkerPulse::update() {
    time_ = repeat(time_ + Time::deltaTime(), std::max(period, 0.05f));
    float breath = 0.5f - 0.5f * std::cos(time_ / std::max(period, 0.05f) * 2.0f * kPi);
    float grow = 1.0f + amount * breath;
    transform().setLocalScale(vec3(base_.x * grow, base_.y, base_.z * grow));
}

}  // namespace tobbin
