#include "platform/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"

namespace tobbin {

Transform::Transform(GameObject& owner) : owner_(owner) {
    shareLifeWith(owner);
}

Transform* Transform::parent() const {
    return owner_.parent() ? &owner_.parent()->transform() : nullptr;
}

// Composed in the same order as a walk up the chain would compose it (parent first), so the
// cached values equal what a fresh computation gives.
void Transform::refreshWorld() const {
    // Translation × rotation × scale, written out: the same numbers as the three matrices
    // multiplied, without the multiplications.
    glm::mat3 turn = glm::mat3_cast(localRotation_);
    glm::mat4 local(vec4(turn[0] * localScale_.x, 0.0f), vec4(turn[1] * localScale_.y, 0.0f),
                    vec4(turn[2] * localScale_.z, 0.0f), vec4(localPosition_, 1.0f));
    if (const Transform* p = parent()) {
        const WorldPose& up = p->world();
        world_.matrix = up.matrix * local;
        world_.position = vec3(up.matrix * vec4(localPosition_, 1.0f));
        world_.rotation = up.rotation * localRotation_;
        world_.scale = up.scale * localScale_;
        world_.stamp = std::max(up.stamp, stamp_);
    } else {
        world_.matrix = local;
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
        world_.stamp = stamp_;
    }
    worldDirty_ = false;
    inverseDirty_ = true;
}

// Below a dirty transform every transform is dirty already, so the walk stops there: a bone
// moved after its parent costs nothing more.
void Transform::markSubtreeDirty() {
    worldDirty_ = true;
    for (auto& child : owner_.children()) {
        Transform& t = child->transform();
        if (!t.worldDirty_) t.markSubtreeDirty();
    }
}

glm::mat4 Transform::worldToLocalMatrix() const {
    const WorldPose& w = world();
    if (inverseDirty_) {
        inverse_ = glm::inverse(w.matrix);
        inverseDirty_ = false;
    }
    return inverse_;
}

void Transform::setRenderPose(const vec3& position, const quat& rotation) {
    hasRenderPose_ = true;
    renderPoseStamp_ = worldStamp();
    renderPosition_ = position;
    renderRotation_ = rotation;
}

glm::mat4 Transform::renderMatrix() const {
    for (const Transform* t = this; t; t = t->parent()) {
        if (!t->hasRenderPose_ || t->renderPoseStamp_ != t->worldStamp()) continue;
        // From where the posed transform is to where it is shown, applied to this one's matrix.
        glm::mat4 shown =
            glm::translate(glm::mat4(1.0f), t->renderPosition_) * glm::mat4_cast(t->renderRotation_);
        glm::mat4 unshown =
            glm::mat4_cast(glm::conjugate(t->rotation())) * glm::translate(glm::mat4(1.0f), -t->position());
        return shown * unshown * localToWorldMatrix();
    }
    return localToWorldMatrix();
}

vec3 Transform::position() const {
    return parent() ? world().position : localPosition_;
}

void Transform::setPosition(const vec3& world) {
    Transform* p = parent();
    localPosition_ = p ? p->inverseTransformPoint(world) : world;
    touch();
}

quat Transform::rotation() const {
    return parent() ? world().rotation : localRotation_;
}

void Transform::setRotation(const quat& world) {
    Transform* p = parent();
    localRotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * world : world);
    touch();
}

void Transform::setPositionAndRotation(const vec3& p, const quat& r) {
    setPosition(p);
    setRotation(r);
}

vec3 Transform::lossyScale() const {
    return parent() ? world().scale : localScale_;
}

vec3 Transform::transformPoint(const vec3& local) const {
    return vec3(localToWorldMatrix() * vec4(local, 1.0f));
}

vec3 Transform::inverseTransformPoint(const vec3& world) const {
    return vec3(worldToLocalMatrix() * vec4(world, 1.0f));
}

vec3 Transform::transformVector(const vec3& local) const {
    return vec3(localToWorldMatrix() * vec4(local, 0.0f));
}

vec3 Transform::inverseTransformVector(const vec3& world) const {
    return vec3(worldToLocalMatrix() * vec4(world, 0.0f));
}

void Transform::translate(const vec3& delta, bool inWorldSpace) {
    setPosition(position() + (inWorldSpace ? delta : transformDirection(delta)));
}

void Transform::rotate(const vec3& eulerDegrees, bool inWorldSpace) {
    quat q = eulerToQuat(eulerDegrees);
    if (inWorldSpace) {
        setRotation(q * rotation());
    } else {
        localRotation_ = glm::normalize(localRotation_ * q);
        touch();
    }
}

void Transform::rotateAround(const vec3& point, const vec3& axis, float degrees) {
    quat q = angleAxis(degrees, axis);
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const vec3& worldPoint, const vec3& worldUp) {
    vec3 dir = worldPoint - position();
    if (sqrMagnitude(dir) < 1e-12f) return;
    setRotation(lookRotation(dir, worldUp));
}

size_t Transform::childCount() const {
    return owner_.childCount();
}

Transform* Transform::child(size_t index) const {
    GameObject* c = owner_.child(index);
    return c ? &c->transform() : nullptr;
}

Transform* Transform::find(std::string_view relativePath) const {
    GameObject* o = owner_.find(relativePath);
    return o ? &o->transform() : nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    owner_.setParent(parent ? &parent->gameObject() : nullptr, worldPositionStays);
}

// Stamps only ever grow and each change takes a new one, so the largest stamp along a chain
// changes exactly when something along it changed.
uint64_t Transform::stampBelow(const Transform& ancestor) const {
    uint64_t stamp = stamp_;
    for (const GameObject* o = owner_.parent(); o && o != &ancestor.owner_; o = o->parent()) {
        stamp = std::max(stamp, o->transform().stamp_);
    }
    return stamp;
}

bool Transform::isChildOf(const Transform& other) const {
    return &owner_ == &other.owner_ || owner_.isDescendantOf(other.owner_);
}

}  // namespace tobbin
