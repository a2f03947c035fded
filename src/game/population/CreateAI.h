#pragma once
// The spawner: once a second it tries a new traffic car on every road node near it and, on a
// slower timer, a new pedestrian on the walkable mesh near it, up to the registry's limits. It
// draws the templates from the registry, raises the registry's counters and marks what it counted
// (PopulationSlot), and sets each new car's route before the car first drives.
//
// Where it stands is scene data. With `followPlayer` it moves to the hero reference point before
// every pass, so the city fills round the hero wherever he goes; with `hiddenSpawn` a node that a
// camera sees gets no car, so cars do not appear in front of the player's eyes.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"

namespace tobbin {

class Node;

class CreateAI : public Component {
public:
    static constexpr float kFirstPass = 1.0f;
    static constexpr float kPassPeriod = 1.0f;
    static constexpr float kSearchRadius = 200.0f;
    static constexpr float kNodeReach = 100.0f;
    static constexpr float kLift = 0.5f;
    static constexpr float kHumanClearance = 25.0f;
    // How big a box round a node a camera must not see for a car to appear there.
    static constexpr float kHiddenBox = 4.0f;

    void awake() override;

    void MoveTrafficCars();
    void InstantiateVehicle(Node* CurrentNode);
    void CeateAIHuman(const std::string& AIHuman);

    int nodeMask = -1;
    float InstantiateTime = 2.0f;
    float humanTimer = 0.0f;
    bool createVehicles = true;
    bool createHumans = true;
    TemplateRef AIVehicle;
    Ref<GameObject> AiVehicleCreated;
    float offsetDistance = 20.0f;
    int randomWay = 0;
    bool followPlayer = false;
    bool hiddenSpawn = false;

private:
    bool seenByACamera(const vec3& point) const;
    bool warnedNoRegistry_ = false;
};

}  // namespace tobbin
