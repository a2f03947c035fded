#pragma once
// A sound the game plays: decoded once from assets/audio/<name>.wav (PCM, 8 or 16 bits, mono or
// stereo) and shared by every source that plays it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflection.h"

namespace tobbin {

class AudioClip {
public:
    std::string name;
    int sampleRate = 0;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved frames

    size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
    float length() const { return sampleRate > 0 ? static_cast<float>(frames()) / sampleRate : 0.0f; }

    // The clip audio/<name>.wav, decoded once and shared; nullptr when it cannot be used, with the
    // error logged: the file and the fault, after `where` (what asked for it) when given.
    static std::shared_ptr<const AudioClip> load(std::string_view name, std::string_view where = {});
    static bool exists(std::string_view name);
    // Decodes WAV bytes; throws std::runtime_error describing the fault.
    static std::shared_ptr<AudioClip> decodeWav(std::string_view name, const std::vector<uint8_t>& bytes);
};

// A clip named in scene data by its file name in audio/ ("click"). A name with no file fails the
// scene load; a file that cannot be decoded is logged and leaves the reference silent.
struct AudioClipRef {
    std::string name;
    std::shared_ptr<const AudioClip> clip;

    AudioClipRef() = default;
    // The clip of that name (loaded now); empty name: no clip.
    static AudioClipRef named(std::string_view name);
    bool empty() const { return name.empty(); }
    const AudioClip* get() const { return clip.get(); }
    friend bool operator==(const AudioClipRef& a, const AudioClipRef& b) { return a.name == b.name; }
};

template <>
struct FieldCodec<AudioClipRef> {
    static std::string kind() { return "audio clip name"; }
    static Value get(AudioClipRef& r) { return r.name.empty() ? Value() : Value(r.name); }
    static void set(AudioClipRef& f, const Value& v);
    static void load(AudioClipRef& f, const DataNode& j, LoadContext& ctx);
};

}  // namespace tobbin
