/*
 * Keeps the lists of attached sources and listeners and, once per frame, moves each voice's clock
 * on and copies the result to a sound device if one is open. The voices live in the sources; a
 * device handle is only an optional link, with 0 meaning that no device voice belongs to it.
 * Attaching the first source or listener hooks step() into the runtime, and step() also opens the
 * device when one is wanted. Closing the device clears the handles but leaves the voices in place,
 * so a device opened later can pick them up.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace tobbin {
namespace {

// The two requests say what is wanted, device says what is open. openFailed remembers a failed
// attempt until the request changes.
struct AudioState {
    bool silentRequested = true;
    bool loopbackRequested = false;
    bool openFailed = false;
    std::unique_ptr<AudioBackend> device;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    int hook = 0;
};

AudioState& state() {
    // Never destroyed: a source torn down by a static's destructor at the program's end still finds
    // the lists it detaches from (the device itself is closed by the world's shutdown).
    static AudioState* s = new AudioState();
    return *s;
}

void installHook() {
    auto& s = state();
    if (s.hook) return;
    s.hook = Runtime::get().addSystem(Slot::Audio, [] { Audio::step(); });
}

[[maybe_unused]] const bool kEnrolled =
    World::enroll("audio", World::Scope::World, static_cast<int>(Slot::Audio), {}, [] { Audio::shutdown(); });

// Both groups at full volume: a new launch hears its settings again when they are read.
float groupVolumes[2] = {1.0f, 1.0f};
[[maybe_unused]] const bool kMixerEnrolled =
    World::enroll("audio mixer", World::Scope::World, static_cast<int>(Slot::Audio),
                  [] { groupVolumes[0] = groupVolumes[1] = 1.0f; });

}  // namespace

void Audio::setGroupVolume(AudioGroup group, float volume) {
    // NaN reads as silence rather than reaching the device.
    groupVolumes[static_cast<int>(group) & 1] = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
}

float Audio::groupVolume(AudioGroup group) {
    return groupVolumes[static_cast<int>(group) & 1];
}

// Handles mean something only to the device that gave them out, so they are zeroed before it goes.
// Left in place, they would make step() update voices that a later device never started.
void Audio::closeDevice() {
    auto& s = state();
    if (!s.device) return;
    for (AudioSource* src : s.sources) {
        for (auto& v : src->voices_) {
            if (v.handle) s.device->stop(v.handle);
            v.handle = 0;
        }
    }
    s.device.reset();
}

namespace {

// A loopback request outweighs the silent one. After a failure openFailed stops further attempts;
// otherwise step() would retry and log the warning every frame.
void ensureDevice() {
    auto& s = state();
    if (s.device || s.openFailed || (s.silentRequested && !s.loopbackRequested)) return;
    std::string error;
    s.device = openOpenAl(s.loopbackRequested, error);
    if (!s.device) {
        s.openFailed = true;
        Log::warning(str("no sound device (", error, "); the game plays silently"));
    }
}

}  // namespace

void Audio::setSilent(bool silent) {
    auto& s = state();
    s.silentRequested = silent;
    s.loopbackRequested = false;
    s.openFailed = false;
    if (silent) closeDevice();
}

bool Audio::isSilent() {
    return !state().device;
}

// Opens the device at once instead of waiting for step(), so the result can be returned. Closing
// first matters because ensureDevice() does nothing while a device is open.
bool Audio::useLoopbackDevice() {
    auto& s = state();
    closeDevice();
    s.loopbackRequested = true;
    s.openFailed = false;
    ensureDevice();
    return s.device != nullptr;
}

std::vector<int16_t> Audio::takeRendered() {
    auto& s = state();
    return s.device ? s.device->takeRendered() : std::vector<int16_t>{};
}

void Audio::shutdown() {
    auto& s = state();
    closeDevice();
    s.silentRequested = true;
    s.loopbackRequested = false;
    s.openFailed = false;
}

std::vector<DeviceVoice> Audio::deviceVoices(const AudioSource& source) {
    auto& s = state();
    std::vector<DeviceVoice> out;
    for (auto& v : source.voices_) {
        // A voice without a handle is reported as playing at its own clock, even while a device is
        // open.
        if (s.device && v.handle)
            out.push_back(s.device->report(v.handle));
        else
            out.push_back({true, v.time});
    }
    return out;
}

AudioListener* Audio::listener() {
    auto& l = state().listeners;
    return l.empty() ? nullptr : l.back();
}

vec3 Audio::listenerPosition() {
    AudioListener* l = listener();
    return l && l->isAttached() ? l->transform().position() : vec3(0.0f);
}

void Audio::attach(AudioSource& source) {
    auto& s = state();
    installHook();
    if (std::find(s.sources.begin(), s.sources.end(), &source) == s.sources.end())
        s.sources.push_back(&source);
}

// The list holds plain pointers, so a source has to be detached before it is destroyed.
void Audio::detach(AudioSource& source) {
    auto& s = state();
    for (auto& v : source.voices_) {
        stopVoice(v.handle);
        v.handle = 0;
    }
    std::erase(s.sources, &source);
}

void Audio::attach(AudioListener& listener) {
    auto& s = state();
    installHook();
    // Attaching again moves a listener to the end, where listener() looks: with A, B in the list,
    // attaching A gives B, A and A is heard from.
    std::erase(s.listeners, &listener);
    s.listeners.push_back(&listener);
}

void Audio::detach(AudioListener& listener) {
    std::erase(state().listeners, &listener);
}

void Audio::stopVoice(uint32_t handle) {
    auto& s = state();
    if (handle && s.device) s.device->stop(handle);
}

void Audio::step() {
    auto& s = state();
    float dt = Time::unscaledDeltaTime();
    // A loopback device mixes the frame that has just passed, with the voices as they were
    // through it; then the voices' own clocks catch up by the same time.
    if (s.device) s.device->render(dt);
    auto sources = s.sources;  // a voice ending cannot change the list, but stay safe
    for (AudioSource* src : sources)
        src->advance(dt);

    // Opened after the clocks have advanced, so a new device starts its voices at the current
    // times and first renders in the next frame.
    ensureDevice();
    if (s.device) {
        if (AudioListener* l = listener(); l && l->isAttached()) {
            const Transform& t = l->transform();
            s.device->setListener(t.position(), t.forward(), t.up());
        }
    }
    for (AudioSource* src : sources) {
        for (auto& v : src->voices_) {
            VoiceParams p = src->params(v);
            // Rate and looping are stored before the device check, so they stay current in silent
            // runs too. A negative pitch counts as 0.
            v.rate = std::max(p.pitch, 0.0f);
            v.looping = p.loop;
            if (!s.device) continue;
            // start() returns 0 when the device has no voice to spare. The handle then stays 0,
            // and the next frame tries again from wherever the voice's clock has got to.
            if (!v.handle)
                v.handle = s.device->start(*v.clip, p, v.time);
            else
                s.device->update(v.handle, p);
        }
    }
}

}  // namespace tobbin
