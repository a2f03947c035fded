#pragma once
// What a collision callback is told: the other collider, its body, how fast the two met and
// where they touch. A Collision is built for one callback and is only valid during it.

#include <array>
#include <cstddef>

#include "platform/math/Math.h"

namespace tobbin {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    vec3 point{0.0f};
    // Points from the other collider towards this one.
    vec3 normal{0.0f};
    // Negative while the shapes overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    static constexpr size_t kMaxContacts = 4;

    // The other side of the contact.
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // nullptr for a static collider
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    // Velocity of the other side relative to this one at the contact, taken before the physics
    // step that found the contact, so it is the speed of the impact.
    vec3 relativeVelocity{0.0f};
    // The total impulse the step applied to resolve the contact.
    vec3 impulse{0.0f};
    std::array<ContactPoint, kMaxContacts> contacts{};
    size_t contactCount = 0;

    const ContactPoint& contact(size_t index) const { return contacts[index]; }
};

}  // namespace tobbin
