// Audio sources on the silent device and on OpenAL's loopback device (which mixes into memory):
// what plays, for how long, overlapping one-shots, muting, real time, distance, and bad files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "app/Console.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneLoader.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// The recipe for a test WAV; the defaults give a valid half second of 16-bit mono. Tests override
// fields with designated initializers, which must follow the order of declaration, so reordering
// these fields breaks the callers.
struct WavShape {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    float seconds = 0.5f;
    size_t cutDataBy = 0;  // bytes missing from the end of the data
    bool withData = true;
};

// Low byte first, as RIFF files store numbers: 0x1234 is written as 0x34, 0x12.
void put16(std::string& s, uint16_t v) {
    s += char(v & 0xff);
    s += char(v >> 8);
}
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xff);
}

// A 440 Hz tone in a WAV file of the given shape.
std::string wav(const WavShape& w) {
    // The fraction is dropped: 0.25 s at 22050 Hz is 5512.5 and gives 5512 frames, the number the
    // decoding test expects.
    size_t frames = static_cast<size_t>(w.seconds * w.rate);
    std::string data;
    for (size_t i = 0; i < frames; ++i) {
        double v = 0.5 * std::sin(2 * kPi * 440.0 * i / w.rate);
        for (int c = 0; c < w.channels; ++c) {
            // 8-bit WAV samples are unsigned around 128, so the half-scale tone runs from 64 to
            // 191; 16-bit samples are signed around 0. Other depths get zero bytes of the right
            // size, as those cases only test the refusal.
            if (w.bits == 8)
                data += char(uint8_t(128 + v * 127));
            else if (w.bits == 16)
                put16(data, uint16_t(int16_t(v * 32767)));
            else
                data += std::string(w.bits / 8, '\0');
        }
    }
    std::string s = "RIFF";
    // The overall size is left at zero, so a decoder that relied on it would fail on each of these
    // files.
    put32(s, 0);
    s += "WAVEfmt ";
    // The size of the format chunk's fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    put32(s, 16);
    put16(s, w.format);
    put16(s, w.channels);
    put32(s, w.rate);
    // Bytes per second, 22050 * 1 * 16 / 8 = 44100 for the default shape. The next field is the
    // bytes per frame, 2 for that shape.
    put32(s, w.rate * w.channels * w.bits / 8);
    put16(s, uint16_t(w.channels * w.bits / 8));
    put16(s, w.bits);
    s += "LIST";
    // The size says 3 although 4 bytes follow. A reader that skips just 3 lands on the padding
    // byte and misses the "data" tag behind it.
    put32(s, 3);
    s += "abc";
    s += '\0';  // an odd-sized chunk before the data, padded as the format says
    if (w.withData) {
        s += "data";
        // The header gives the full size even when bytes are cut, which is what makes the file
        // truncated: with 101 cut, it promises 22050 and 21949 follow.
        put32(s, static_cast<uint32_t>(data.size()));
        // cutDataBy must not exceed the data's size. The subtraction is unsigned and would wrap,
        // and substr would then keep everything.
        s += data.substr(0, data.size() - w.cutDataBy);
    }
    return s;
}

std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// One object per situation: a loop that starts with the scene, a source that waits to be played,
// an inactive one, and a spatial loop ten units from the listener. "Music" has to stay the first
// source, because the console test addresses a source without naming its object.
const char* kScene = R"({"name": "Sounds", "objects": [
  {"name": "Camera", "components": [{"type": "AudioListener"}]},
  {"name": "Music", "components": [{"type": "AudioSource", "clip": "tone", "loop": true}]},
  {"name": "Sfx", "components": [{"type": "AudioSource", "clip": "blip", "playOnAwake": false}]},
  {"name": "Win", "active": false, "components": [{"type": "AudioSource", "clip": "blip"}]},
  {"name": "Engine", "position": [10, 0, 0],
   "components": [{"type": "AudioSource", "clip": "tone", "loop": true, "spatial": true}]}
]})";

class AudioTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Audio::setSilent(true);
        // The lengths matter to the tests' arithmetic: at 60 frames a second the tone lasts 30
        // frames and the blip 6.
        dir.write("audio/tone.wav", wav({.seconds = 0.5f}));
        dir.write("audio/blip.wav", wav({.seconds = 0.1f}));
        dir.write("scenes/Sounds.json", kScene);
        Assets::setRoot(dir.path());
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        // Some tests switch to the loopback device; this puts the silent one back so that the
        // choice doesn't carry over into the next test.
        Audio::setSilent(true);
    }
    void load() {
        // A fatal failure here returns from load() only, not from the test that called it.
        ASSERT_TRUE(Runtime::get().loadScene("Sounds"));
        music = source("Music");
        sfx = source("Sfx");
    }
    // Null when the path names no object or the object has no source.
    AudioSource* source(const char* path) {
        GameObject* o = Runtime::get().scene().findByPath(path);
        return o ? o->getComponent<AudioSource>() : nullptr;
    }

    testing::TempDir dir;
    // Both pointers belong to the loaded scene and are fetched again by each load(), so a copy
    // kept from before a second load must not be used.
    AudioSource* music = nullptr;
    AudioSource* sfx = nullptr;
};

TEST_F(AudioTest, AOneShotPlayedTwiceGivesTwoOverlappingVoices) {
    load();
    AudioClipRef blip = AudioClipRef::named("blip");
    sfx->playOneShot(blip);
    frames(3);
    sfx->playOneShot(blip);
    EXPECT_EQ(sfx->voiceCount(), 2);
    EXPECT_TRUE(sfx->isPlaying());
    std::vector<DeviceVoice> voices = Audio::deviceVoices(*sfx);
    ASSERT_EQ(voices.size(), 2u);
    // Three frames have run but the time is two: the first frame is the one the sound starts in.
    // The voices come oldest first.
    EXPECT_NEAR(voices[0].time, 2.0f / 60.0f, 1e-5f);
    EXPECT_EQ(voices[1].time, 0.0f);
    // The first voice would now be at 7/60 s, past the blip's 0.1 s, while the second is at 4/60
    // s. Three more frames take the second to 7/60 s as well.
    frames(5);  // the 0.1 s blip ends after six frames of sounding
    EXPECT_EQ(sfx->voiceCount(), 1);
    frames(3);
    EXPECT_EQ(sfx->voiceCount(), 0);
    EXPECT_FALSE(sfx->isPlaying());
}

TEST_F(AudioTest, MuteKeepsASourcePlayingSilently) {
    load();
    ASSERT_TRUE(music->isPlaying()) << "playOnAwake starts the loop with the scene";
    frames(1);
    EXPECT_GT(music->audibleGain(), 0.9f);
    music->mute = true;
    frames(10);
    EXPECT_TRUE(music->isPlaying());
    // The single frame before muting was the starting one, so all ten muted frames count. That is
    // short of the loop's 30, so the time hasn't wrapped.
    EXPECT_NEAR(music->time(), 10.0f / 60.0f, 1e-5f);
    EXPECT_EQ(music->audibleGain(), 0.0f);
    music->mute = false;
    // No frame has run since the mute was lifted: the gain is worked out when asked for, not once
    // a frame.
    EXPECT_GT(music->audibleGain(), 0.9f);
}

TEST_F(AudioTest, AClipLoopsOrEndsByItsFlagAndPitchSetsTheRate) {
    load();
    struct Case {
        bool loop;
        float pitch;
        int framesAfterStart;
        bool playing;
        float time;
    };
    // The tone lasts 0.5 s: 30 frames at pitch 1, 15 at pitch 2.
    for (Case c :
         {Case{false, 1, 29, true, 29 / 60.0f}, Case{false, 1, 30, false, 0}, Case{true, 1, 36, true, 0.1f},
          Case{false, 2, 14, true, 28 / 60.0f}, Case{false, 2, 15, false, 0}, Case{false, 0, 100, true, 0},
          Case{true, 0.5f, 90, true, 0.25f}}) {
        SCOPED_TRACE(::testing::Message()
                     << "loop " << c.loop << ", pitch " << c.pitch << ", frames " << c.framesAfterStart);
        music->loop = c.loop;
        music->pitch = c.pitch;
        // The same source serves all cases, so play() has to start the clip over even when the
        // previous case left it playing.
        music->play();
        frames(1 + c.framesAfterStart);  // the first frame is the one it starts in
        EXPECT_EQ(music->isPlaying(), c.playing);
        EXPECT_NEAR(music->time(), c.time, 1e-4f);
    }
}

