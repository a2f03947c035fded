#include "platform/physics/Ragdoll.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registration.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace tobbin {
namespace {

// A frame shorter than this hands on no velocity: the difference would be noise.
constexpr float kShortestSample = 1e-4f;
// Two samples further apart than this were a teleport, not a movement.
constexpr float kTeleportDistance = 1.0f;

// The parts below `o`, each body with the colliders and joints on its own object.
void collectParts(GameObject& o, bool isRoot, std::vector<Ragdoll::Part>& out) {
    if (!isRoot) {
        if (auto* body = o.getComponent<Rigidbody>()) {
            Ragdoll::Part part;
            part.body = Ref<Rigidbody>(body);
            for (Collider* c : o.getComponents<Collider>())
                part.colliders.push_back(Ref<Collider>(c));
            for (Joint* j : o.getComponents<Joint>())
                part.joints.push_back(Ref<Joint>(j));
            out.push_back(std::move(part));
        }
    }
    for (auto& child : o.children())
        collectParts(*child, false, out);
}

}  // namespace

void Ragdoll::awake() {
    rebind();
}

void Ragdoll::rebind() {
    parts_.clear();
    collectParts(gameObject(), true, parts_);
    bound_ = true;
    samples_ = 0;
    if (layer < 0 || layer > 31) {
        Log::error(str(describe(), ": layer ", layer, " is not a layer (0 to 31); the parts stay on ",
                       kDefaultLayer));
        layer = kDefaultLayer;
    }
    for (int other = 0; other < 32; ++other) {
        if (static_cast<unsigned>(passThroughLayers) & (1u << other)) Physics::ignoreLayerCollision(layer, other, true);
    }
    // Limbs that touch the body they hang from (an arm on the chest, the head on a shoulder) while
    // a joint holds them against it rock for seconds: the parts of the layer pass through one
    // another, and the joints' limits keep the body's shape.
    Physics::ignoreLayerCollision(layer, layer, !partsTouch);
    for (Part& p : parts_) {
        if (Rigidbody* b = p.body.tryGet()) b->gameObject().setLayer(layer);
    }
    bool wasLimp = limp_;
    limp_ = !wasLimp;  // so the call below sets every part, whatever the data said
    DisableRagdoll(wasLimp);
}

void Ragdoll::fixedUpdate() {
    if (!limp_) return;
    bool asleep = true;
    for (const Part& p : parts_) {
        const Rigidbody* b = p.body.tryGet();
        if (b && !b->isSleeping()) asleep = false;
    }
    if (asleep || !isResting(settleSpeed, settleAngularSpeed)) {
        slowFor_ = 0.0f;
        return;
    }
    slowFor_ += Time::fixedDeltaTime();
    if (slowFor_ < settleTime) return;
    slowFor_ = 0.0f;
    for (Part& p : parts_) {
        if (Rigidbody* b = p.body.tryGet()) b->sleep();
    }
}

void Ragdoll::lateUpdate() {
    if (!limp_) sample(Time::deltaTime());
}

void Ragdoll::sample(float dt) {
    for (Part& p : parts_) {
        Rigidbody* b = p.body.tryGet();
        if (!b) continue;
        p.lastPosition = p.position;
        p.lastRotation = p.rotation;
        p.position = b->transform().position();
        p.rotation = b->transform().rotation();
    }
    sampleDt_ = dt;
    samples_ = std::min(samples_ + 1, 2);
}

