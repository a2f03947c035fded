#include "game/hero/AbilitiesHandler.h"

#include "game/hero/SwingState.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/Health.h"

namespace tobbin {

TOBBIN_REGISTER(AbilitiesHandler) {
    t.field("Player", &AbilitiesHandler::Player);
    t.field("anim", &AbilitiesHandler::anim);
    t.field("rigidbody", &AbilitiesHandler::rigidbody);
    t.field("defaultSwingTime", &AbilitiesHandler::defaultSwingTime);
    t.field("swingTime", &AbilitiesHandler::swingTime);
    t.field("lineOne", &AbilitiesHandler::lineOne);
    t.field("isSwingFalse", &AbilitiesHandler::isSwingFalse);
    t.field("point1", &AbilitiesHandler::point1);
    t.field("point2", &AbilitiesHandler::point2);
    t.op("playerSwingFunction", &AbilitiesHandler::playerSwingFunction);
    t.op("SwingFunction", &AbilitiesHandler::SwingFunction);
    t.op("noSwing", &AbilitiesHandler::noSwing);
    t.op("hideLine", &AbilitiesHandler::hideLine);
}

void AbilitiesHandler::start() {
    GameObject* hero = Player.tryGet();
    if (!hero) {
        Log::error(describe() + ": no Player to swing");
        return;
    }
    anim = Ref<Animator>(hero->getComponent<Animator>());
    rigidbody = Ref<Rigidbody>(hero->getComponent<Rigidbody>());
    lineOne = Ref<LineRenderer>(hero->getComponent<LineRenderer>());
    if (!anim) Log::error(describe() + ": the Player has no Animator");
    if (!rigidbody) Log::error(describe() + ": the Player has no Rigidbody");
    if (LineRenderer* line = lineOne.tryGet()) {
        line->setEnabled(false);
        line->setPositionCount(2);
        line->setWidth(0.1f, 0.25f);
    } else {
        Log::error(describe() + ": the Player has no LineRenderer for the rope");
    }
}

bool AbilitiesHandler::swinging() const {
    Animator* a = anim.tryGet();
    return a && inSwingState(*a);
}

bool AbilitiesHandler::heroDead() const {
    GameObject* hero = Player.tryGet();
    Health* health = hero ? Health::of(*hero) : nullptr;
    return health && !health->isAlive();
}

void AbilitiesHandler::update() {
    // A paused game takes no swing from the keyboard.
    if (Input::getKeyDown("P") && Time::timeScale() > 0.0f) SwingFunction();
    // A death in the air lets go of the rope: the body falls instead of hanging where he died.
    if (flying_ && heroDead()) {
        land();
        swingTime = 0.0f;
        return;
    }
    if (!swinging()) return;
    GameObject* hero = Player.tryGet();
    if (!hero) return;
    Transform& tr = hero->transform();
    float dt = Time::deltaTime();
    vec3 move = tr.transformDirection(kSwingVelocity * dt);
    float length = glm::length(move);
    bool blocked = false;
    if (length > 1e-6f) {
        // Stop a hair short of whatever the flight would run into, and land there.
        constexpr float kSkin = 0.02f;
        float free = sweep(move);
        if (free < length) {
            move *= std::max(0.0f, free - kSkin) / length;
            blocked = true;
        }
    }
    tr.setPosition(tr.position() + move);
    swingTime += dt;
    if (swingTime > defaultSwingTime) {
        noSwing();
        swingTime = 0.0f;
    } else if (blocked) {
        // Something in the way ends the flight early, as the time would (the landing may be held).
        noSwing();
        if (!flying_) swingTime = 0.0f;
    }
}

void AbilitiesHandler::lateUpdate() {
    LineRenderer* line = lineOne.tryGet();
    if (!line) return;
    if (swinging()) {
        // The hand has moved with the hero and his pose; the anchor stays where the rope caught.
        line->setEnabled(true);
        line->setPosition(0, handPosition());
        line->setPosition(1, anchor_);
        ropeShown_ = true;
    } else if (ropeShown_) {
        ropeShown_ = false;
        hideLine();
    }
}

void AbilitiesHandler::SwingFunction() {
    GameObject* hero = Player.tryGet();
    Animator* a = anim.tryGet();
    Rigidbody* body = rigidbody.tryGet();
    if (!hero || !a || !body) {
        Log::error(describe() + ": cannot swing without the Player's Animator and Rigidbody");
        return;
    }
    if (heroDead()) return;
    // A new rope only for a new swing; pressing again mid-swing keeps the one that holds him.
    // With nothing to hold it, there is no swing.
    if (!swinging()) {
        vec3 anchor;
        if (!findAnchor(anchor)) return;
        anchor_ = anchor;
    }
    a->play(kSwingState);
    body->setIsKinematic(true);
    if (Collider* c = hero->getComponent<Collider>()) c->setEnabled(false);
    flying_ = true;
}

void AbilitiesHandler::noSwing() {
    if (isSwingFalse) return;
    land();
}

void AbilitiesHandler::land() {
    flying_ = false;
    GameObject* hero = Player.tryGet();
    if (!hero) return;
    if (Collider* c = hero->getComponent<Collider>()) c->setEnabled(true);
    if (Animator* a = anim.tryGet()) a->setTrigger(kLandTrigger);
    if (Rigidbody* body = rigidbody.tryGet()) body->setIsKinematic(false);
}

void AbilitiesHandler::hideLine() {
    if (LineRenderer* line = lineOne.tryGet()) line->setEnabled(false);
}

vec3 AbilitiesHandler::handPosition() const {
    if (Animator* a = anim.tryGet())
        if (Transform* hand = a->bone("handR")) return hand->position();
    const Transform& tr = Player->transform();
    return tr.position() + tr.up() * 1.5f;
}

namespace {
// What the rope and the flight run into: solid things, not triggers, not the invisible.
constexpr int kSolidLayers = Physics::kDefaultRaycastLayers;

bool partOf(const Collider& c, const GameObject& hero) {
    return &c.gameObject() == &hero || c.gameObject().isDescendantOf(hero);
}
}  // namespace

bool AbilitiesHandler::findAnchor(vec3& anchor) const {
    const GameObject& hero = *Player;
    const Transform& tr = hero.transform();
    vec3 from = handPosition();
    // The rope holds only well above his head: on a rooftop there is nothing left to climb to.
    float lowest = tr.position().y + kAnchorOverHero;
    // First straight at the point up and ahead, then steeper, flatter and more to the sides.
    vec3 aim = tr.position() + tr.up() * kAnchorUp + tr.forward() * kAnchorAhead - from;
    // Down a street the buildings stand to the sides, so the fan opens wide.
    const float elevations[] = {0.0f, 12.0f, -12.0f, -24.0f, -34.0f};
    const float sides[] = {0.0f, 20.0f, -20.0f, 45.0f, -45.0f, 75.0f, -75.0f};
    for (float side : sides) {
        for (float up : elevations) {
            vec3 dir = normalizedOrZero(angleAxis(side, tr.up()) * (angleAxis(-up, tr.right()) * aim));
            if (dir == vec3(0.0f)) continue;
            // The hero's own collider is still on here, so the ray starts clear of it.
            RaycastHit hit;
            if (!Physics::raycast(from + dir * 1.0f, dir, hit, kRopeReach, kSolidLayers, QueryTriggers::Ignore))
                continue;
            // A building: not the hero himself, nothing that moves (a car, a gangster), and high enough.
            if (!hit.collider || partOf(*hit.collider, hero) || hit.collider->attachedRigidbody()) continue;
            if (hit.collider->gameObject().layer() == BodyMotor::kCharacterLayer) continue;
            if (hit.point.y < lowest) continue;
            anchor = hit.point;
            return true;
        }
    }
    return false;
}

float AbilitiesHandler::sweep(const vec3& move) const {
    const GameObject& hero = *Player;
    const Transform& tr = hero.transform();
    float length = glm::length(move);
    vec3 dir = move / length;
    // The standing capsule as three balls, the lowest a little off the ground he leaves from.
    float radius = 0.4f, bottom = 0.4f, top = 1.4f;
    if (auto* capsule = hero.getComponent<CapsuleCollider>()) {
        radius = std::max(0.05f, capsule->radius());
        float half = std::max(0.0f, capsule->height() * 0.5f - radius);
        bottom = capsule->center().y - half;
        top = capsule->center().y + half;
    }
    constexpr float kLift = 0.05f;
    float free = length;
    for (float h : {bottom + kLift, (bottom + top) * 0.5f, top}) {
        RaycastHit hit;
        vec3 at = tr.position() + tr.up() * h;
        if (!Physics::sphereCast(at, radius, dir, hit, length, kSolidLayers, QueryTriggers::Ignore)) continue;
        if (!hit.collider || partOf(*hit.collider, hero)) continue;
        // Touching something he is moving away from does not stop him.
        if (glm::dot(hit.normal, dir) >= 0.0f) continue;
        free = std::min(free, hit.distance);
    }
    return free;
}

}  // namespace tobbin
