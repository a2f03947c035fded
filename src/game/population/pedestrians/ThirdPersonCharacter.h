#pragma once
// The wanderers' character motor: turns a wished movement into a physics-driven walk. It turns
// the body towards the move, checks the ground under it, lets the walking animation's root motion
// set the body's speed on the ground, adds extra gravity in the air, halves the capsule while
// crouching (and keeps it so under a low ceiling), writes the blend parameters and plays a
// footstep now and then.

#include <vector>

#include "platform/anim/RootMotionReceiver.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace tobbin {

class Animator;
class AudioSource;
class CapsuleCollider;
class Rigidbody;

class ThirdPersonCharacter : public Component, public RootMotionReceiver {
public:
    static constexpr float k_Half = 0.5f;

    void start() override;
    void onAnimatorMove(const vec3& deltaPosition, const quat& deltaRotation) override;

    // move: world space, at most 1 long; crouch and jump as the controls ask.
    void Move(vec3 move, bool crouch, bool jump);
    // Stops the walk at once when nothing will drive the motor for a while (the pedestrian is put
    // to sleep or stops to look): the walking blend would otherwise keep its last stride, and its
    // root motion carry the body on at walking pace.
    void stand();
    void CheckGroundStatus();
    void ApplyExtraTurnRotation();
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    void ScaleCapsuleForCrouching(bool crouch);
    void PreventStandingInLowHeadroom();
    void UpdateAnimator(const vec3& move);
    void ProgressStepCycle(float speed);
    void PlayFootStepAudio();

    float m_MovingTurnSpeed = 360.0f;
    float m_StationaryTurnSpeed = 180.0f;
    float m_JumpPower = 12.0f;
    float m_GravityMultiplier = 2.0f;
    float m_RunCycleLegOffset = 0.2f;
    float m_MoveSpeedMultiplier = 1.0f;
    float m_AnimSpeedMultiplier = 1.0f;
    float m_GroundCheckDistance = 0.1f;
    float m_OrigGroundCheckDistance = 0.1f;
    bool m_IsGrounded = false;
    float m_TurnAmount = 0.0f;
    float m_ForwardAmount = 0.0f;
    vec3 m_GroundNormal{0, 1, 0};
    float m_CapsuleHeight = 0.0f;
    vec3 m_CapsuleCenter{0.0f};
    bool m_Crouching = false;
    float m_StepInterval = 0.0f;
    bool footsSoundActive = false;
    std::vector<AudioClipRef> m_FootstepSounds;
    float m_StepCycle = 0.0f;
    float m_NextStep = 0.0f;
    // The root motion drives the body: on while grounded, off in the air.
    bool applyRootMotion = true;

    Rigidbody* body() const { return m_Rigidbody.tryGet(); }

private:
    void takeParts();
    // A sphere swept up from the feet over the standing height meets something.
    bool headroomBlocked() const;
    Ref<Rigidbody> m_Rigidbody;
    Ref<Animator> m_Animator;
    Ref<CapsuleCollider> m_Capsule;
    Ref<AudioSource> m_AudioSource;
    bool started_ = false;
};

}  // namespace tobbin
