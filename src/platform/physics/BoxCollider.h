#pragma once
// A box-shaped collider: walls, crates, car bodies, trigger zones.

#include "platform/physics/Collider.h"

namespace tobbin {

class BoxCollider : public Collider {
public:
    // Full edge lengths in the object's local space.
    vec3 size() const { return size_; }
    void setSize(const vec3& size);

    Shape shape(std::string& problem) const override;

private:
    vec3 size_{1.0f};
};

}  // namespace tobbin
