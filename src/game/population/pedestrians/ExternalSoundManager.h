#pragma once
// The speech player of the game scene: the one place pedestrians' words come from, so that every
// remark is heard at the same volume whoever says it.

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace tobbin {

class AudioSource;

class ExternalSoundManager : public Component {
public:
    static inline Instance<ExternalSoundManager> instance;
    // Speech is drawn from the first kSpeechClips entries of the list (fewer when it has fewer).
    static constexpr int kSpeechClips = 5;

    void awake() override;

    // One clip of the list as a one-shot over whatever still plays; an empty list says nothing.
    void PlayMaleCivillianSpeech();

    Ref<AudioSource> SFXPlayer;
    std::vector<AudioClipRef> CivillianMaleClips;
};

}  // namespace tobbin
