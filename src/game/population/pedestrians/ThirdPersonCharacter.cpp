/*
 * Turns a wished move into turn and forward amounts, which rotate the body and feed the animator;
 * the animator's root motion then comes back through onAnimatorMove and becomes the body's
 * velocity on the ground. Move runs the steps in between: ground test, turn, jump or fall, capsule
 * size, animation and footsteps. They share m_IsGrounded, applyRootMotion and
 * m_GroundCheckDistance, so the ground test has to come before the steps that branch on it.
 * Nothing moves until start has taken the components and recorded the standing capsule.
 */
#include "game/population/pedestrians/ThirdPersonCharacter.h"

#include <cmath>

#include "game/population/pedestrians/PedestrianRandom.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Registration.h"
#include "platform/core/Time.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace tobbin {

TOBBIN_REGISTER(ThirdPersonCharacter) {
    t.field("m_MovingTurnSpeed", &ThirdPersonCharacter::m_MovingTurnSpeed);
    t.field("m_StationaryTurnSpeed", &ThirdPersonCharacter::m_StationaryTurnSpeed);
    t.field("m_JumpPower", &ThirdPersonCharacter::m_JumpPower, 0.0f, 100.0f);
    t.field("m_GravityMultiplier", &ThirdPersonCharacter::m_GravityMultiplier, 0.0f, 20.0f);
    t.field("m_RunCycleLegOffset", &ThirdPersonCharacter::m_RunCycleLegOffset);
    t.field("m_MoveSpeedMultiplier", &ThirdPersonCharacter::m_MoveSpeedMultiplier, 0.0f, 10.0f);
    t.field("m_AnimSpeedMultiplier", &ThirdPersonCharacter::m_AnimSpeedMultiplier, 0.0f, 10.0f);
    t.field("m_GroundCheckDistance", &ThirdPersonCharacter::m_GroundCheckDistance, 0.0f, 10.0f);
    t.field("m_IsGrounded", &ThirdPersonCharacter::m_IsGrounded);
    t.field("m_TurnAmount", &ThirdPersonCharacter::m_TurnAmount);
    t.field("m_ForwardAmount", &ThirdPersonCharacter::m_ForwardAmount);
    t.field("m_Crouching", &ThirdPersonCharacter::m_Crouching);
    t.field("m_StepInterval", &ThirdPersonCharacter::m_StepInterval, 0.0f, 100.0f);
    t.field("footsSoundActive", &ThirdPersonCharacter::footsSoundActive);
    t.field("m_FootstepSounds", &ThirdPersonCharacter::m_FootstepSounds);
    t.field("m_StepCycle", &ThirdPersonCharacter::m_StepCycle);
    t.field("m_NextStep", &ThirdPersonCharacter::m_NextStep);
}

void ThirdPersonCharacter::takeParts() {
    m_AudioSource = Ref<AudioSource>(getComponent<AudioSource>());
    m_Animator = Ref<Animator>(getComponent<Animator>());
    m_Rigidbody = Ref<Rigidbody>(getComponent<Rigidbody>());
    m_Capsule = Ref<CapsuleCollider>(getComponent<CapsuleCollider>());
    if (!m_Rigidbody) Log::error(describe() + ": no Rigidbody; the character cannot move");
    if (!m_Capsule) Log::error(describe() + ": no CapsuleCollider; the character cannot crouch");
}

void ThirdPersonCharacter::start() {
    takeParts();
    if (CapsuleCollider* c = m_Capsule.tryGet()) {
        m_CapsuleHeight = c->height();
        m_CapsuleCenter = c->center();
    }
    m_StepCycle = m_NextStep = 0.0f;
    // Or-ed in, so constraints already set on the body survive. With rotation frozen, collisions
    // cannot tip the body over, and turning is left to ApplyExtraTurnRotation.
    if (Rigidbody* rb = m_Rigidbody.tryGet())
        rb->setConstraints(static_cast<RigidbodyConstraints>(static_cast<int>(rb->constraints()) |
                                                             static_cast<int>(RigidbodyConstraints::FreezeRotation)));
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
    started_ = true;
}

void ThirdPersonCharacter::Move(vec3 move, bool crouch, bool jump) {
    // Before start the recorded capsule height is still 0 and the component references are unset,
    // so the move is dropped.
    if (!started_) return;
    // One sum tests three components, since a NaN or infinity in any of them makes it non-finite;
    // such a move becomes a stop.
    if (!std::isfinite(move.x + move.y + move.z)) move = vec3(0.0f);
    // Shorter moves keep their length, so 0.4 stays a slow walk, and a zero vector is never
    // normalised.
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    move = transform().inverseTransformDirection(move);
    CheckGroundStatus();
    move = projectOnPlane(move, m_GroundNormal);
    // The angle from straight ahead, in radians: a local move of (0.5, 0, 0.5) gives about 0.785,
    // with a forward amount of 0.5.
    m_TurnAmount = std::atan2(move.x, move.z);
    m_ForwardAmount = move.z;
    ApplyExtraTurnRotation();
    if (m_IsGrounded)
        HandleGroundedMovement(crouch, jump);
    else
        HandleAirborneMovement();
    ScaleCapsuleForCrouching(crouch);
    PreventStandingInLowHeadroom();
    UpdateAnimator(move);
}

