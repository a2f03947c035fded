/*
 * Holds a box's edge lengths, reports a changed size through shapeChanged() and refuses sizes that
 * cannot form a box.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/core/Registration.h"
#include "platform/physics/internal/Convert.h"

namespace tobbin {

void BoxCollider::setSize(const vec3& size) {
    if (size == size_) return;
    size_ = size;
    shapeChanged();
}

Collider::Shape BoxCollider::shape(std::string& problem) const {
    // Zero is refused too: (1, 0, 1) sets problem and returns the default Shape, whose kind is
    // None.
    if (!isFinite(size_) || !(size_.x > 0.0f && size_.y > 0.0f && size_.z > 0.0f)) {
        problem = str("size (", size_.x, ", ", size_.y, ", ", size_.z, ") must be positive on every axis");
        return {};
    }
    Shape s;
    s.kind = Shape::Kind::Box;
    s.size = size_;
    return s;
}

TOBBIN_REGISTER(BoxCollider) {
    t.base<Collider>();
    t.property<vec3>(
        "size", [](BoxCollider& c) { return c.size(); }, [](BoxCollider& c, vec3 v) { c.setSize(v); });
}

}  // namespace tobbin
