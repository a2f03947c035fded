#include "game/combat/HitFlinch.h"

#include <cmath>

#include "platform/shooter/Health.h"

namespace tobbin {

TOBBIN_REGISTER(HitFlinch) {
    t.field("bone", &HitFlinch::bone);
    t.field("duration", &HitFlinch::duration, 0.01f, 5.0f);
    t.field("peak", &HitFlinch::peak, 0.0f, 60.0f);
    t.property<bool>(
        "flinching", [](HitFlinch& f) { return f.flinching(); }, [](HitFlinch&, bool) {});
}

float HitFlinch::bendAt(float elapsed, float duration, float peak) {
    if (!(duration > 0.0f) || elapsed < 0.0f || elapsed >= duration) return 0.0f;
    // A quick rise over the first quarter, an eased return over the rest.
    float rise = duration * 0.25f;
    if (elapsed < rise) return peak * elapsed / rise;
    float back = (elapsed - rise) / (duration - rise);
    return peak * 0.5f * (1.0f + std::cos(back * kPi));
}

HitFlinch* HitFlinch::kick(GameObject& body, const vec3& shotDirection) {
    HitFlinch* f = body.getComponent<HitFlinch>();
    if (!f) f = &body.addComponent<HitFlinch>();
    if (!f->bone_.tryGet()) {
        GameObject* b = body.findInChildren(f->bone);
        if (!b) return nullptr;
        f->bone_ = Ref<Transform>(&b->transform());
    }
    // Bent back about the axis across the shot: a shot from ahead bends the chest backwards.
    vec3 local = body.transform().inverseTransformDirection(shotDirection);
    vec3 across = normalizedOrZero(glm::cross(kUp, vec3(local.x, 0.0f, local.z)));
    f->axis_ = across == vec3(0.0f) ? kRight : across;
    f->elapsed_ = 0.0f;
    return f;
}

void HitFlinch::restore() {
    Transform* b = bone_.tryGet();
    // Only a bone still as this left it: a pose written since is the animation's and stays.
    if (applied_ && b && approximately(b->localRotation(), left_)) b->setLocalRotation(base_);
    applied_ = false;
}

void HitFlinch::lateUpdate() {
    if (!flinching()) {
        if (applied_) restore();
        return;
    }
    Transform* b = bone_.tryGet();
    Health* h = Health::of(gameObject());
    if (!b || (h && !h->isAlive())) {
        elapsed_ = duration;
        applied_ = false;
        return;
    }
    elapsed_ += Time::deltaTime();
    // The pose under the bend: the animation's, or the one before last frame's bend if nothing
    // posed the bone since.
    quat under = applied_ && approximately(b->localRotation(), left_) ? base_ : b->localRotation();
    float bend = bendAt(elapsed_, duration, peak);
    if (bend == 0.0f) {
        b->setLocalRotation(under);
        applied_ = false;
        return;
    }
    // The bend turns about an axis of the body's frame, carried into the bone's parent's frame.
    quat bodyTurn = transform().rotation();
    Transform* parent = b->parent();
    quat parentTurn = parent ? parent->rotation() : quat(1.0f, 0.0f, 0.0f, 0.0f);
    vec3 axisInParent = glm::inverse(parentTurn) * (bodyTurn * axis_);
    base_ = under;
    left_ = glm::normalize(angleAxis(bend, axisInParent) * under);
    b->setLocalRotation(left_);
    applied_ = true;
}

void HitFlinch::onDisable() {
    restore();
    elapsed_ = duration;
}

}  // namespace tobbin
