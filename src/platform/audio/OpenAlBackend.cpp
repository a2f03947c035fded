// The OpenAL device: the only file of the game that includes OpenAL.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <unordered_map>
#include <utility>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"

namespace tobbin {
namespace {

// The game's world is left-handed (+z forward); OpenAL's is right-handed.
void toAl(const vec3& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // Flipping one axis changes the handedness: (1, 2, 3) becomes (1, 2, -3). Positions and
    // directions must both pass through here, or left and right would be swapped.
    out[2] = -v.z;
}

constexpr int kLoopbackRate = 44100;
// Counted in frames: 44100 * 30 = 1,323,000, which is twice as many samples in stereo.
constexpr size_t kMaxRenderedFrames = kLoopbackRate * 30;  // what a test may look at before taking it

// Owns the device and context handed to it. Voices are known outside by ids that map to OpenAL
// sources, with 0 meaning no voice; each clip is uploaded once and its buffer is shared by the
// voices that play it.
class OpenAlBackend : public AudioBackend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context, LPALCRENDERSAMPLESSOFT render)
        : device_(device), context_(context), render_(render) {
        // With OpenAL's default rolloff of 1, this model gives the same curve as
        // AudioSource::distanceGain. It is a setting of the current context, so the context must
        // be made current before construction.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }

    // The order matters: OpenAL refuses to delete a buffer that a source still uses, so sources go
    // first. The context is released before it is destroyed, and the device is closed last.
    ~OpenAlBackend() override {
        alcMakeContextCurrent(context_);
        for (auto& [id, source] : voices_) {
            alSourceStop(source);
            alDeleteSources(1, &source);
        }
        for (auto& [clip, buffer] : buffers_)
            alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    uint32_t start(const AudioClip& clip, const VoiceParams& params, float offset) override {
        ALuint buffer = bufferFor(clip);
        if (!buffer) return 0;
        // OpenAL holds an error until it is read, so an old one is cleared here; otherwise the
        // check below could blame this source for it.
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return 0;  // every device voice is in use
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        // Ids come from a counter because OpenAL may reuse the name of a deleted source; an id
        // kept after stop then finds nothing, not a newer voice.
        uint32_t id = nextId_++;
        voices_[id] = source;
        apply(source, params);
        if (offset > 0) alSourcef(source, AL_SEC_OFFSET, offset);
        // A voice started at pitch 0 stays in AL_INITIAL, and update plays it once the pitch rises
        // above 0.
        if (params.pitch > 0) alSourcePlay(source);
        return id;
    }

    void update(uint32_t voice, const VoiceParams& params) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        apply(it->second, params);
        ALint state = 0;
        alGetSourcei(it->second, AL_SOURCE_STATE, &state);
        // A pitch of 0 holds the sound where it is; OpenAL only takes pitches above 0.
        if (params.pitch <= 0 && state == AL_PLAYING) alSourcePause(it->second);
        // AL_STOPPED is left out on purpose: a voice that has run to its end must not start over
        // because its settings were refreshed.
        if (params.pitch > 0 && (state == AL_PAUSED || state == AL_INITIAL)) alSourcePlay(it->second);
    }

    void stop(uint32_t voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        alSourceStop(it->second);
        alDeleteSources(1, &it->second);
        voices_.erase(it);
    }

    DeviceVoice report(uint32_t voice) const override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return {};
        ALint state = 0;
        ALfloat offset = 0;
        alGetSourcei(it->second, AL_SOURCE_STATE, &state);
        alGetSourcef(it->second, AL_SEC_OFFSET, &offset);
        // AL_INITIAL counts as alive, since a voice started at pitch 0 has not played yet. Only a
        // stopped one, or an id that is not found, is reported as over.
        return {state == AL_PLAYING || state == AL_PAUSED || state == AL_INITIAL, offset};
    }

    void setListener(const vec3& position, const vec3& forward, const vec3& up) override {
        // OpenAL takes the orientation as six floats, the forward vector followed by the up
        // vector.
        ALfloat p[3], o[6];
        toAl(position, p);
        toAl(forward, o);
        toAl(up, o + 3);
        alListenerfv(AL_POSITION, p);
        alListenerfv(AL_ORIENTATION, o);
    }

