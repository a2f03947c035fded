/*
 * Keeps the list of voices a source is sounding and their clocks, and describes them to the
 * device. play and playOneShot only add a Voice whose handle is still 0; they do not start it on
 * the device themselves. params turns the source's fields into device settings, and advance moves
 * the clocks and drops voices that have ended. The order of voices_ carries meaning: the clip's
 * voice, if it plays, is at the front, and one-shots follow from oldest to newest.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/core/Registration.h"

namespace tobbin {
namespace {

// No source keeps more than this many one-shots at once; the oldest gives way.
constexpr size_t kMaxOneShots = 16;

}  // namespace

AudioSource::~AudioSource() {
    if (attached_) Audio::detach(*this);
}

void AudioSource::onEnable() {
    Audio::attach(*this);
    attached_ = true;
    if (playOnAwake && clip_.clip) play();
}

// Voices are stopped before detaching, so the source leaves Audio with none and the next enable
// begins with an empty list.
void AudioSource::onDisable() {
    stop();
    Audio::detach(*this);
    attached_ = false;
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        Log::warning(str(describe(), ": a source that is switched off cannot play"));
        return;
    }
    if (!clip_.clip) return;  // no clip, or one that cannot be decoded (already reported): silence
    // Looking at the front is enough, because the clip's voice can be nowhere else. Only that
    // voice is replaced, so one-shots sound on through a restart.
    if (!voices_.empty() && !voices_.front().oneShot) {
        Audio::stopVoice(voices_.front().handle);
        voices_.erase(voices_.begin());
    }
    Voice v;
    v.clip = clip_.clip;
    // Inserted at the front even when one-shots are sounding; time, setClip and the test above
    // look for the clip's voice there.
    voices_.insert(voices_.begin(), std::move(v));
}

void AudioSource::stop() {
    for (auto& v : voices_)
        Audio::stopVoice(v.handle);
    voices_.clear();
}

void AudioSource::playOneShot(const AudioClipRef& clip, float volumeScale) {
    if (!isActiveAndEnabled()) {
        Log::warning(str(describe(), ": a source that is switched off cannot play"));
        return;
    }
    if (!clip.clip) return;
    size_t oneShots =
        static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [](auto& v) { return v.oneShot; }));
    // The clip's own voice is not counted. With 16 one-shots sounding, a new one ends the first
    // one-shot in the list, which is the oldest because they are appended.
    if (oneShots >= kMaxOneShots) {
        auto oldest = std::find_if(voices_.begin(), voices_.end(), [](auto& v) { return v.oneShot; });
        Audio::stopVoice(oldest->handle);
        voices_.erase(oldest);
    }
    Voice v;
    v.clip = clip.clip;
    v.oneShot = true;
    v.volumeScale = volumeScale;
    voices_.push_back(std::move(v));
}

float AudioSource::time() const {
    return !voices_.empty() && !voices_.front().oneShot ? voices_.front().time : 0.0f;
}

void AudioSource::setClip(AudioClipRef clip) {
    // Clips compare by name alone, so setting the same name again leaves both the loaded clip and
    // its playing voice as they are.
    if (clip == clip_) return;
    if (!voices_.empty() && !voices_.front().oneShot) {
        Audio::stopVoice(voices_.front().handle);
        voices_.erase(voices_.begin());
    }
    clip_ = std::move(clip);
}

void AudioSource::setPlaying(bool playing) {
    if (playing)
        play();
    else
        stop();
}

// Inverse distance: with minDistance 2 and maxDistance 10, a source 8 away gets 2 / 8 = 0.25, and
// beyond 10 it stays at 0.2. The small floor on minDistance avoids dividing by zero, and the inner
// max keeps the clamp's bounds in order when maxDistance is the smaller.
float AudioSource::distanceGain() const {
    if (!spatial || !isAttached()) return 1.0f;
    float d = glm::length(transform().position() - Audio::listenerPosition());
    float lo = std::max(minDistance, 1e-3f);
    d = std::clamp(d, lo, std::max(lo, maxDistance));
    return lo / d;
}

float AudioSource::audibleGain() const {
    if (mute || !isPlaying()) return 0.0f;
    return std::clamp(volume, 0.0f, 1.0f) * Audio::groupVolume(group) * distanceGain();
}

VoiceParams AudioSource::params(const Voice& v) const {
    VoiceParams p;
    // Distance is left out here, unlike in audibleGain: the device works it out from the position
    // and the two distances below. Only volume is clamped; volumeScale goes in as given.
    p.gain = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f) * v.volumeScale * Audio::groupVolume(group);
    // There is no lower bound: 0 or less passes through, and the backend takes it as holding the
    // sound.
    p.pitch = std::min(pitch, 10.0f);
    p.loop = loop && !v.oneShot;
    p.spatial = spatial;
    p.position = isAttached() ? transform().position() : vec3(0.0f);
    p.minDistance = std::max(minDistance, 1e-3f);
    p.maxDistance = std::max(p.minDistance, maxDistance);
    return p;
}

void AudioSource::advance(float dt) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = *it;
        // A voice added during this frame has not sounded yet, so its first step only clears the
        // flag and its clock stays at 0.
        if (v.fresh) {
            v.fresh = false;
            ++it;
            continue;
        }
        v.time += dt * v.rate;
        float length = v.clip->length();
        if (v.time >= length) {
            if (v.looping && length > 0) {
                // Wrapping keeps the overshoot: in a 2 second clip a time of 2.03 becomes 0.03. An
                // empty clip has no length to wrap by, so it ends even when looping.
                v.time = std::fmod(v.time, length);
            } else {
                Audio::stopVoice(v.handle);
                it = voices_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

TOBBIN_REGISTER_ENUM(AudioGroup, {{"Sound", 0}, {"Music", 1}});

TOBBIN_REGISTER(AudioSource) {
    t.property<AudioClipRef>(
        "clip", [](AudioSource& s) { return s.clip(); },
        [](AudioSource& s, AudioClipRef c) { s.setClip(std::move(c)); });
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("loop", &AudioSource::loop);
    t.field("mute", &AudioSource::mute);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("spatial", &AudioSource::spatial);
    t.field("minDistance", &AudioSource::minDistance);
    t.field("maxDistance", &AudioSource::maxDistance);
    t.field("group", &AudioSource::group);
    // Writing true restarts a clip that already plays; writing false ends the one-shots too.
    t.property<bool>(
        "playing", [](AudioSource& s) { return s.isPlaying(); },
        [](AudioSource& s, bool p) { s.setPlaying(p); });
    t.property<float>(
        "time", [](AudioSource& s) { return s.time(); },
        [](AudioSource&, float) { throw std::invalid_argument("time is read-only"); });
    t.property<int>(
        "voices", [](AudioSource& s) { return s.voiceCount(); },
        [](AudioSource&, int) { throw std::invalid_argument("voices is read-only"); });
    t.op("Play", &AudioSource::play);
    t.op("Stop", &AudioSource::stop);
    // The cast picks the overload that takes a clip name, since the name playOneShot alone is
    // ambiguous.
    t.op("PlayOneShot", static_cast<void (AudioSource::*)(std::string_view)>(&AudioSource::playOneShot));
}

}  // namespace tobbin
