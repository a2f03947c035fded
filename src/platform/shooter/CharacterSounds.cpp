/*
 * Turns distance covered on the ground into footsteps and plays the hit sound on request. update()
 * adds up horizontal movement between frames and calls playFootstep() each time a step length is
 * reached.
 */
#include "platform/shooter/CharacterSounds.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Registration.h"
#include "platform/shooter/BodyMotor.h"

namespace tobbin {

void CharacterSounds::awake() {
    source_ = getComponent<AudioSource>();
    if (!source_) Log::error(str(describe(), ": needs an AudioSource on the same object"));
    last_ = transform().position();
}

void CharacterSounds::update() {
    vec3 now = transform().position();
    vec3 moved = now - last_;
    // Stored before the ground check, so distance covered in the air is not counted on landing.
    last_ = now;
    auto* motor = getComponent<BodyMotor>();
    if (motor && !motor->onGround) return;
    walked_ += glm::length(vec3(moved.x, 0, moved.z));
    if (walked_ >= stepLength) {
        // The excess is dropped: one 5 metre move with a step length of 1.6 gives a single
        // footstep, not three.
        walked_ = 0.0f;
        playFootstep();
    }
}

void CharacterSounds::playHit() {
    if (source_ && !hitSound.empty()) source_->playOneShot(hitSound);
}

void CharacterSounds::playFootstep() {
    if (!source_ || footsteps.empty()) return;
    // The clips take turns: with four of them, the fifth step has index 4 % 4 = 0 and plays the
    // first again.
    source_->playOneShot(AudioClipRef::named(footsteps[static_cast<size_t>(stepsPlayed) % footsteps.size()]),
                         0.5f);
    stepsPlayed = saturatingAdd(stepsPlayed, 1);
}

TOBBIN_REGISTER(CharacterSounds) {
    t.field("footsteps", &CharacterSounds::footsteps);
    t.field("hitSound", &CharacterSounds::hitSound);
    t.field("stepLength", &CharacterSounds::stepLength);
    t.field("stepsPlayed", &CharacterSounds::stepsPlayed);
    t.op("playHit", &CharacterSounds::playHit);
    t.op("playFootstep", &CharacterSounds::playFootstep);
}

}  // namespace tobbin