    void render(float seconds) override {
        if (!render_ || seconds <= 0) return;
        // The device renders whole frames only, so the fraction is carried to the next call. For
        // 1/64 s that is 689.0625 frames: 689 are rendered and 0.0625 is kept, and the sixteenth
        // such call renders 690.
        double frames = seconds * kLoopbackRate + debt_;
        auto whole = static_cast<ALCsizei>(std::floor(frames));
        debt_ = frames - whole;
        if (whole <= 0) return;
        size_t at = rendered_.size();
        // Two samples per frame, matching the stereo format openOpenAl asks for; the render call
        // itself counts in frames. Once past the limit, the oldest samples are dropped and the
        // latest 30 seconds stay.
        rendered_.resize(at + static_cast<size_t>(whole) * 2);
        render_(device_, rendered_.data() + at, whole);
        if (rendered_.size() > kMaxRenderedFrames * 2)
            rendered_.erase(rendered_.begin(), rendered_.end() - static_cast<long>(kMaxRenderedFrames * 2));
    }

    std::vector<int16_t> takeRendered() override { return std::exchange(rendered_, {}); }

private:
    // Clips are shared and kept for the whole run, so a clip's address names its buffer.
    ALuint bufferFor(const AudioClip& clip) {
        if (auto it = buffers_.find(&clip); it != buffers_.end()) return it->second;
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        // OpenAL positions mono buffers only, so a stereo clip is heard without direction or
        // distance even on a spatial source.
        ALenum format = clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(buffer, format, clip.samples.data(),
                     static_cast<ALsizei>(clip.samples.size() * sizeof(int16_t)), clip.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
        // A failed upload is stored as 0 as well, so later starts of that clip return 0 at once
        // without trying again.
        buffers_[&clip] = buffer;
        return buffer;
    }

    static void apply(ALuint source, const VoiceParams& p) {
        alSourcef(source, AL_GAIN, p.gain);
        // OpenAL does not accept a pitch of 0, so 1 stands in; start and update keep such a voice
        // from playing.
        alSourcef(source, AL_PITCH, p.pitch > 0 ? p.pitch : 1.0f);
        alSourcei(source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        alSourcef(source, AL_REFERENCE_DISTANCE, p.minDistance);
        alSourcef(source, AL_MAX_DISTANCE, p.maxDistance);
        ALfloat pos[3] = {0, 0, 0};
        if (p.spatial) toAl(p.position, pos);
        // A flat source sits at the origin relative to the listener, so it moves along with it and
        // loses nothing to distance.
        alSourcei(source, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
        alSourcefv(source, AL_POSITION, pos);
    }

    ALCdevice* device_;
    ALCcontext* context_;
    LPALCRENDERSAMPLESSOFT render_;
    std::unordered_map<const AudioClip*, ALuint> buffers_;
    std::unordered_map<uint32_t, ALuint> voices_;
    uint32_t nextId_ = 1;
    std::vector<int16_t> rendered_;
    // The part of a frame still owed by earlier render calls, from 0 up to but not including 1.
    double debt_ = 0;
};

}  // namespace

// On failure returns nullptr with the reason in error, after closing whatever was opened. On
// success the backend takes over the device and context. With loopback, sound goes to no output
// and is fetched through render; otherwise render stays null and the backend's render does
// nothing.
std::unique_ptr<AudioBackend> openOpenAl(bool loopback, std::string& error) {
    ALCdevice* device = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    std::vector<ALCint> attributes;
    if (loopback) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            error = "OpenAL has no loopback device";
            return nullptr;
        }
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = open ? open(nullptr) : nullptr;
        // Key and value pairs ended by a 0. They must agree with what OpenAlBackend::render
        // assumes: two 16-bit samples per frame at kLoopbackRate.
        attributes = {ALC_FORMAT_CHANNELS_SOFT,
                      ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      ALC_SHORT_SOFT,
                      ALC_FREQUENCY,
                      kLoopbackRate,
                      0};
    } else {
        device = alcOpenDevice(nullptr);
    }
    if (!device) {
        error = "the output device cannot be opened";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, attributes.empty() ? nullptr : attributes.data());
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "the device has no usable context";
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context, render);
}

}  // namespace tobbin