TEST_F(AudioTest, SoundKeepsRealTimeWhileTheGameIsPaused) {
    load();
    Time::setTimeScale(0);
    frames(12);
    // Eleven frames count out of twelve, as the first is the starting one. With game time standing
    // still, only real time can have moved the sound.
    EXPECT_NEAR(music->time(), 11 / 60.0f, 1e-5f);
}

TEST_F(AudioTest, SwitchingASourceOnPlaysItsClipAndSwitchingItOffStops) {
    load();
    AudioSource* win = source("Win");
    EXPECT_FALSE(win->isPlaying());
    win->gameObject().setActive(true);
    EXPECT_TRUE(win->isPlaying()) << "playOnAwake plays each time it is switched on";
    // Adds a second voice beside the loop, to show that switching the source off ends one-shots
    // too.
    music->playOneShot(AudioClipRef::named("blip"));
    music->setEnabled(false);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->voiceCount(), 0);
    music->play();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(Log::contains("a source that is switched off cannot play"));
    // The refused play() isn't remembered. The source plays again because playOnAwake, which the
    // scene doesn't turn off for it, acts on each switching on.
    music->setEnabled(true);
    EXPECT_TRUE(music->isPlaying());

    // A different clip stops the one playing; the same clip leaves it alone.
    frames(5);
    music->setClip("tone");
    EXPECT_TRUE(music->isPlaying());
    music->setClip("blip");
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(AudioTest, ASpatialSourceFadesWithDistanceFromTheListener) {
    load();
    AudioSource* engine = source("Engine");
    frames(1);
    EXPECT_NEAR(engine->audibleGain(), 0.1f, 1e-5f) << "ten units away, full volume within one";
    EXPECT_GT(music->audibleGain(), 0.99f) << "a flat source ignores distance";
    // Half a unit from the engine at x = 10. Beyond one unit the gain is 1 / distance, 0.1 at ten
    // units; nearer than that it stays at 1.
    Runtime::get().scene().findByPath("Camera")->transform().setPosition({9.5f, 0, 0});
    EXPECT_NEAR(engine->audibleGain(), 1.0f, 1e-5f);
    engine->maxDistance = 4;
    // 100 units away, but the distance is held at maxDistance, so the gain is 1 / 4 and not 1 /
    // 100.
    Runtime::get().scene().findByPath("Camera")->transform().setPosition({-90, 0, 0});
    EXPECT_NEAR(engine->audibleGain(), 0.25f, 1e-5f) << "no quieter beyond the far distance";
}

TEST_F(AudioTest, TheConsoleReadsAndSetsASourcesState) {
    load();  // the first source of the scene is the music's
    Console console;
    EXPECT_EQ(console.execute("get AudioSource.clip"), "tone");
    EXPECT_EQ(console.execute("get AudioSource.playing"), "true");
    EXPECT_EQ(console.execute("set AudioSource.mute true"), "ok");
    EXPECT_EQ(console.execute("get AudioSource.mute"), "true");
    EXPECT_EQ(console.execute("set AudioSource.volume 0.5"), "ok");
    EXPECT_EQ(console.execute("get AudioSource.volume"), "0.5");
    EXPECT_EQ(console.execute("set AudioSource.pitch 1.5"), "ok");
    EXPECT_EQ(console.execute("get AudioSource.pitch"), "1.5");
    EXPECT_EQ(console.execute("call AudioSource.PlayOneShot blip"), "ok");
    // The loop and the one-shot just started.
    EXPECT_EQ(console.execute("get AudioSource.voices"), "2");
    EXPECT_EQ(console.execute("call AudioSource.Stop"), "ok");
    EXPECT_EQ(console.execute("get AudioSource.playing"), "false");
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(console.execute("set AudioSource.clip honk").rfind("error:", 0), 0u);
    EXPECT_EQ(console.execute("set AudioSource.time 3").rfind("error:", 0), 0u);
}

