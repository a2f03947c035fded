/*
 * Keeps a ball's radius, reports changes of it to the collider base and builds the sphere shape on
 * request.
 */
#include "platform/physics/SphereCollider.h"

#include <cmath>

#include "platform/core/Registration.h"

namespace tobbin {

void SphereCollider::setRadius(float radius) {
    if (radius == radius_) return;
    radius_ = radius;
    shapeChanged();
}

Collider::Shape SphereCollider::shape(std::string& problem) const {
    // The radius is checked here, not in setRadius: a bad one is stored, then answered with a
    // problem text and an empty shape.
    if (!(radius_ > 0.0f) || !std::isfinite(radius_)) {
        problem = str("radius ", radius_, " must be a positive number");
        return {};
    }
    Shape s;
    s.kind = Shape::Kind::Sphere;
    s.radius = radius_;
    return s;
}

TOBBIN_REGISTER(SphereCollider) {
    t.base<Collider>();
    t.property<float>(
        "radius", [](SphereCollider& c) { return c.radius(); },
        [](SphereCollider& c, float v) { c.setRadius(v); });
}

}  // namespace tobbin
