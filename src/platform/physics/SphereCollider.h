#pragma once
// A ball-shaped collider: balls, pickups, the zones round road nodes.

#include "platform/physics/Collider.h"

namespace tobbin {

class SphereCollider : public Collider {
public:
    // Scaled by the largest axis of the object's scale.
    float radius() const { return radius_; }
    void setRadius(float radius);

    Shape shape(std::string& problem) const override;

private:
    float radius_ = 0.5f;
};

}  // namespace tobbin