TEST_F(AudioTest, WavFilesDecodeByTheirFormat) {
    struct Case {
        WavShape shape;
        int channels;
        size_t frames;
    };
    for (Case c : {Case{{.channels = 1, .bits = 16, .seconds = 0.5f}, 1, 11025},
                   Case{{.channels = 2, .bits = 16, .seconds = 0.25f}, 2, 5512},
                   Case{{.channels = 1, .rate = 8000, .bits = 8, .seconds = 1}, 1, 8000}}) {
        auto clip = AudioClip::decodeWav("t", bytes(wav(c.shape)));
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->frames(), c.frames);
        EXPECT_EQ(clip->sampleRate, static_cast<int>(c.shape.rate));
        // Sample 5 of the 440 Hz tone at half scale, whatever the bit depth.
        double expected = 0.5 * std::sin(2 * kPi * 440.0 * 5 / c.shape.rate) * 32767;
        // Samples are interleaved, so frame 5 of the first channel is at 5 * channels, which is 10
        // in stereo. The tolerance is for the 8-bit case: the expected value is about 16182, the
        // stored byte is 190, and (190 - 128) * 256 = 15872 is 310 off.
        EXPECT_NEAR(clip->samples[5 * c.channels], expected, 400) << "8 bits step by 256";
    }
}

TEST_F(AudioTest, ABadWavIsReportedByFileAndFieldAndItsSourceStaysSilent) {
    struct Case {
        WavShape shape;
        std::string raw;  // used instead of the shape when set
        const char* fault;
    };
    for (const Case& c :
         {Case{{.format = 3, .bits = 32}, "", "not PCM (format code 3)"},
          Case{{.cutDataBy = 101}, "", "truncated: the data chunk holds 22050 bytes but only 21949 follow"},
          Case{{.withData = false}, "", "truncated: no data chunk"}, Case{{.bits = 24}, "", "24-bit samples"},
          Case{{}, "ID3 an mp3 file", "not a WAV file"}}) {
        SCOPED_TRACE(c.fault);
        testing::TempDir bad;
        bad.write("audio/broken.wav", c.raw.empty() ? wav(c.shape) : c.raw);
        bad.write("scenes/Bad.json", R"({"objects": [{"name": "Horn", "components": [
          {"type": "AudioSource", "clip": "broken"}]}]})");
        Assets::setRoot(bad.path());
        // The cases share the scene, object and file names, so an earlier case's line must not be
        // left to confuse this one's.
        Log::clear();
        // A clip that exists but can't be decoded doesn't stop the scene from loading, unlike a
        // clip with no file, which the next test shows being refused.
        ASSERT_TRUE(Runtime::get().loadScene("Bad")) << "the game goes on";
        AudioSource* horn = Runtime::get().scene().findByPath("Horn")->getComponent<AudioSource>();
        horn->play();
        frames(2);
        EXPECT_FALSE(horn->isPlaying());
        bool reported = false;
        // All the parts must stand in one error line; spread over several lines they don't count.
        for (auto& line : Log::lines()) {
            reported |= line.level == LogLevel::Error && line.text.find("Bad.json") != std::string::npos &&
                        line.text.find("field 'clip'") != std::string::npos &&
                        line.text.find("audio/broken.wav") != std::string::npos &&
                        line.text.find(c.fault) != std::string::npos;
        }
        EXPECT_TRUE(reported) << "no error naming the scene file, the field, the WAV and the fault";
    }
}

TEST_F(AudioTest, ASceneNamingAMissingClipIsRefused) {
    dir.write("scenes/Missing.json", R"({"objects": [{"name": "Horn", "components": [
      {"type": "AudioSource", "clip": "honk"}]}]})");
    EXPECT_FALSE(Runtime::get().loadScene("Missing"));
    EXPECT_TRUE(Log::contains("field 'clip': no audio clip named 'honk'"));
}

// ---- The device path, through OpenAL's loopback device ----

// What a source looks like in one frame, as the game sees it and as the device reports it.
struct Snapshot {
    bool playing;
    int voices;
    float time;
    std::vector<DeviceVoice> device;
};

