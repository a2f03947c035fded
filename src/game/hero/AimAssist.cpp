/*
 * Turns the follow camera a little each frame towards an enemy near the crosshair. update() runs
 * the checks that can rule the pull out, then hands the camera to assist(), which takes the aim
 * ray from it, has pick() choose an enemy by angle and pull() make the turn. The result is written
 * straight into the camera's yaw and pitch. target is emptied at the start of each update, so it
 * never keeps an enemy from an earlier frame.
 */
#include "game/hero/AimAssist.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/CharacterRoster.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Firearm.h"
#include "platform/shooter/FollowCamera.h"

namespace tobbin {

TOBBIN_REGISTER(AimAssist) {
    t.field("camera", &AimAssist::camera);
    t.field("strength", &AimAssist::strength, 0.0f, 720.0f);
    t.field("cone", &AimAssist::cone, 0.0f, 90.0f);
    t.field("reach", &AimAssist::reach, 0.0f, 1000.0f);
    t.field("chestHeight", &AimAssist::chestHeight, -10.0f, 10.0f);
    t.field("target", &AimAssist::target);
}

void AimAssist::awake() {
    actor_ = getComponent<Combatant>();
    if (!actor_) Log::error(describe() + ": needs a Combatant on the same object; it pulls towards nobody");
}

// Pointer 0 anywhere in the list rules the finger out, even with other touches down; an empty list
// gives false too.
bool AimAssist::touchAiming() {
    // The look button of the mouse, or the mouse pressed on the screen (pointer 0): a mouse aims.
    if (Input::getMouseButton(1)) return false;
    bool finger = false;
    for (const Pointer& p : Input::pointers()) {
        if (p.id == 0) return false;
        finger = true;
    }
    return finger;
}

bool AimAssist::inTheOpen(const vec3& origin, const GameObject& enemy, const vec3& point) const {
    vec3 to = point - origin;
    float length = glm::length(to);
    // A point at the ray's start has no direction to divide out, so it counts as visible.
    if (length < 1e-3f) return true;
    vec3 dir = to / length;
    vec3 from = origin;
    float left = length;
    // The ray leaves from the camera, behind the hero: it steps through his own body.
    for (int i = 0; i < 6 && left > 0.0f; ++i) {
        RaycastHit hit;
        if (!Physics::raycast(from, dir, hit, left, Physics::kDefaultRaycastLayers, QueryTriggers::Ignore))
            return true;
        const GameObject& struck = hit.collider->gameObject();
        if (&struck == &enemy || struck.isDescendantOf(enemy)) return true;
        if (&struck != &gameObject() && !struck.isDescendantOf(gameObject())) return false;
        // The extra centimetre starts the next ray just past the surface struck, so the same spot
        // does not stop it again.
        float step = hit.distance + 0.01f;
        from += dir * step;
        left -= step;
    }
    // Reached when the hero's own parts have used up the length or all six casts: nothing foreign
    // was met, so the enemy counts as visible.
    return true;
}

// Only the enemy with the smallest angle gets the ray test, so when something hides him the answer
// is nullptr, not the next best.
GameObject* AimAssist::pick(const vec3& origin, const vec3& forward) const {
    if (!actor_ || sqrMagnitude(forward) < 1e-12f) return nullptr;
    GameObject* best = nullptr;
    // Starting at the cone makes the limit and the search one comparison: with a cone of 9,
    // enemies at 6, 4 and 8 degrees give 6, then 4, and the one at 8 is skipped.
    float bestAngle = cone;
    vec3 bestPoint(0.0f);
    for (const CharacterRoster::Character& ch : CharacterRoster::all()) {
        if (!ch.object || ch.object == &gameObject() || !ch.actor || !actor_->isEnemyOf(*ch.actor)) continue;
        vec3 point = ch.object->transform().position() + vec3(0.0f, chestHeight, 0.0f);
        vec3 to = point - origin;
        float d2 = sqrMagnitude(to);
        if (d2 < 1e-6f || d2 > reach * reach) continue;
        float angle = angleBetween(forward, to);
        if (angle > bestAngle) continue;
        best = ch.object, bestAngle = angle, bestPoint = point;
    }
    if (best && !inTheOpen(origin, *best, bestPoint)) return nullptr;
    return best;
}

float AimAssist::pull(FollowCamera& cam, const vec3& point, float maxStep) {
    vec3 dir = normalizedOrZero(point - cam.aimOrigin());
    if (dir == vec3(0.0f) || !(maxStep > 0.0f)) return 0.0f;
    // The camera's yaw turns about the vertical from +z; a positive pitch looks down.
    float wantYaw = std::atan2(dir.x, dir.z) * kRad2Deg;
    // The inner clamp keeps a rounding error from pushing asin out of its domain; the outer one
    // keeps the goal within what the camera can reach.
    float wantPitch = std::clamp(-std::asin(std::clamp(dir.y, -1.0f, 1.0f)) * kRad2Deg, cam.minPitch, cam.maxPitch);
    float dYaw = deltaAngle(cam.yaw, wantYaw);
    float dPitch = wantPitch - cam.pitch;
    float off = std::sqrt(dYaw * dYaw + dPitch * dPitch);
    if (off < 1e-4f) return 0.0f;
    float share = std::min(1.0f, maxStep / off);
    cam.yaw = repeat(cam.yaw + dYaw * share, 360.0f);
    cam.pitch = std::clamp(cam.pitch + dPitch * share, cam.minPitch, cam.maxPitch);
    return off * share;
}

GameObject* AimAssist::assist(FollowCamera& cam, float dt) {
    vec3 origin = cam.aimOrigin(), forward = cam.aimDirection();
    GameObject* enemy = pick(origin, forward);
    target = Ref<GameObject>(enemy);
    if (!enemy) return nullptr;
    vec3 point = enemy->transform().position() + vec3(0.0f, chestHeight, 0.0f);
    // Full strength on the crosshair, half at the cone's rim: the lock lets go softly.
    float off = angleBetween(forward, point - origin);
    // With a cone of 9 and an enemy 4.5 degrees off, falloff is 0.75, so a strength of 45 turns
    // 33.75 degrees a second. A cone of 0 would divide by zero, so it gives no pull.
    float falloff = cone > 0.0f ? 1.0f - 0.5f * clamp01(off / cone) : 0.0f;
    pull(cam, point, strength * falloff * dt);
    return enemy;
}

void AimAssist::update() {
    target.reset();
    if (Time::timeScale() <= 0.0f || !touchAiming()) return;
    FollowCamera* cam = camera.tryGet();
    // The main camera stands in only when none was ever assigned; an assigned one that no longer
    // resolves leaves the assist idle.
    if (!cam && !camera.wasSet()) cam = FollowCamera::main();
    if (!cam || !cam->isActiveAndEnabled()) return;
    // A gun in hand, and the finger firing or dragging the view: the bat and bare hands aim at
    // nothing, and a finger on the stick alone only walks.
    BodyMotor* motor = getComponent<BodyMotor>();
    Firearm* gun = motor ? motor->currentWeapon() : nullptr;
    if (!gun || gun->isMelee) return;
    bool looking = Input::getAxis("Mouse X") != 0.0f || Input::getAxis("Mouse Y") != 0.0f;
    if (!Input::getButton("Fire") && !looking && !(motor && motor->aiming)) return;
    assist(*cam, Time::deltaTime());
}

}  // namespace tobbin
