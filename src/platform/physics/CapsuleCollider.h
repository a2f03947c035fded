#pragma once
// A capsule collider: the standing shape of characters.

#include "platform/physics/Collider.h"

namespace tobbin {

class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float radius);
    // End to end along the axis, the round caps included; a height below twice the radius
    // makes a ball.
    float height() const { return height_; }
    void setHeight(float height);
    // The local axis the capsule lies along: 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    void setDirection(int direction);

    Shape shape(std::string& problem) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace tobbin
