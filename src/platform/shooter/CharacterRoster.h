#pragma once
// The registry of living characters: every enabled, living Health with its object and actor.
// A character leaves it when it dies, is switched off or destroyed. Enemy brains look for
// targets here, alerts find their listeners here and the enemy indicators walk it each frame.

#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

class Combatant;
class Health;

class CharacterRoster {
public:
    struct Character {
        GameObject* object = nullptr;
        Combatant* actor = nullptr;  // nullptr for a character without a Combatant
        Health* health = nullptr;
    };

    // The living characters now, in the order they joined.
    static std::vector<Character> all();
    static int count() { return static_cast<int>(all().size()); }
    static bool contains(const GameObject& object);

    static void add(Health& health);
    static void remove(Health& health);
    static void clear();

    // The object's position seen by the main camera: x and y in viewport units, z the depth
    // (negative behind the camera); all zero when there is no main camera.
    static vec3 viewportPoint(const GameObject& object);
    // In front of the camera and inside the screen by -margin × screen height on every edge
    // (margin -0.01: at least 1 % of the screen height inside).
    static bool isInSight(const vec3& viewport, float margin);

private:
    struct Entry {
        Ref<Health> health;
    };
    static std::vector<Entry>& entries();
};

}  // namespace tobbin
