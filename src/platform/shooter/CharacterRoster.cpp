/*
 * Keeps one process-wide list of characters and answers questions about it by walking that list.
 * Health components enter through add() and leave through remove(); the list itself never tests
 * whether a Health is alive, so that pairing is what keeps the dead out. Entries hold Refs, and
 * living() turns one into a usable pointer or nullptr before a walk touches it. The actor is
 * looked up again through actorOf() as long as the entry has none.
 */
#include "platform/shooter/CharacterRoster.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/services/Platform.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Health.h"

namespace tobbin {

// A function-local static is built on first use, so a caller running during static initialisation
// still finds a valid list.
std::vector<CharacterRoster::Entry>& CharacterRoster::entries() {
    static std::vector<Entry> list;
    return list;
}

Health* CharacterRoster::living(const Entry& e) {
    Health* h = e.health.tryGet();
    if (!h || !h->isAttached() || h->gameObject().isDestroyed()) return nullptr;
    return h;
}

void CharacterRoster::dropGone() {
    std::erase_if(entries(), [](const Entry& e) { return !e.health; });
}

std::vector<CharacterRoster::Character> CharacterRoster::all() {
    dropGone();
    auto& list = entries();
    std::vector<Character> out;
    out.reserve(list.size());
    // By reference, because actorOf() may store a late-found actor in the entry.
    for (auto& e : list) {
        Health* h = living(e);
        if (!h) continue;
        out.push_back({&h->gameObject(), actorOf(e, *h), h});
    }
    return out;
}

Combatant* CharacterRoster::actorOf(Entry& e, Health& h) {
    Combatant* actor = e.actor.tryGet();
    if (!actor && (actor = h.getComponent<Combatant>())) e.actor = Ref<Combatant>(actor);
    return actor;
}

GameObject* CharacterRoster::nearestEnemy(const Combatant& actor, const vec3& point, const GameObject* except) {
    dropGone();
    GameObject* best = nullptr;
    float bestD = 1e30f;
    for (auto& e : entries()) {
        Health* h = living(e);
        if (!h || &h->gameObject() == except) continue;
        Combatant* other = actorOf(e, *h);
        if (!other || !actor.isEnemyOf(*other)) continue;
        float d = glm::length(h->gameObject().transform().position() - point);
        if (d < bestD) bestD = d, best = &h->gameObject();
    }
    return best;
}

vec3 CharacterRoster::crowding(const Combatant& actor, const vec3& point, const GameObject* except, float radius) {
    vec3 push(0.0f);
    // Written as a negated test so that a NaN radius is refused along with zero and negative ones,
    // before the division by radius below.
    if (!(radius > 0.0f)) return push;
    dropGone();
    for (auto& e : entries()) {
        Health* h = living(e);
        if (!h || &h->gameObject() == except) continue;
        Combatant* other = actorOf(e, *h);
        if (!other || other == &actor || actor.isEnemyOf(*other)) continue;
        vec3 away = point - h->gameObject().transform().position();
        away.y = 0.0f;
        float d = glm::length(away);
        if (d >= radius) continue;
        // Two standing on one spot part along a way of their own: the order they joined in.
        vec3 dir = d > 1e-3f ? away / d : vec3(std::sin(static_cast<float>(&e - entries().data())), 0.0f,
                                                  std::cos(static_cast<float>(&e - entries().data())));
        // With radius 2, a friend 0.5 away adds a push of length 0.75 and one 1.5 away adds 0.25.
        push += dir * (1.0f - d / radius);
    }
    return push;
}

int CharacterRoster::count() {
    int n = 0;
    for (auto& e : entries())
        n += living(e) ? 1 : 0;
    return n;
}

bool CharacterRoster::contains(const GameObject& object) {
    for (auto& e : entries()) {
        // An entry without a recorded object cannot be ruled out here, so it goes on to the check
        // through its Health.
        if (e.object && e.object != &object) continue;
        if (Health* h = living(e); h && &h->gameObject() == &object) return true;
    }
    return false;
}

// Adding the same Health twice keeps the first entry and its place in the joining order.
void CharacterRoster::add(Health& health) {
    auto& list = entries();
    for (auto& e : list)
        if (e.health.tryGet() == &health) return;
    Combatant* actor = health.isAttached() ? health.getComponent<Combatant>() : nullptr;
    list.push_back({Ref<Health>(&health), Ref<Combatant>(actor), health.isAttached() ? &health.gameObject() : nullptr});
}

void CharacterRoster::remove(Health& health) {
    std::erase_if(entries(), [&](const Entry& e) { return !e.health || e.health.tryGet() == &health; });
}

[[maybe_unused]] const bool kEnrolled =
    World::enroll("character roster", World::Scope::World, 0, [] { CharacterRoster::clear(); });

void CharacterRoster::clear() {
    entries().clear();
}

vec3 CharacterRoster::viewportPoint(const GameObject& object) {
    Camera* cam = Camera::main();
    if (!cam) return vec3(0.0f);
    return cam->worldToViewportPoint(object.transform().position());
}

bool CharacterRoster::isInSight(const vec3& v, float margin) {
    vec2 screen = vec2(Platform::screenSize());
    float edgeY = -margin;
    // The margin is a share of the height, so x is scaled by the aspect ratio. On a 1600 by 900
    // screen, margin -0.01 gives edgeY 0.01 and edgeX 0.005625, and x must lie between 0.005625
    // and 0.994375.
    float edgeX = screen.x > 0 ? -margin * screen.y / screen.x : edgeY;
    return v.z > 0.0f && v.y >= edgeY && v.y <= 1.0f - edgeY && v.x >= edgeX && v.x <= 1.0f - edgeX;
}

}  // namespace tobbin
