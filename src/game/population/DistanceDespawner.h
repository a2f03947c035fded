#pragma once
// Takes a spawned car or pedestrian out of the city once it is far from the hero reference point
// and no camera sees it. Checked 2 s after it first runs, then every 3 s. The registry's counters
// drop through the spawner's mark on the object (PopulationSlot) as the object goes, so an object
// the scene placed itself lowers nothing and a counted one lowers its counters exactly once.

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

class Renderer;

class DistanceDespawner : public Component {
public:
    static constexpr float kFirstCheck = 2.0f;
    static constexpr float kCheckPeriod = 3.0f;

    void start() override;
    void CheckDestroy();

    float clearDistance = 150.0f;
    Ref<GameObject> myRoot;
    Ref<Renderer> myBody;
    bool human = false;
    bool vehicle = false;
    // Beyond this distance an object goes even if a camera still has it in view: it is a few
    // pixels in the haze by then, and a street seen to its end must not hold the city's places.
    // 0 keeps every object in view.
    float unseenBeyond = 0.0f;
    // A traffic car that has got no more than a few metres further forward this many seconds goes too
    // once no camera sees it (or it is a speck down the street), however near: a knot of cars
    // at a junction in a dense hour, or a car nosed into a lamp post, would otherwise hold the
    // street and the city's places for good. 0 keeps it.
    float stuckAfter = 0.0f;
    static constexpr float kStuckMove = 3.0f;
    static constexpr float kStuckSeenBeyond = 40.0f;

private:
    bool warned_ = false;
    vec3 stuckAnchor_{0.0f};
    double stuckSince_ = -1.0;
};

}  // namespace tobbin
