#pragma once
// Something in the game that makes a sound: a car's engine and horn, a gun, a UI screen's click,
// the level's music. A source plays its clip (one voice, restarted by play) and any number of
// overlapping one-shots. It plays only while it is switched on: enabling it starts its clip when
// playOnAwake is set, disabling it stops everything. A muted source keeps playing, unheard.
// A spatial source is heard from its object's position; a flat one at the listener.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace tobbin {

class AudioSource : public Component {
public:
    bool playOnAwake = true;  // start the clip each time the source is switched on
    bool loop = false;
    bool mute = false;
    float volume = 1;  // 0 … 1
    float pitch = 1;   // playback rate; 0 holds the sound where it is
    bool spatial = false;
    float minDistance = 1;    // full volume within this distance of the listener
    float maxDistance = 500;  // no quieter beyond this
    AudioGroup group = AudioGroup::Sound;  // the mixer's group whose volume scales this source

    ~AudioSource() override;
    void onEnable() override;
    void onDisable() override;

    // Plays the clip from its start (restarting it when it already plays).
    void play();
    // Stops the clip and every one-shot.
    void stop();
    // Plays a clip once over whatever this source already plays.
    void playOneShot(const AudioClipRef& clip, float volumeScale = 1);
    void playOneShot(std::string_view clipName) { playOneShot(AudioClipRef::named(clipName)); }

    // Anything sounding on this source: its clip or a one-shot (muted or not).
    bool isPlaying() const { return !voices_.empty(); }
    int voiceCount() const { return static_cast<int>(voices_.size()); }
    // Seconds into the clip (0 when it is not playing).
    float time() const;
    const AudioClipRef& clip() const { return clip_; }
    // A different clip stops the one playing.
    void setClip(AudioClipRef clip);
    void setClip(std::string_view clipName) { setClip(AudioClipRef::named(clipName)); }
    // The volume the listener hears the clip at now: 0 when muted, lower with distance when spatial.
    float audibleGain() const;

    void setPlaying(bool playing);

private:
    friend class Audio;
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        float time = 0;
        float volumeScale = 1;
        bool oneShot = false;
        bool fresh = true;     // started this frame: it begins to sound at the end of the frame
        float rate = 1;        // the pitch and loop flag it was last handed to the device with:
        bool looping = false;  // a change made during a frame is heard from the end of that frame
        uint32_t handle = 0;   // the device's voice, 0 when none
    };
    void advance(float dt);
    VoiceParams params(const Voice& v) const;
    float distanceGain() const;

    AudioClipRef clip_;
    std::vector<Voice> voices_;  // the clip's voice (if playing) first, then the one-shots
    bool attached_ = false;
};

}  // namespace tobbin