void ThirdPersonCharacter::CheckGroundStatus() {
    RaycastHit hit;
    // The ray starts 0.1 above the body's origin, so a check distance of 0.3 reaches only 0.2
    // below it.
    vec3 from = transform().position() + kUp * 0.1f;
    if (Physics::raycast(from, -kUp, hit, m_GroundCheckDistance, Physics::kDefaultRaycastLayers,
                         QueryTriggers::Ignore)) {
        m_GroundNormal = hit.normal;
        m_IsGrounded = true;
        applyRootMotion = true;
    } else {
        m_IsGrounded = false;
        // Move projects onto this normal in the air too; up leaves the horizontal part of the move
        // as it is.
        m_GroundNormal = kUp;
        applyRootMotion = false;
    }
}

void ThirdPersonCharacter::ApplyExtraTurnRotation() {
    // With the default speeds a forward amount of 0.5 gives 270; a turn amount of 0.785 over a
    // frame of 0.02 s then turns the body by about 4.2 degrees.
    float turnSpeed = m_StationaryTurnSpeed + (m_MovingTurnSpeed - m_StationaryTurnSpeed) * m_ForwardAmount;
    float degrees = m_TurnAmount * turnSpeed * Time::deltaTime();
    if (degrees == 0.0f || !std::isfinite(degrees)) return;
    Transform& t = transform();
    // Multiplied on the right, the turn is about the body's own up axis; normalising keeps
    // rounding errors from building up over many frames.
    t.setRotation(glm::normalize(t.rotation() * angleAxis(degrees, kUp)));
}

void ThirdPersonCharacter::HandleGroundedMovement(bool crouch, bool jump) {
    Animator* a = m_Animator.tryGet();
    if (!jump || crouch || !a || !a->isInState("Grounded")) return;
    if (Rigidbody* rb = m_Rigidbody.tryGet()) {
        vec3 v = rb->velocity();
        rb->setVelocity(vec3(v.x, m_JumpPower, v.z));
    }
    m_IsGrounded = false;
    applyRootMotion = false;
    // A longer probe could still find the floor on the next Move and count the body as grounded
    // while it is just leaving.
    m_GroundCheckDistance = 0.1f;
}

void ThirdPersonCharacter::HandleAirborneMovement() {
    Rigidbody* rb = m_Rigidbody.tryGet();
    if (!rb) return;
    vec3 g = Physics::gravity();
    // The body's own gravity supplies one g, so only the excess is added: a multiplier of 2 adds
    // one more g, and 1 adds nothing.
    rb->addForce(g * m_GravityMultiplier - g, ForceMode::Acceleration);
    // While the body rises, a reach of 0.01 ends well above its origin and cannot find the floor
    // it left. Falling brings back the reach recorded in start, so that the landing is noticed.
    m_GroundCheckDistance = rb->velocity().y < 0.0f ? m_OrigGroundCheckDistance : 0.01f;
}

bool ThirdPersonCharacter::headroomBlocked() const {
    const CapsuleCollider* c = m_Capsule.tryGet();
    if (!c) return false;
    // With a capsule radius of 0.4 and a standing height of 1.8, r is 0.2: the sphere's centre
    // starts 0.2 up and travels 1.6 to a height of 1.8, so its top reaches 2.0.
    float r = c->radius() * k_Half;
    vec3 from = transform().position() + kUp * r;
    RaycastHit hit;
    return Physics::sphereCast(from, r, kUp, hit, m_CapsuleHeight - r, Physics::kDefaultRaycastLayers,
                               QueryTriggers::Ignore);
}

void ThirdPersonCharacter::ScaleCapsuleForCrouching(bool crouch) {
    CapsuleCollider* c = m_Capsule.tryGet();
    if (!c) return;
    if (m_IsGrounded && crouch) {
        if (m_Crouching) return;
        // Both halves come from the recorded standing size rather than the current one, so
        // repeated crouching cannot shrink the capsule further.
        c->setHeight(m_CapsuleHeight * 0.5f);
        c->setCenter(m_CapsuleCenter * 0.5f);
        m_Crouching = true;
        return;
    }
    // A standing capsule has nothing to return to, and the sweep is skipped (pedestrians never
    // crouch, so they never pay for it).
    if (c->height() == m_CapsuleHeight) {
        m_Crouching = false;
        return;
    }
    // The capsule stays low while something is overhead, and the sweep is repeated on each Move
    // until the way up is free.
    if (headroomBlocked()) {
        m_Crouching = true;
        return;
    }
    c->setHeight(m_CapsuleHeight);
    c->setCenter(m_CapsuleCenter);
    m_Crouching = false;
}

