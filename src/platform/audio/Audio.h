#pragma once
// The game's sound system: the audio sources and listeners that are switched on, the voices they
// play, and the device that makes them heard. Every voice's state (clip, time, playing) is kept
// here, with or without a device, so a headless run knows what would be heard.
//
// Sound runs on real time, not game time: the pause screen sets the time scale to 0 and still
// clicks, and it keeps the level's background music going while it mutes the world's sources
// itself. Each frame advances every voice by the frame's unscaled time times its pitch.
//
// The game starts silent: the console, tests and benchmarks never open a sound device. The
// window program calls Audio::setSilent(false) once; the device is opened at the next frame
// (and if none can be opened, the game goes on silently).

#include <cstdint>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/math/Math.h"

namespace tobbin {

class AudioSource;
class AudioListener;

// The mixer's groups: every source belongs to one, and the group's volume scales all its voices.
// The level's music and jingles are Music; everything else (guns, engines, clicks, voices) Sound.
enum class AudioGroup { Sound, Music };

class Audio {
public:
    // true (the default): no device is opened. false: the default output device is opened at the
    // next frame. Switching back to silent closes it.
    static void setSilent(bool silent);
    // No device is playing: asked to be silent, or no device could be opened.
    static bool isSilent();
    // Plays through OpenAL's loopback device, which mixes into memory on the game's own clock and
    // touches no hardware; for tests of the device path. false when OpenAL cannot offer it.
    static bool useLoopbackDevice();
    // Loopback only: the stereo samples mixed since the last call.
    static std::vector<int16_t> takeRendered();
    // Stops every voice and closes the device (the window program calls it on the way out).
    static void shutdown();

    // The mixer: a group's volume, 0 … 1 (1 until set; the player's settings set both). A change is
    // heard from the end of the frame, on voices already playing too.
    static void setGroupVolume(AudioGroup group, float volume);
    static float groupVolume(AudioGroup group);

    // What the device reports for each voice of a source; without a device, the bookkeeping.
    static std::vector<DeviceVoice> deviceVoices(const AudioSource& source);
    // The listener sounds are heard from: the one switched on last.
    static AudioListener* listener();
    static vec3 listenerPosition();

    // Plumbing for sources and listeners.
    static void attach(AudioSource& source);
    static void detach(AudioSource& source);
    static void attach(AudioListener& listener);
    static void detach(AudioListener& listener);
    static void stopVoice(uint32_t handle);
    // One frame: advance the voices, then hand them to the device. Runs as a runtime hook after
    // the frame's late updates.
    static void step();

private:
    static void closeDevice();
};

}  // namespace tobbin
