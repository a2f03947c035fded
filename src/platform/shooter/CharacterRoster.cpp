#include "platform/shooter/CharacterRoster.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/services/Platform.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Health.h"

namespace tobbin {

std::vector<CharacterRoster::Entry>& CharacterRoster::entries() {
    static std::vector<Entry> list;
    return list;
}

std::vector<CharacterRoster::Character> CharacterRoster::all() {
    auto& list = entries();
    // Components that went with their scene never said goodbye: drop them here.
    std::erase_if(list, [](const Entry& e) { return !e.health; });
    std::vector<Character> out;
    out.reserve(list.size());
    for (auto& e : list) {
        Health& h = *e.health.tryGet();
        if (!h.isAttached() || h.gameObject().isDestroyed()) continue;
        out.push_back({&h.gameObject(), h.getComponent<Combatant>(), &h});
    }
    return out;
}

bool CharacterRoster::contains(const GameObject& object) {
    for (auto& c : all())
        if (c.object == &object) return true;
    return false;
}

void CharacterRoster::add(Health& health) {
    auto& list = entries();
    for (auto& e : list)
        if (e.health.tryGet() == &health) return;
    list.push_back({Ref<Health>(&health)});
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
    float edgeX = screen.x > 0 ? -margin * screen.y / screen.x : edgeY;
    return v.z > 0.0f && v.y >= edgeY && v.y <= 1.0f - edgeY && v.x >= edgeX && v.x <= 1.0f - edgeX;
}

}  // namespace tobbin