void ThirdPersonCharacter::PreventStandingInLowHeadroom() {
    // Under a ceiling lower than the standing capsule a crouched character stays crouched.
    const CapsuleCollider* c = m_Capsule.tryGet();
    if (c && c->height() != m_CapsuleHeight && !m_Crouching && headroomBlocked()) m_Crouching = true;
}

void ThirdPersonCharacter::UpdateAnimator(const vec3& move) {
    Animator* a = m_Animator.tryGet();
    const float dt = Time::deltaTime();
    if (a) {
        a->setFloat("Forward", m_ForwardAmount, 0.1f, dt);
        a->setFloat("Turn", m_TurnAmount, 0.1f, dt);
        a->setBool("Crouch", m_Crouching);
        a->setBool("OnGround", m_IsGrounded);
        if (!m_IsGrounded) {
            if (Rigidbody* rb = m_Rigidbody.tryGet()) a->setFloat("Jump", rb->velocity().y);
        }
        float cycle = a->normalizedTime() + m_RunCycleLegOffset;
        // Dropping the whole loops leaves the place within the stride: a normalized time of 3.4
        // plus an offset of 0.2 gives 0.6, the second half, hence -1.
        float leg = (cycle - std::floor(cycle)) < k_Half ? 1.0f : -1.0f;
        if (m_IsGrounded) a->setFloat("JumpLeg", leg * m_ForwardAmount);
        // The multiplier applies only to a grounded body that is asked to move; idle and airborne
        // animations keep their normal rate.
        a->speed = m_IsGrounded && glm::length(move) > 0.0f ? m_AnimSpeedMultiplier : 1.0f;
    }
    if (!m_Crouching) ProgressStepCycle(glm::length(move));
}

void ThirdPersonCharacter::ProgressStepCycle(float speed) {
    Rigidbody* rb = m_Rigidbody.tryGet();
    bool moving = rb ? glm::length(rb->velocity()) > 0.0f : speed > 0.0f;
    // The cycle grows with the wished speed: at speed 1, a fixed step of 0.02 and an interval of
    // 0.09, the fifth call after a footstep passes the mark.
    if (moving && speed > 0.0f) m_StepCycle += Time::fixedDeltaTime() * speed;
    if (!(m_StepCycle > m_NextStep)) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    if (footsSoundActive) PlayFootStepAudio();
}

void ThirdPersonCharacter::PlayFootStepAudio() {
    if (!m_IsGrounded) return;
    AudioSource* source = m_AudioSource.tryGet();
    const int count = static_cast<int>(m_FootstepSounds.size());
    if (!source || count == 0) return;
    if (count == 1) {
        source->playOneShot(m_FootstepSounds[0]);
        return;
    }
    // Any clip but the one played last (kept at the front), which then takes its place.
    size_t n = 1 + static_cast<size_t>(pedestrians::randomIndex(count - 1));
    source->setClip(m_FootstepSounds[n]);
    source->playOneShot(m_FootstepSounds[n]);
    std::swap(m_FootstepSounds[n], m_FootstepSounds[0]);
}

void ThirdPersonCharacter::stand() {
    m_ForwardAmount = 0.0f;
    m_TurnAmount = 0.0f;
    if (Animator* a = m_Animator.tryGet()) {
        a->setFloat("Forward", 0.0f);
        a->setFloat("Turn", 0.0f);
    }
    // The vertical speed is kept, so a body stopped in mid-air goes on falling.
    if (Rigidbody* rb = m_Rigidbody.tryGet(); rb && !rb->isKinematic()) {
        rb->setVelocity(vec3(0.0f, rb->velocity().y, 0.0f));
    }
}

void ThirdPersonCharacter::onAnimatorMove(const vec3& delta, const quat&) {
    const float dt = Time::deltaTime();
    Rigidbody* rb = m_Rigidbody.tryGet();
    if (!rb || !m_IsGrounded || !applyRootMotion || !(dt > 0.0f)) return;
    // Dividing by the frame time turns a displacement into a speed: 0.03 units in 0.02 s become
    // 1.5 units per second. The vertical part is then taken from the body, so the animation does
    // not override gravity.
    vec3 v = delta * m_MoveSpeedMultiplier / dt;
    v.y = rb->velocity().y;
    rb->setVelocity(v);
}

}  // namespace tobbin
