#pragma once
// Keeps the pull destination on the street beside the hero: the rope drags a car to this
// object, so it must lie where a stopped car belongs and where the hero can walk to its door,
// wherever in the city he throws the rope. Four times a second it moves to the nearest point of
// the road chains to the hero reference point, in the lane on his side of the street.

#include <vector>

#include "platform/core/Component.h"

namespace tobbin {

class Node;

class PullDestination : public Component {
public:
    static constexpr float kPeriod = 0.25f;

    void start() override;
    void update() override;
    // Where the destination goes for a hero at `hero`: the nearest road point, moved across
    // towards him by at most `laneOffset`. False when the scene has no road.
    bool placeFor(const vec3& hero, vec3& out) const;

    // Across the road from its middle line towards the hero, in units.
    float laneOffset = 3.4f;

private:
    std::vector<Ref<Node>> nodes_;
    float wait_ = 0.0f;
    bool warned_ = false;
};

}  // namespace tobbin
