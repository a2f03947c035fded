#pragma once
// What the audio system asks of a sound device. The system keeps every voice's state itself; a
// device only makes the voices heard. The OpenAL device is the only one (OpenAlBackend.cpp); with
// no device at all the game plays silently on the same bookkeeping.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace tobbin {

class AudioClip;

struct VoiceParams {
    float gain = 1;
    float pitch = 1;
    bool loop = false;
    bool spatial = false;
    vec3 position{0.0f};
    float minDistance = 1;
    float maxDistance = 500;
};

// What a device says about one of its voices.
struct DeviceVoice {
    bool playing = false;
    float time = 0;  // seconds into the clip
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts a voice `offset` seconds into the clip; 0 when the device has no voice to spare.
    virtual uint32_t start(const AudioClip& clip, const VoiceParams& params, float offset) = 0;
    virtual void update(uint32_t voice, const VoiceParams& params) = 0;
    virtual void stop(uint32_t voice) = 0;
    virtual DeviceVoice report(uint32_t voice) const = 0;
    virtual void setListener(const vec3& position, const vec3& forward, const vec3& up) = 0;
    // A loopback device mixes `seconds` of sound into memory; a real device plays on its own.
    virtual void render(float seconds) = 0;
    virtual std::vector<int16_t> takeRendered() = 0;
};

// Opens the system's default output device, or OpenAL's loopback device, which mixes into memory
// and touches no sound hardware. nullptr with `error` set when that cannot be done.
std::unique_ptr<AudioBackend> openOpenAl(bool loopback, std::string& error);

}  // namespace tobbin