void Ragdoll::DisableRagdoll(bool active) {
    if (!bound_) rebind();
    if (active == limp_) return;
    limp_ = active;
    slowFor_ = 0.0f;
    bool handOn = active && samples_ >= 2 && sampleDt_ > kShortestSample;
    // The fall: flat, along the given way or backwards; the feet are the lowest part's origin.
    vec3 fall = vec3(fallDirection_.x, 0.0f, fallDirection_.z);
    fall = normalizedOrZero(fall);
    if (fall == vec3(0.0f)) fall = normalizedOrZero(vec3(-transform().forward().x, 0.0f, -transform().forward().z));
    fallDirection_ = vec3(0.0f);
    float feet = 1e30f, top = -1e30f;
    for (Part& p : parts_) {
        if (Rigidbody* b = p.body.tryGet()) {
            feet = std::min(feet, b->transform().position().y);
            top = std::max(top, b->transform().position().y);
        }
    }
    float height = std::max(top - feet, 0.1f);
    for (Part& p : parts_) {
        Rigidbody* b = p.body.tryGet();
        if (!b) continue;
        // The body comes in before its colliders and goes after them, so they never land on the
        // body above for a moment. A living figure's parts stay out of the physics world: they sit
        // on the bones and move with them, and kinematic followers that touch nothing cost a step.
        if (active) {
            b->setIsKinematic(false);
            b->setEnabled(true);
        }
        for (auto& c : p.colliders) {
            if (Collider* collider = c.tryGet()) collider->setEnabled(active);
        }
        if (!active) {
            b->setIsKinematic(true);
            b->setEnabled(false);
        }
        if (active) {
            vec3 v(0.0f), w(0.0f);
            if (handOn && glm::distance(p.position, p.lastPosition) < kTeleportDistance) {
                v = clampMagnitude((p.position - p.lastPosition) / sampleDt_, maxHandedSpeed);
                quat turn = glm::normalize(p.rotation * glm::inverse(p.lastRotation));
                if (turn.w < 0.0f) turn = -turn;
                float angle = 2.0f * std::acos(std::clamp(turn.w, -1.0f, 1.0f));
                float s = std::sqrt(std::max(0.0f, 1.0f - turn.w * turn.w));
                if (s > 1e-5f) w = clampMagnitude(vec3(turn.x, turn.y, turn.z) / s * (angle / sampleDt_),
                                                  maxHandedAngularSpeed);
            }
            for (auto& j : p.joints) {
                auto* hinge = dynamic_cast<HingeJoint*>(j.tryGet());
                if (!hinge || !hinge->useLimits) continue;
                float middle = (hinge->limits.min + hinge->limits.max) * 0.5f;
                vec3 axis = normalizedOrZero(b->transform().rotation() * hinge->axis);
                w += axis * (middle >= 0.0f ? collapseSpeed : -collapseSpeed);
            }
            v += fall * (toppleSpeed * std::clamp((b->transform().position().y - feet) / height, 0.0f, 1.0f));
            b->setVelocity(v);
            b->setAngularVelocity(w);
            b->wakeUp();
        }
        for (auto& j : p.joints) {
            if (Joint* joint = j.tryGet()) joint->setEnabled(active);
        }
    }
    if (!active) samples_ = 0;
}

bool Ragdoll::isResting(float speed, float angularSpeed) const {
    for (const Part& p : parts_) {
        const Rigidbody* b = p.body.tryGet();
        if (!b || b->isKinematic() || b->isSleeping()) continue;
        if (glm::length(b->velocity()) > speed || glm::length(b->angularVelocity()) > angularSpeed) return false;
    }
    return true;
}

void Ragdoll::addVelocity(const vec3& change) {
    if (!limp_ || !std::isfinite(change.x + change.y + change.z)) return;
    for (Part& p : parts_) {
        if (Rigidbody* b = p.body.tryGet()) b->addForce(change, ForceMode::VelocityChange);
    }
}

TOBBIN_REGISTER(Ragdoll) {
    t.field("layer", &Ragdoll::layer, 0, 31);
    t.field("passThroughLayers", &Ragdoll::passThroughLayers);
    t.field("partsTouch", &Ragdoll::partsTouch);
    t.field("maxHandedSpeed", &Ragdoll::maxHandedSpeed, 0.0f, 100.0f);
    t.field("maxHandedAngularSpeed", &Ragdoll::maxHandedAngularSpeed, 0.0f, 100.0f);
    t.field("collapseSpeed", &Ragdoll::collapseSpeed, 0.0f, 50.0f);
    t.field("toppleSpeed", &Ragdoll::toppleSpeed, 0.0f, 20.0f);
    t.field("settleSpeed", &Ragdoll::settleSpeed, 0.0f, 10.0f);
    t.field("settleAngularSpeed", &Ragdoll::settleAngularSpeed, 0.0f, 20.0f);
    t.field("settleTime", &Ragdoll::settleTime, 0.0f, 10.0f);
    t.property<bool>(
        "isLimp", [](Ragdoll& r) { return r.isLimp(); }, [](Ragdoll&, bool) {});
    t.op("DisableRagdoll", &Ragdoll::DisableRagdoll);
    t.op("rebind", &Ragdoll::rebind);
}

}  // namespace tobbin
