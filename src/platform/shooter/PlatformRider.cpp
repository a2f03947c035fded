/*
 * Moves a character along with the floor under it. Each physics step casts down for the floor, and
 * if it is the same one as last step, applies the change in its pose to the character. The floor's
 * pose is stored last, for the next step to compare with; a newly found floor therefore carries
 * nothing until then.
 */
#include "platform/shooter/PlatformRider.h"

#include "platform/core/Registration.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace tobbin {

void PlatformRider::fixedUpdate() {
    Transform& me = transform();
    Transform* floor = nullptr;
    vec3 from = me.position() + vec3(0, 0.2f, 0);
    // The ray starts 0.2 above the feet, so the same 0.2 is added to keep probe measured from the
    // feet.
    float left = probe + 0.2f;
    for (int i = 0; i < 3 && left > 0.0f; ++i) {
        RaycastHit hit;
        if (!Physics::raycast(from, -kUp, hit, left, Physics::kDefaultRaycastLayers, QueryTriggers::Ignore))
            break;
        GameObject& o = hit.collider->gameObject();
        if (&o != &gameObject() && !o.isDescendantOf(gameObject())) {
            floor = &o.transform();
            break;
        }
        // The character's own collider was hit: go on just below it with what is left of the
        // reach.
        from.y -= hit.distance + 0.01f;
        left -= hit.distance + 0.01f;
    }
    Transform* was = riding.tryGet();
    if (floor && floor == was) {
        // Carry the feet along with the floor's own motion since the last step.
        quat turn = floor->rotation() * glm::inverse(lastRotation_);
        vec3 local = me.position() - lastPosition_;
        // Turns the offset from the floor's old origin and adds it to the new one, so feet away
        // from the centre of a turning floor swing round with it.
        vec3 carried = floor->position() + turn * local;
        float yaw = quatToEuler(turn).y;
        if (!approximately(carried, me.position()) || std::abs(yaw) > 1e-4f) {
            // Only the yaw is passed on, so a tilting floor does not tilt the character.
            me.setPositionAndRotation(carried, angleAxis(yaw, kUp) * me.rotation());
        }
    }
    riding = floor;
    if (floor) {
        lastPosition_ = floor->position();
        lastRotation_ = floor->rotation();
    }
}

TOBBIN_REGISTER(PlatformRider) {
    t.field("probe", &PlatformRider::probe);
    t.field("riding", &PlatformRider::riding);
}

}  // namespace tobbin
