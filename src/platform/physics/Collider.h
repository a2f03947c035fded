#pragma once
// The shape of a scene object in the physics world: what rays hit, what bodies rest on and what
// triggers notice. A collider on an object with a Rigidbody, or below one, moves with that body;
// any other collider is static (game code may still move it through its transform).
//
// A trigger collider reports onTriggerEnter/Stay/Exit instead of stopping things; trigger
// contacts need a Rigidbody on one side. Solid contacts report onCollisionEnter/Stay/Exit. Both
// go, after each physics step, to every component of the two colliders' objects (and of their
// bodies' objects), once per pair of colliders and step; stays pause while both sides sleep.
// Disabling a collider, switching its object off or destroying it ends its contacts with the
// matching exit callbacks (at the next step; at once when its object is being destroyed).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

class Rigidbody;
class PhysicsWorld;
struct ColliderState;

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger);
    // Offset of the shape from the object's origin, in the object's local space.
    vec3 center() const { return center_; }
    void setCenter(const vec3& center);

    // The body this collider moves with: its own object's or the nearest parent's; nullptr when
    // it is static.
    Rigidbody* attachedRigidbody() const;
    // True while the collider takes part in the physics world (enabled, active, usable shape).
    bool isInWorld() const;

    // The point of this collider nearest to `point`, or `point` itself when it lies inside.
    // Convex shapes only: a triangle mesh (and a collider out of the world) returns `point`.
    vec3 closestPoint(const vec3& point) const;
    // Appends the collider's surface in world space as triangles whose winding faces outwards
    // (the navigation-mesh build reads walkable geometry this way).
    void appendTriangles(std::vector<vec3>& vertices, std::vector<int>& indices) const;

    void onEnable() override;
    void onDisable() override;

    // What a collider is made of, in its object's local space before the object's scale.
    struct Shape {
        enum class Kind { None, Box, Sphere, Capsule, ConvexMesh, TriangleMesh };
        Kind kind = Kind::None;
        vec3 size{0.0f};  // box: full size
        float radius = 0.0f;
        float height = 0.0f;  // capsule: end to end, caps included
        int direction = 1;    // capsule: 0 = x, 1 = y, 2 = z
        const std::vector<vec3>* vertices = nullptr;
        const std::vector<int>* triangles = nullptr;
    };
    // The shape to build, or Kind::None with `problem` set (naming the field) when the numbers
    // cannot make one.
    virtual Shape shape(std::string& problem) const = 0;

protected:
    // Subclasses call this when a number of their shape changes.
    void shapeChanged();

private:
    friend class PhysicsWorld;

    std::unique_ptr<ColliderState> state_;
    bool isTrigger_ = false;
    vec3 center_{0.0f};
};

}  // namespace tobbin
