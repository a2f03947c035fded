#pragma once
// The car pull: a ray from this object along its forward direction; a car hit on a collider
// tagged "Vehicle" is marked to be dragged to the scene's "ShouldMovePos", where it stops as an
// empty car with its engine running. The hero's rope shows from his pull origin to where the car
// was hit, 0.2 s after the throw, for 0.2 s.
//
// The rope is thrown a third of a second into the hero's throw, and a passing car has moved on by
// then: a ray that just misses it, or meets the road beside it, still catches a car (not a bike)
// within `aimTolerance` of its line, where nothing else stands between.

#include "platform/core/Component.h"
#include "platform/core/Registration.h"
#include "platform/physics/Physics.h"

namespace tobbin {

class LineRenderer;

class PullCarScript : public Component {
public:
    static inline Instance<PullCarScript> instance;
    static constexpr float kReach = 500.0f;
    static constexpr float kRopeDelay = 0.2f;
    static constexpr float kRopeTime = 0.2f;
    static constexpr int kVehicleLayer = 20;

    void start() override;

    void CatchCarAndKillCivilian();
    void HideRope(const vec3& origin, const vec3& hitPoint);
    void hideLine();

    RaycastHit hit;
    Ref<GameObject> player;
    Ref<LineRenderer> lineOne;
    Ref<Transform> pullOrigin;
    float aimTolerance = 1.5f;                     // units round the ray
    int aimToleranceLayers = 1 << kVehicleLayer;  // where the cars are

private:
    void firelaserDelay(const vec3& hitPoint);
    // A driving car near the ray's line, in clear sight, when the ray itself caught none.
    bool nearMiss(const vec3& origin, const vec3& direction, float within, RaycastHit& out) const;
};

}  // namespace tobbin
