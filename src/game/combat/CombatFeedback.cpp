/*
 * Turns landed hits into timed marks on the screen. report passes each hit to the instance enabled
 * last, where hitLanded sorts it by victim and attacker and only sets timers, counters and the
 * wound's source. lateUpdate then runs the timers down, fades the three elements to match and
 * places the arc afresh from the hero's position and the camera. awake must come before any fade,
 * since it records the full opacities that fading multiplies.
 */
#include "game/combat/CombatFeedback.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/shooter/Health.h"
#include "platform/ui/Graphic.h"

namespace tobbin {

TOBBIN_REGISTER(CombatFeedback) {
    t.field("hero", &CombatFeedback::hero);
    t.field("hitMarker", &CombatFeedback::hitMarker);
    t.field("killMarker", &CombatFeedback::killMarker);
    t.field("damageArc", &CombatFeedback::damageArc);
    t.field("markerTime", &CombatFeedback::markerTime, 0.0f, 10.0f);
    t.field("killTime", &CombatFeedback::killTime, 0.0f, 10.0f);
    t.field("arcTime", &CombatFeedback::arcTime, 0.0f, 10.0f);
    t.field("arcReach", &CombatFeedback::arcReach);
    t.field("hitShake", &CombatFeedback::hitShake, 0.0f, 1000.0f);
    t.field("hitShakeTime", &CombatFeedback::hitShakeTime, 0.0f, 10.0f);
    t.field("hits", &CombatFeedback::hits);
    t.field("kills", &CombatFeedback::kills);
    t.field("wounds", &CombatFeedback::wounds);
    t.field("damageTurn", &CombatFeedback::damageTurn);
    // The three shown flags are computed from the timers, so their setters ignore what is written.
    t.property<bool>(
        "hitShown", [](CombatFeedback& f) { return f.hitShown(); }, [](CombatFeedback&, bool) {});
    t.property<bool>(
        "killShown", [](CombatFeedback& f) { return f.killShown(); }, [](CombatFeedback&, bool) {});
    t.property<bool>(
        "arcShown", [](CombatFeedback& f) { return f.arcShown(); }, [](CombatFeedback&, bool) {});
}

namespace {
// Holds plain pointers in the order of enabling, so an instance has to leave through onDisable
// before it goes.
std::vector<CombatFeedback*>& enabledList() {
    static std::vector<CombatFeedback*> list;
    return list;
}
// Initialised for its side effect: the enrolled callback empties the list, so that no pointer from
// one world is left for the next.
[[maybe_unused]] const bool kEnrolled =
    World::enroll("combat feedback", World::Scope::World, 0, [] { enabledList().clear(); });
}  // namespace

// When the last one enabled is switched off, the one enabled before it takes over again.
CombatFeedback* CombatFeedback::current() {
    auto& list = enabledList();
    return list.empty() ? nullptr : list.back();
}

void CombatFeedback::onEnable() {
    auto& list = enabledList();
    // Enabling twice must not list an instance twice or move it to the back.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void CombatFeedback::onDisable() {
    std::erase(enabledList(), this);
}

// Reads each graphic's opacity while it is still as authored, then hides the element until a timer
// shows it.
CombatFeedback::Faded CombatFeedback::faded(const Ref<GameObject>& shown) {
    Faded f;
    f.shown = shown;
    if (GameObject* o = shown.tryGet()) {
        for (Graphic* g : o->getComponentsInChildren<Graphic>(true))
            f.graphics.emplace_back(Ref<Graphic>(g), g->color.w);
        o->setActive(false);
    }
    return f;
}

void CombatFeedback::awake() {
    hit_ = faded(hitMarker);
    kill_ = faded(killMarker);
    arc_ = faded(damageArc);
}

void CombatFeedback::report(const Health& struck, const HitRecord& hit) {
    if (CombatFeedback* shown = current()) shown->hitLanded(struck, hit);
}

vec3 CombatFeedback::sourceOf(const HitRecord& hit) {
    if (Combatant* attacker = hit.attacker.tryGet()) return attacker->transform().position();
    if (hit.hitType == HitType::Explosion) return hit.position;
    return hit.position + normalizedOrZero(hit.normal);
}

// Works on the ground plane, so height differences do not count. A source straight to the right
// gives across 1 and along 0, hence atan2(-1, 0), which is -90: a quarter turn clockwise.
float CombatFeedback::arcTurn(const vec3& at, const vec3& source, const vec3& viewForward, const vec3& viewUp) {
    // The view's heading on the ground; looking straight down, the top of the screen leads.
    vec3 ahead = normalizedOrZero(projectOnPlane(viewForward, kUp));
    if (ahead == vec3(0.0f)) ahead = normalizedOrZero(projectOnPlane(viewUp, kUp));
    if (ahead == vec3(0.0f)) return 0.0f;
    vec3 right = glm::cross(kUp, ahead);
    vec3 to = projectOnPlane(source - at, kUp);
    float across = glm::dot(to, right), along = glm::dot(to, ahead);
    if (across * across + along * along < 1e-8f) return 0.0f;
    return std::atan2(-across, along) * kRad2Deg;
}

void CombatFeedback::hitLanded(const Health& struck, const HitRecord& hit) {
    Combatant* me = hero.tryGet();
    if (!me) {
        if (!reportedNoHero_) Log::error(describe() + ": field 'hero' is unset; no hit is shown");
        reportedNoHero_ = true;
        return;
    }
    GameObject& body = me->gameObject();
    // The Health that was struck may sit on the hero's own object or anywhere below it.
    if (&struck.gameObject() == &body || struck.gameObject().isDescendantOf(body)) {
        // The hero's own wound: the arc towards its source and a jolt of the view.
        if (hit.attacker.tryGet() == me) return;  // his own rocket at his feet shows no attacker
        wounds = saturatingAdd(wounds, 1);
        // Kept as a point and not as an angle, so lateUpdate can turn the arc again as the hero or
        // the view moves. A newer wound replaces the source and restarts the time.
        arcSource_ = sourceOf(hit);
        arcLeft_ = arcTime;
        if (FollowCamera* cam = FollowCamera::main())
            cam->shake(body.transform().position(), hitShake, hitShakeTime);
        return;
    }
    if (hit.attacker.tryGet() != me) return;
    if (struck.health <= 0.0f) {
        kills = saturatingAdd(kills, 1);
        killLeft_ = killTime;
        // The two markers share the crosshair: a kill puts out the hit marker, and a hit during
        // the kill flash is counted but not shown.
        markerLeft_ = 0.0f;
    } else {
        hits = saturatingAdd(hits, 1);
        if (killLeft_ <= 0.0f) markerLeft_ = markerTime;
    }
}

// With a total of 1.6 s, the element is at full opacity until 0.8 s are left; at 0.4 s the share
// is 0.25 and the opacity half of its recorded value.
void CombatFeedback::fade(Faded& f, float left, float total) {
    GameObject* o = f.shown.tryGet();
    if (!o) return;
    bool on = left > 0.0f;
    if (o->activeSelf() != on) o->setActive(on);
    if (!on) return;
    float share = total > 0.0f ? clamp01(left / total) : 0.0f;
    // Full for the first half, then fading out.
    float alpha = std::min(1.0f, share * 2.0f);
    for (auto& [graphic, full] : f.graphics)
        if (Graphic* g = graphic.tryGet()) g->color.w = full * alpha;
}

void CombatFeedback::lateUpdate() {
    float dt = Time::deltaTime();
    // Time is taken off before drawing, so a mark whose time is no longer than the frame is never
    // seen.
    markerLeft_ = std::max(0.0f, markerLeft_ - dt);
    killLeft_ = std::max(0.0f, killLeft_ - dt);
    arcLeft_ = std::max(0.0f, arcLeft_ - dt);
    fade(hit_, markerLeft_, markerTime);
    fade(kill_, killLeft_, killTime);
    fade(arc_, arcLeft_, arcTime);
    // damageTurn keeps its last value once the arc is gone.
    if (arcLeft_ <= 0.0f) return;
    Combatant* me = hero.tryGet();
    Camera* cam = Camera::main();
    if (!me || !cam) return;
    Transform& view = cam->transform();
    damageTurn = arcTurn(me->transform().position(), arcSource_, view.forward(), view.up());
    if (GameObject* arc = arc_.shown.tryGet()) {
        glm::ivec2 pixels = Screen::size();
        vec2 screen(static_cast<float>(pixels.x), static_cast<float>(pixels.y));
        float a = damageTurn * kDeg2Rad;
        // Offset from the middle of the screen. At 1920 by 1080 with the default reach, turn 0
        // puts the arc 432 pixels up, and turn -90 puts it about 806 pixels to the right.
        vec2 out(-std::sin(a) * arcReach.x * screen.x, std::cos(a) * arcReach.y * screen.y);
        Transform& t = arc->transform();
        t.setPosition(vec3(screen * 0.5f + out, t.position().z));
        t.setEulerAngles(vec3(0.0f, 0.0f, damageTurn));
    }
}

}  // namespace tobbin
