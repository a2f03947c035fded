#include "game/hero/AbilitiesHandler.h"

#include "game/hero/SwingState.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"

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

void AbilitiesHandler::update() {
    // A paused game takes no swing from the keyboard.
    if (Input::getKeyDown("P") && Time::timeScale() > 0.0f) SwingFunction();
    if (!swinging()) return;
    GameObject* hero = Player.tryGet();
    if (!hero) return;
    Transform& tr = hero->transform();
    float dt = Time::deltaTime();
    tr.setPosition(tr.position() + tr.transformDirection(kSwingVelocity * dt));
    swingTime += dt;
    if (swingTime > defaultSwingTime) {
        noSwing();
        swingTime = 0.0f;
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
    // A new rope only for a new swing; pressing again mid-swing keeps the one that holds him.
    if (!swinging()) anchor_ = findAnchor();
    a->play(kSwingState);
    body->setIsKinematic(true);
    if (Collider* c = hero->getComponent<Collider>()) c->setEnabled(false);
}

void AbilitiesHandler::noSwing() {
    if (isSwingFalse) return;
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

vec3 AbilitiesHandler::findAnchor() const {
    const Transform& tr = Player->transform();
    vec3 fallback = tr.position() + tr.up() * kAnchorUp + tr.forward() * kAnchorAhead;
    // A ray from the hand towards the fallback point: the building it strikes takes the rope. The
    // hero's own collider is still on here, so the ray starts clear of it.
    vec3 from = handPosition();
    vec3 dir = glm::normalize(fallback - from);
    RaycastHit hit;
    if (Physics::raycast(from + dir * 1.0f, dir, hit, glm::length(fallback - from))) return hit.point;
    return fallback;
}

}  // namespace tobbin