// A little scene of music and effects: play, overlap, mute, change pitch, stop.
std::vector<Snapshot> playScript(AudioSource& music, AudioSource& sfx) {
    std::vector<Snapshot> out;
    AudioClipRef blip = AudioClipRef::named("blip");
    for (int frame = 0; frame < 80; ++frame) {
        // The two one-shots start two frames apart and a blip lasts six, so they overlap. Later
        // actions are spaced so that each state is seen for several frames, with 20 left after the
        // stop.
        if (frame == 2 || frame == 4) sfx.playOneShot(blip);
        if (frame == 10) music.mute = true;
        if (frame == 20) music.pitch = 2;
        if (frame == 30) sfx.play();
        if (frame == 60) music.stop();
        Runtime::get().frame(1.0f / 60.0f);
        // Two snapshots a frame, music first. The comparing test relies on this order: entry i
        // belongs to frame i / 2, and odd entries are the effects.
        for (AudioSource* s : {&music, &sfx})
            out.push_back({s->isPlaying(), s->voiceCount(), s->time(), Audio::deviceVoices(*s)});
    }
    return out;
}

TEST_F(AudioTest, TheSilentDeviceReportsTheStatesTheRealDeviceReports) {
    load();
    std::vector<Snapshot> silent = playScript(*music, *sfx);
    ASSERT_TRUE(Audio::isSilent());

    // Comes after the silent run, since that run needs the silent device. Skipping returns from
    // the test.
    if (!Audio::useLoopbackDevice()) GTEST_SKIP() << "OpenAL offers no loopback device here";
    ASSERT_FALSE(Audio::isSilent());
    // The first run left the music muted, at pitch 2 and stopped. A fresh scene gives the second
    // run the same start, and new pointers.
    load();
    std::vector<Snapshot> device = playScript(*music, *sfx);
    ASSERT_EQ(silent.size(), device.size());
    for (size_t i = 0; i < silent.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i / 2 << (i % 2 ? " sfx" : " music"));
        EXPECT_EQ(silent[i].playing, device[i].playing);
        EXPECT_EQ(silent[i].voices, device[i].voices);
        EXPECT_NEAR(silent[i].time, device[i].time, 1e-5f);
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(silent[i].device.size(), device[i].device.size());
        for (size_t v = 0; v < silent[i].device.size(); ++v) {
            EXPECT_EQ(device[i].device[v].playing, silent[i].device[v].playing) << "voice " << v;
            // OpenAL counts whole samples of the clip; the game's clock is exact.
            EXPECT_NEAR(device[i].device[v].time, silent[i].device[v].time, 2.0f / 22050) << "voice " << v;
        }
    }
}

// The loudest sample as a share of full scale, 0 for an empty list. Samples are widened to int
// first, so that -32768 has a positive counterpart.
float peak(const std::vector<int16_t>& samples) {
    int p = 0;
    for (int16_t s : samples)
        p = std::max(p, std::abs(int(s)));
    return p / 32768.0f;
}

TEST_F(AudioTest, AMutedSourceMixesToSilenceOnTheDevice) {
    if (!Audio::useLoopbackDevice()) GTEST_SKIP() << "OpenAL offers no loopback device here";
    load();
    frames(5);
    // The result is dropped on purpose: the next call should return only what the five frames in
    // between mixed.
    Audio::takeRendered();
    frames(5);
    EXPECT_GT(peak(Audio::takeRendered()), 0.2f) << "the loop is heard";
    music->mute = true;
    // The engine loops too. At a gain of 0.1 its half-scale tone would peak near 0.05, far above
    // the limit for silence.
    source("Engine")->mute = true;
    // Lets sound from before the change run out, before the buffer is emptied and the measured
    // frames begin.
    frames(3);
    Audio::takeRendered();
    frames(5);
    EXPECT_LT(peak(Audio::takeRendered()), 1e-3f) << "no more than the device's dither";
    EXPECT_TRUE(music->isPlaying());
    // The engine stays muted, so the level measured below comes from the music alone.
    music->mute = false;
    frames(3);
    Audio::takeRendered();
    frames(5);
    EXPECT_GT(peak(Audio::takeRendered()), 0.2f);
}

}  // namespace
}  // namespace tobbin
