#pragma once
// A waypoint walker: a small state machine picks one of the city's waypoints, walks there on the
// navigation mesh, pauses for a frame and picks the next, preferring one ahead of it. The agent
// plans and simulates the walk; the body follows the walking animation's root motion, and a
// synchronisation step pulls it back towards the agent whenever the two drift apart.
//
// The hero's detector and the civilian reaction switch this component and the agent off and on;
// a walker switched off keeps its state and takes it up again when switched on.
//
// A vehicle that strikes a walker faster than a wanderer's kill speed kills it as it kills a
// wanderer: the look falls limp, pushed the way the vehicle went, and the object goes 10 s later.
// (Its body is kinematic: without this a car met it as a post and stopped dead against it.)

#include <functional>
#include <limits>
#include <string>

#include "platform/anim/RootMotionReceiver.h"
#include "platform/core/Component.h"

namespace tobbin {

class Animator;
class NavMeshAgent;

class npcIndividual : public Component, public RootMotionReceiver {
public:
    struct npcState {
        std::string stateName;
        std::function<void()> enterStateFn;
        std::function<void()> updateStateFn;
    };

    // The name of the walkers' animation controller in controllers/.
    static constexpr const char* kControllerName = "pedestrian";

    npcIndividual();

    void awake() override;
    void start() override;
    void onEnable() override;
    void update() override;
    void onAnimatorMove(const vec3& deltaPosition, const quat& deltaRotation) override;
    void onCollisionEnter(const Collision& collision) override;
    // The walker is killed as a vehicle going at `blow` would kill it.
    void killByVehicle(const vec3& blow);

    void FSMUpdate();
    virtual void enterStartState();
    virtual void updateStartState();
    virtual void enterTravelState();
    virtual void updateTravelState();
    virtual void enterPausedState();
    virtual void updatePausedState();
    virtual void enterNewDestinationState();
    virtual void updateNewDestinationState();
    virtual void leaveState();

    // A waypoint to walk to: one within [angMin, angMax] degrees of the body's forward if any,
    // else any other, else (with limitRange) one beyond range; never the point `omit` itself.
    // invalidVector when there is none.
    vec3 getAWaypoint(const vec3& omit, float angMin, float angMax);
    void setDestination(const vec3& newDest);
    float getDistanceToDestination() const;
    void setSpeed(float newTargetSpeed, bool force);
    void adjustSpeed();

    static bool isValidPoint(const vec3& p);

    Ref<GameObject> waypointParent;
    float range = 1000.0f;
    bool limitRange = false;
    float usualSpeed = 1.0f;
    Ref<Animator> anim;
    Ref<NavMeshAgent> agent;
    float moveTheshold = 0.05f;
    float synchThreshold = 0.1f;
    float synchDamping = 0.1f;
    float smoothTime = 0.1f;
    float currentVelocity = 0.0f;
    float agentSpeed = 0.0f;
    vec3 currentPosition{0.0f}, nextPosition{0.0f}, deltaPosition{0.0f};
    vec3 currentForward{0, 0, 1}, nextForward{0, 0, 1};
    float prevDeltaForward = 0.0f, currDeltaForward = 0.0f;
    vec2 agentVelocity{0.0f};
    float dxAgent = 0.0f, dyAgent = 0.0f, vxAgent = 0.0f, vyAgent = 0.0f;
    vec2 nextPosition2D{0.0f}, currAnimPosition2D{0.0f};
    vec3 currAnimPosition{0.0f};
    vec2 agentAnimOffset{0.0f};
    float agentAnimOffsetMagnitude = 0.0f;
    float currentSpeed = 0.0f, targetSpeed = 0.0f, smoothDampVelocity = 0.0f;
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    vec3 invalidVector{kInf, kInf, kInf};
    std::string curState;
    vec3 destination{0.0f};
    bool debugFSM = false;
    npcState myStates[4];

private:
    void enterLog(const std::string& state) const;
    void resetTracking();
    bool started_ = false;
    bool hasDestination_ = false;  // a destination was handed to the agent
    bool warnedNoWaypoint_ = false;
    bool warnedState_ = false;
    bool struck_ = false;
};

}  // namespace tobbin
