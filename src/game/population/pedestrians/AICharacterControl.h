#pragma once
// A wanderer: its navigation agent plans a way to a random point of the whole navigation mesh,
// and the character motor walks the body along it with the blended walking animation; at the end
// of each way it picks another point. A vehicle that strikes it faster than kKillSpeed kills it:
// the body falls, a death sound plays, and the object goes 10 s later.
//
// The agent leads and the body follows at the animation's pace: the agent moves its own simulated
// position (the physics moves the body), waits while it is more than kLeadDistance ahead, and the
// move handed to the motor bends towards it, so the two never part.

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace tobbin {

class NavMeshAgent;
class ThirdPersonCharacter;

class AICharacterControl : public Component {
public:
    // Rigid-body speed of the striking vehicle, world units per second, above which it kills.
    static constexpr float kKillSpeed = 10.0f;
    static constexpr float kRemoveDelay = 10.0f;
    static constexpr float kLeadDistance = 1.5f;
    // The share of the striking vehicle's velocity that the limp body takes with it.
    static constexpr float kBlowShare = 0.6f;

    void start() override;
    void update() override;
    void onCollisionEnter(const Collision& collision) override;

    virtual void MuckAbout();
    // A random point of the navigation mesh; `found` tells whether the search found one.
    vec3 GetRandomTargetPoint(bool& found);
    vec3 GetRandomTargetPointCommand() {
        bool found = false;
        return GetRandomTargetPoint(found);
    }
    // With true, the limp body under playerRoot falls (the rig's Ragdoll, pushed the way the
    // vehicle struck; without one, every rigid body there falls freely and every collider takes
    // part); with false they follow the animation again. Returns 0 when there is nothing to let go.
    int DisableRagdoll(bool active);
    // The wanderer is killed as a fast vehicle would kill it.
    void killByVehicle();

    Ref<NavMeshAgent> agent;
    Ref<ThirdPersonCharacter> character;
    Ref<Transform> playerRoot;
    std::vector<AudioClipRef> deathSoundClips;
    vec3 minBoundsPoint{0.0f}, maxBoundsPoint{0.0f};
    float boundsSize = -std::numeric_limits<float>::infinity();

private:
    bool started_ = false;
    bool killed_ = false;
    vec3 blow_{0.0f};  // the velocity of the vehicle that struck
};

}  // namespace tobbin
