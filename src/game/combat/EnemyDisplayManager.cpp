/*
 * Keeps a health bar over each marked character in sight and an arrow for each marked one that has
 * no bar. lateUpdate makes two rounds, bars first, because the arrow round asks barOf who already
 * has one. In both, indicatorFor reuses or creates the indicator and stamps its record with pass_,
 * and dropUnkept then destroys those whose stamp is old. The records are keyed by address, so each
 * also holds a Ref that tells whether the character is still the same one.
 */
#include "game/combat/EnemyDisplayManager.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/shooter/CharacterRoster.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/HealthBar.h"

namespace tobbin {

TOBBIN_REGISTER(EnemyDisplayManager) {
    t.field("HealthPrototype", &EnemyDisplayManager::HealthPrototype);
    t.field("ArrowPrototype", &EnemyDisplayManager::ArrowPrototype);
    t.field("Player", &EnemyDisplayManager::Player);
    t.field("Offset", &EnemyDisplayManager::Offset);
    t.field("HeadHeight", &EnemyDisplayManager::HeadHeight, -100.0f, 100.0f);
    // The counts are worked out on reading; writing to them does nothing.
    t.property<int>(
        "barCount", [](EnemyDisplayManager& m) { return m.barCount(); }, [](EnemyDisplayManager&, int) {});
    t.property<int>(
        "arrowCount", [](EnemyDisplayManager& m) { return m.arrowCount(); },
        [](EnemyDisplayManager&, int) {});
}

namespace {
// In sight: at least 1 % of the screen height inside every edge.
constexpr float kSightMargin = -0.01f;
// Viewport coordinates outside this band count as off the edge; arrows are kept inside it.
constexpr float kEdgeLow = 0.05f;
constexpr float kEdgeHigh = 0.95f;
}  // namespace

// Top and bottom are tested first because they also settle the corners. (0.97, 0.5) gives -90 and
// (0.97, 0.98) gives -45; a point inside the band gives 0, an arrow pointing up.
float EnemyDisplayManager::arrowAngle(vec2 v) {
    bool right = v.x > kEdgeHigh, left = v.x < kEdgeLow;
    bool top = v.y > kEdgeHigh, bottom = v.y < kEdgeLow;
    if (top) return right ? -45.0f : left ? 45.0f : 0.0f;
    if (bottom) return right ? -135.0f : left ? 135.0f : 180.0f;
    return right ? -90.0f : left ? 90.0f : 0.0f;
}

// The hero is on his own side and so is never marked. While Player is unset, every character with
// an actor is.
bool EnemyDisplayManager::marks(const Combatant* actor) const {
    if (!actor) return false;
    const Combatant* hero = Player.tryGet();
    return !hero || actor->side != hero->side;
}

GameObject* EnemyDisplayManager::barOf(const GameObject& character) const {
    auto it = bars_.find(&character);
    // The address alone is not enough: a new character may stand where a deleted one did, and must
    // not be given his bar.
    return it != bars_.end() && it->second.who.tryGet() == &character ? it->second.shown.tryGet() : nullptr;
}

GameObject* EnemyDisplayManager::arrowOf(const GameObject& character) const {
    auto it = arrows_.find(&character);
    return it != arrows_.end() && it->second.who.tryGet() == &character ? it->second.shown.tryGet() : nullptr;
}

GameObject* EnemyDisplayManager::indicatorFor(Indicators& list, GameObject& character,
                                              const TemplateRef& prototype, bool bar) {
    // Creates an empty record on first sight. If instantiating fails below, the record stays with
    // nothing shown, and the next frame that asks tries again.
    Indicator& entry = list[&character];
    entry.pass = pass_;
    // Another character at the address of one gone this frame is a new one: his own indicator.
    if (entry.who.tryGet() != &character) {
        if (GameObject* old = entry.shown.tryGet()) Runtime::get().destroy(*old);
        entry.shown.reset();
        entry.who = Ref<GameObject>(&character);
    }
    // An indicator destroyed from elsewhere is replaced by a new one.
    if (GameObject* shown = entry.shown.tryGet(); shown && !shown->isDestroyed()) return shown;
    GameObject* made =
        Runtime::get().instantiate(prototype.name, vec3(0.0f), quat(1.0f, 0.0f, 0.0f, 0.0f), &gameObject());
    if (!made) return nullptr;  // the template's fault is logged by the loader
    entry.shown = Ref<GameObject>(made);
    if (bar) {
        if (auto* widget = made->getComponentInChildren<HealthBar>(true)) {
            widget->target = Ref<GameObject>(&character);
        } else if (!reportedNoWidget_) {
            reportedNoWidget_ = true;
            Log::error(describe() + ": the template '" + prototype.name +
                       "' of field 'HealthPrototype' has no HealthBar; its bars show no health");
        }
    }
    return made;
}

void EnemyDisplayManager::dropUnkept(Indicators& list) {
    for (auto it = list.begin(); it != list.end();) {
        // An old stamp means that nobody asked for the indicator this round: the character is
        // gone, no longer marked, or in the wrong place for this kind.
        if (it->second.pass == pass_) {
            ++it;
            continue;
        }
        if (GameObject* shown = it->second.shown.tryGet()) Runtime::get().destroy(*shown);
        it = list.erase(it);
    }
}

void EnemyDisplayManager::lateUpdate() {
    glm::ivec2 screenPixels = Screen::size();
    vec2 screen(static_cast<float>(screenPixels.x), static_cast<float>(screenPixels.y));
    std::vector<CharacterRoster::Character> characters = CharacterRoster::all();

    // The new number makes all stamps old until indicatorFor renews them. It advances even when
    // the prototype is empty, so that dropUnkept then clears the whole list.
    ++pass_;
    if (!HealthPrototype.empty()) {
        for (const auto& ch : characters) {
            if (!marks(ch.actor)) continue;
            vec3 v = CharacterRoster::viewportPoint(*ch.object);
            // Sight is judged at the character's own viewport point; the head point computed below
            // only places the bar.
            if (!CharacterRoster::isInSight(v, kSightMargin)) continue;
            GameObject* bar = indicatorFor(bars_, *ch.object, HealthPrototype, true);
            if (!bar) continue;
            if (!bar->activeSelf()) bar->setActive(true);
            if (Camera* cam = Camera::main(); cam && HeadHeight != 0.0f) {
                v = cam->worldToViewportPoint(ch.object->transform().position() +
                                              vec3(0.0f, HeadHeight, 0.0f));
            }
            Transform& t = bar->transform();
            // Both parts of Offset are scaled by the screen's height, so 0.1 is 108 pixels either
            // way at 1080 and the shift keeps its shape on a wider screen.
            t.setPosition(vec3(v.x * screen.x + Offset.x * screen.y, v.y * screen.y + Offset.y * screen.y,
                               t.position().z));
        }
    }
    dropUnkept(bars_);

    ++pass_;
    if (!ArrowPrototype.empty()) {
        for (const auto& ch : characters) {
            // With no bar to be had, as when HealthPrototype is empty, a character in sight gets
            // an arrow too.
            if (!marks(ch.actor) || barOf(*ch.object)) continue;
            vec3 v = CharacterRoster::viewportPoint(*ch.object);
            vec2 p(v.x, v.y);
            if (v.z < 0.0f) p = vec2(1.0f) - p;  // behind the camera: the other way round
            // Must be taken before the clamp. At x 1.3 the angle is -90, but the clamped 0.95 no
            // longer counts as past the edge and would give 0.
            float angle = arrowAngle(p);
            p = glm::clamp(p, vec2(kEdgeLow), vec2(kEdgeHigh));
            GameObject* arrow = indicatorFor(arrows_, *ch.object, ArrowPrototype, false);
            if (!arrow) continue;
            if (!arrow->activeSelf()) arrow->setActive(true);
            Transform& t = arrow->transform();
            t.setPosition(vec3(p.x * screen.x, p.y * screen.y, t.position().z));
            vec3 e = t.eulerAngles();
            // Only the turn in the screen's plane is set; the template's other two angles are
            // kept.
            t.setEulerAngles(vec3(e.x, e.y, angle));
        }
    }
    dropUnkept(arrows_);
}

void EnemyDisplayManager::onDestroy() {
    // The indicators are children and go with this object; only the records are left to drop.
    bars_.clear();
    arrows_.clear();
}

}  // namespace tobbin
