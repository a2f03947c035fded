/*
 * Holds a capsule's radius, height and axis. The setters store a changed number unchecked and call
 * shapeChanged(); shape() decides later whether the three numbers make a capsule.
 */
#include "platform/physics/CapsuleCollider.h"

#include <cmath>

#include "platform/core/Registration.h"

namespace tobbin {

void CapsuleCollider::setRadius(float radius) {
    if (radius == radius_) return;
    radius_ = radius;
    shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
    if (height == height_) return;
    height_ = height;
    shapeChanged();
}

void CapsuleCollider::setDirection(int direction) {
    if (direction == direction_) return;
    direction_ = direction;
    shapeChanged();
}

Collider::Shape CapsuleCollider::shape(std::string& problem) const {
    // Negated so that NaN, which fails every comparison with >, is refused; isfinite is there for
    // infinity.
    if (!(radius_ > 0.0f) || !std::isfinite(radius_)) {
        problem = str("radius ", radius_, " must be a positive number");
        return {};
    }
    // Zero is allowed because the height includes the caps: with radius 0.5 the straight half is
    // max(0, 0 - 0.5) = 0, which leaves a ball.
    if (!(height_ >= 0.0f) || !std::isfinite(height_)) {
        problem = str("height ", height_, " must be a number of at least 0");
        return {};
    }
    if (direction_ < 0 || direction_ > 2) {
        problem = str("direction ", direction_, " must be 0 (x), 1 (y) or 2 (z)");
        return {};
    }
    Shape s;
    s.kind = Shape::Kind::Capsule;
    s.radius = radius_;
    s.height = height_;
    s.direction = direction_;
    return s;
}

TOBBIN_REGISTER(CapsuleCollider) {
    t.base<Collider>();
    t.property<float>(
        "radius", [](CapsuleCollider& c) { return c.radius(); },
        [](CapsuleCollider& c, float v) { c.setRadius(v); });
    t.property<float>(
        "height", [](CapsuleCollider& c) { return c.height(); },
        [](CapsuleCollider& c, float v) { c.setHeight(v); });
    t.property<int>(
        "direction", [](CapsuleCollider& c) { return c.direction(); },
        [](CapsuleCollider& c, int v) { c.setDirection(v); });
}

}  // namespace tobbin
