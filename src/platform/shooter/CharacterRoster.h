#pragma once
// The registry of living characters: every enabled, living Health with its object and actor.
// A character leaves it when it dies, is switched off or destroyed. Enemy brains look for
// targets here, alerts find their listeners here and the enemy indicators walk it each frame.
// Every character asks it each frame, so it keeps its entries ready, each with its actor found
// when it joined: a question costs a walk over the entries, never a search of the components.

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

    // The living characters now, in the order they joined. A copy: the roster may change while
    // it is walked (a character shot in the walk leaves it).
    static std::vector<Character> all();
    static int count();
    static bool contains(const GameObject& object);
    // The living character nearest to `point` whose actor `actor` is an enemy of, other than
    // `except`; the first in joining order on a tie, nullptr when there is none. Walks the
    // entries without copying them: every enemy brain without a target asks it each frame.
    static GameObject* nearestEnemy(const Combatant& actor, const vec3& point, const GameObject* except);

    // How the living friends of `actor` (characters he is no enemy of) crowd `point` on the
    // ground: the sum over those nearer than `radius` of the way away from each, weighted from 1
    // touching to 0 at the radius; zero when none is near. `except` (himself) is left out.
    static vec3 crowding(const Combatant& actor, const vec3& point, const GameObject* except, float radius);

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
        Ref<Combatant> actor;  // unset until the object has one (added after the Health)
        // The object the Health sat on when it joined (nullptr if it was on none): compared
        // before the Health is looked at, so that a search for one object reads no other's.
        const GameObject* object = nullptr;
    };
    // The entry's actor, looked up and kept if it was not there when the entry joined.
    static Combatant* actorOf(Entry& e, Health& h);
    static std::vector<Entry>& entries();
    // The entry's Health while it counts as living: attached to an object not being destroyed.
    static Health* living(const Entry& e);
    // Drops entries whose Health went with its scene without saying goodbye.
    static void dropGone();
};

}  // namespace tobbin
