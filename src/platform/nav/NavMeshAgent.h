#pragma once
// A walker on the navigation mesh: pedestrians and anything else that finds its own way. Give it
// a destination and the crowd plans a path, steers round the other agents and moves the agent's
// simulated position every frame, before the frame's updates. With updatePosition on, the
// object follows that position; off, the object stays where game code puts it and nextPosition()
// tells where the agent would be. With updateRotation on, the object turns to face its way.
//
// While a path is being planned, pathPending() is true and remainingDistance() is infinite. The
// agent slows down (autoBraking) and stops once it is within stoppingDistance of the destination.

#include <limits>
#include <memory>

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/nav/NavMesh.h"

namespace tobbin {

class NavWorld;
struct AgentState;

class NavMeshAgent : public Component {
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    // False (logged) when the agent is not on the mesh.
    bool setDestination(const vec3& target);
    vec3 destination() const { return destination_; }
    void resetPath();
    bool isStopped() const { return isStopped_; }
    void setIsStopped(bool stopped);
    // Places the agent at the mesh point nearest to `position` (and the object there when it
    // follows the agent).
    bool warp(const vec3& position);

    bool pathPending() const;
    bool hasPath() const;
    float remainingDistance() const;
    vec3 velocity() const;
    vec3 desiredVelocity() const;
    vec3 nextPosition() const;
    bool isOnNavMesh() const;

    void onEnable() override;
    void onDisable() override;

    // Tuning (scene data), read every frame.
    float speed = 3.5f;
    float angularSpeed = 120.0f;  // degrees per second
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
    float radius = 0.5f;
    float height = 2.0f;
    // 0 to 99: an agent with a higher number gives way to those with lower ones.
    int avoidancePriority = 50;
    // 0 none, 1 low, 2 medium, 3 good, 4 high quality avoidance of the other agents.
    int obstacleAvoidanceType = 3;
    int areaMask = NavMesh::kAllAreas;
    bool updatePosition = true;
    bool updateRotation = true;

private:
    friend class NavWorld;

    std::unique_ptr<AgentState> state_;
    vec3 destination_{0.0f};
    bool isStopped_ = false;
};

}  // namespace tobbin
