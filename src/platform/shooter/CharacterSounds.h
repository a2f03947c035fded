#pragma once
// A character's own noises on its AudioSource: footsteps while it walks, a grunt when hit.

#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace tobbin {

class AudioSource;

class CharacterSounds : public Component {
public:
    void awake() override;
    void update() override;
    void playHit();
    void playFootstep();

    std::vector<std::string> footsteps{"footstep_1", "footstep_2", "footstep_3", "footstep_4"};
    std::string hitSound = "hit";
    float stepLength = 1.6f;  // metres walked per footstep
    int stepsPlayed = 0;

private:
    AudioSource* source_ = nullptr;
    float walked_ = 0.0f;
    vec3 last_{0.0f};
};

}  // namespace tobbin
