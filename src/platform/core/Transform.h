#pragma once
// Position, rotation and scale of a scene object relative to its parent. Moving a parent moves
// its children at once: world values are composed through the parent chain.
//
// The world pose (matrix, its inverse, rotation, scale) is cached. A change to a transform marks
// it and everything below it dirty (stopping at a transform already dirty: below a dirty one all
// are dirty); a read recomputes only the dirty transforms on its own chain. So an object that
// stands still under parents that stand still is read at the cost of a copy, at any depth.
// Code that links a parent to an object by hand (the loader, the runtime) links only new,
// never-read objects, or calls touch().

#include <cstdint>

#include "platform/core/Handle.h"
#include "platform/math/Math.h"

namespace tobbin {

class GameObject;

class Transform : public Object {
public:
    explicit Transform(GameObject& owner);

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(const vec3& p) {
        localPosition_ = p;
        touch();
    }
    quat localRotation() const { return localRotation_; }
    void setLocalRotation(const quat& r) {
        localRotation_ = glm::normalize(r);
        touch();
    }
    vec3 localScale() const { return localScale_; }
    void setLocalScale(const vec3& s) {
        localScale_ = s;
        touch();
    }
    vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    void setLocalEulerAngles(const vec3& e) { setLocalRotation(eulerToQuat(e)); }

    vec3 position() const;
    void setPosition(const vec3& p);
    quat rotation() const;
    void setRotation(const quat& r);
    vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setEulerAngles(const vec3& e) { setRotation(eulerToQuat(e)); }
    void setPositionAndRotation(const vec3& p, const quat& r);
    // The product of the scales up the chain (exact when no parent is rotated and skewed).
    vec3 lossyScale() const;

    vec3 forward() const { return rotation() * kForward; }
    vec3 right() const { return rotation() * kRight; }
    vec3 up() const { return rotation() * kUp; }

    vec3 transformPoint(const vec3& local) const;
    vec3 inverseTransformPoint(const vec3& world) const;
    vec3 transformDirection(const vec3& local) const { return rotation() * local; }
    vec3 inverseTransformDirection(const vec3& world) const { return glm::inverse(rotation()) * world; }
    vec3 transformVector(const vec3& local) const;
    vec3 inverseTransformVector(const vec3& world) const;

    glm::mat4 localToWorldMatrix() const { return world().matrix; }
    glm::mat4 worldToLocalMatrix() const;

    // The pose the renderer shows this object (and everything below it) at, when that differs
    // from the pose game logic reads: an interpolated physics body is drawn blended between its
    // last two steps. It holds only until the transform or a parent is next moved.
    void setRenderPose(const vec3& position, const quat& rotation);
    void clearRenderPose() { hasRenderPose_ = false; }
    // The world matrix to draw with: localToWorldMatrix(), carried along with the nearest render
    // pose at or above this transform.
    glm::mat4 renderMatrix() const;

    void translate(const vec3& delta, bool inWorldSpace = false);
    void rotate(const vec3& eulerDegrees, bool inWorldSpace = false);
    void rotateAround(const vec3& point, const vec3& axis, float degrees);
    void lookAt(const vec3& worldPoint, const vec3& worldUp = kUp);

    size_t childCount() const;
    Transform* child(size_t index) const;
    Transform* find(std::string_view relativePath) const;
    void setParent(Transform* parent, bool worldPositionStays = true);
    bool isChildOf(const Transform& other) const;

    // Grows whenever this transform or any parent above it is moved, turned, scaled or
    // re-parented. Code that caches a world pose (the physics world, the renderers' bounds)
    // compares stamps instead of recomputing poses; the stamp of an unchanged chain stays the same.
    uint64_t worldStamp() const { return world().stamp; }
    // The same, counting only the chain below `ancestor` (the pose relative to it).
    uint64_t stampBelow(const Transform& ancestor) const;

private:
    friend class GameObject;
    // The pose in the world, composed from the parent's.
    struct WorldPose {
        glm::mat4 matrix{1.0f};
        vec3 position{0.0f};
        quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        vec3 scale{1.0f};
        uint64_t stamp = 0;  // the largest stamp along the chain
    };

    // A change here: a new stamp, and the cached world poses of this subtree are out of date.
    void touch() {
        stamp_ = ++stampCounter_;
        if (!worldDirty_) markSubtreeDirty();
    }
    void markSubtreeDirty();
    const WorldPose& world() const {
        if (worldDirty_) refreshWorld();
        return world_;
    }
    void refreshWorld() const;

    GameObject& owner_;
    vec3 localPosition_{0.0f};
    quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 localScale_{1.0f};
    uint64_t stamp_ = ++stampCounter_;
    mutable WorldPose world_;
    mutable glm::mat4 inverse_{1.0f};
    mutable bool worldDirty_ = true;
    mutable bool inverseDirty_ = true;
    static inline uint64_t stampCounter_ = 0;
    bool hasRenderPose_ = false;
    uint64_t renderPoseStamp_ = 0;
    vec3 renderPosition_{0.0f};
    quat renderRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace tobbin
