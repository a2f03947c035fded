#pragma once
// The chase camera used while the hero drives. It trails the vehicle at a set distance and
// height, turns smoothly with it, pulls in where scenery blocks the view, and can be switched
// (C, or the driving panel's camera button) through fixed views mounted on the vehicle.

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"

namespace tobbin {

class VehicleCamera : public Component {
public:
    static constexpr float kFixedViewTurnRate = 5.0f;  // interpolation factor per second

    void update() override;
    void fixedUpdate() override;

    // Distance at which the camera may sit behind the pivot along `direction`: the first hit of
    // the view-blocking layers within `distance`, else `distance`.
    float AdjustLineOfSight(const vec3& pivot, const vec3& direction) const;
    // The next view: 0 (chase), 1 … count (the fixed views), then 0 again.
    void CameraSwitch();
    // Hands over a vehicle's fixed views; the current view is kept when the new vehicle has it.
    void setSwitchViews(std::vector<Ref<Transform>> views);

    Ref<Transform> target;
    float smooth = 0.3f;
    float distance = 5.0f;
    float height = 1.0f;
    float Angle = 20.0f;
    int lineOfSightMask = 0;
    std::vector<Ref<Transform>> cameraSwitchView;
    int Switch = 0;
    float yVelocity = 0.0f;
    float xVelocity = 0.0f;

private:
    bool switchPressed_ = false;
};

// Keeps an object looking along (its own local position − the target's + an offset): a mirror or
// a rear view that faces back past a point of the vehicle.
class RearLookAt : public Component {
public:
    void update() override;

    Ref<Transform> target;
    vec3 position{0.0f};
};

}  // namespace tobbin
