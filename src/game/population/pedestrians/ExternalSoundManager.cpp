/*
 * Awake publishes this component through its shared instance and takes the AudioSource of its own
 * object, which has to happen before PlayMaleCivillianSpeech can sound a randomly drawn clip.
 */
#include "game/population/pedestrians/ExternalSoundManager.h"

#include <algorithm>

#include "game/population/pedestrians/PedestrianRandom.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(ExternalSoundManager) {
    t.field("SFXPlayer", &ExternalSoundManager::SFXPlayer);
    t.field("CivillianMaleClips", &ExternalSoundManager::CivillianMaleClips);
    t.op("PlayMaleCivillianSpeech", &ExternalSoundManager::PlayMaleCivillianSpeech);
    t.instance(&ExternalSoundManager::instance);
}

void ExternalSoundManager::awake() {
    instance.set(this);
    SFXPlayer = Ref<AudioSource>(getComponent<AudioSource>());
    if (!SFXPlayer) Log::error(describe() + ": no AudioSource on the object; pedestrians stay silent");
}

void ExternalSoundManager::PlayMaleCivillianSpeech() {
    // With eight clips listed only indices 0 to 4 can be drawn; with three, 0 to 2. The cast gives
    // std::min two arguments of one type.
    const int count = std::min(kSpeechClips, static_cast<int>(CivillianMaleClips.size()));
    AudioSource* player = SFXPlayer.tryGet();
    if (count == 0 || !player) return;
    player->playOneShot(CivillianMaleClips[static_cast<size_t>(pedestrians::randomIndex(count))]);
}

}  // namespace tobbin
