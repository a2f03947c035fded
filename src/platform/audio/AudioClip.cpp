/*
 * Turns WAV files into 16-bit samples and shares the decoded clips by path. AudioClip::load
 * resolves the name, looks in the cache, reads the bytes and hands them to decodeWav, which throws
 * on data it cannot use; load logs that and returns nullptr. Failures are cached like successes,
 * so a broken file is read only once until the cache is cleared. The AudioClipRef codecs sit on
 * top: they refuse names without a file, but accept a file that fails to decode and leave its clip
 * null.
 */
#include "platform/audio/AudioClip.h"

#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/core/AssetFile.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tobbin {
namespace {

// Assembles the little-endian bytes by hand, so the result does not depend on the machine: 44 AC
// 00 00 (hex) gives 44100. There is no bounds check; the caller must know that four bytes follow.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

bool tagAt(const std::vector<uint8_t>& b, size_t at, const char* tag) {
    return at + 4 <= b.size() && std::equal(tag, tag + 4, b.begin() + static_cast<long>(at));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

std::optional<std::filesystem::path> clipPath(std::string_view name) {
    return Assets::file("audio/" + std::string(name) + ".wav");
}

std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> c;
    return c;
}

[[maybe_unused]] const bool kEnrolled =
    World::enroll("clips", World::Scope::Program, -1, [] { cache().clear(); });

}  // namespace

// Walks the chunks first and judges the format afterwards, so the format and data chunks may come
// in either order and unknown ones are skipped. If a chunk is repeated, the last one counts. The
// sample data must lie wholly inside the buffer, which is what lets the final loop read without
// checks.
std::shared_ptr<AudioClip> AudioClip::decodeWav(std::string_view name, const std::vector<uint8_t>& b) {
    if (b.size() < 12 || !tagAt(b, 0, "RIFF") || !tagAt(b, 8, "WAVE")) {
        throw std::runtime_error("not a WAV file (no RIFF/WAVE header)");
    }
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    size_t dataAt = 0, dataSize = 0;
    bool haveData = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size = u32(b, at + 4);
        size_t body = at + 8;
        if (tagAt(b, at, "fmt ")) {
            if (size < 16 || body + 16 > b.size())
                throw std::runtime_error("truncated: the format chunk is cut short");
            format = u16(b, body);
            channels = u16(b, body + 2);
            rate = u32(b, body + 4);
            bits = u16(b, body + 14);
            // The extensible format keeps its real code in the first two bytes of the sub-format
            // field, 24 bytes into the chunk. If the chunk is too short for that, the code stays
            // extensible and is refused below as not PCM.
            if (format == kFormatExtensible && size >= 40 && body + 26 <= b.size())
                format = u16(b, body + 24);
            haveFormat = true;
        } else if (tagAt(b, at, "data")) {
            if (body + size > b.size()) {
                throw std::runtime_error("truncated: the data chunk holds " + std::to_string(size) +
                                         " bytes but only " + std::to_string(b.size() - body) + " follow");
            }
            dataAt = body;
            dataSize = size;
            haveData = true;
        }
        // RIFF pads chunks to an even length without counting the pad byte in the size: a chunk of
        // 5 bytes takes up 6. Without the extra step the next tag would be read one byte early.
        at = body + size + (size & 1);
    }
    if (!haveFormat) throw std::runtime_error("no format chunk");
    if (format != kFormatPcm)
        throw std::runtime_error("not PCM (format code " + std::to_string(format) + ")");
    if (channels < 1 || channels > 2)
        throw std::runtime_error(std::to_string(channels) + " channels; only mono and stereo play");
    if (bits != 8 && bits != 16)
        throw std::runtime_error(std::to_string(bits) + "-bit samples; only 8 and 16 bits play");
    if (rate < 1000 || rate > 192000)
        throw std::runtime_error("sample rate " + std::to_string(rate) + " is out of range");
    if (!haveData) throw std::runtime_error("truncated: no data chunk");
    // The bit depth is 8 or 16 by now, so this cannot be zero. For 16-bit stereo a frame is 4
    // bytes, and 4410 bytes of data would be refused with 2 left over.
    size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
    if (dataSize % frameBytes != 0)
        throw std::runtime_error("truncated: the data ends inside a sample frame");

    auto clip = std::make_shared<AudioClip>();
    clip->name = std::string(name);
    clip->sampleRate = static_cast<int>(rate);
    clip->channels = channels;
    // Counts single samples, not frames: 400 bytes of 16-bit stereo give 200 samples, left and
    // right interleaved, for 100 frames.
    size_t count = dataSize / (bits / 8);
    clip->samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // 8-bit WAV samples are unsigned with silence at 128, so they are centred and then scaled
        // up: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        clip->samples[i] = bits == 16 ? static_cast<int16_t>(u16(b, dataAt + 2 * i))
                                      : static_cast<int16_t>((int(b[dataAt + i]) - 128) << 8);
    }
    return clip;
}

// Only asks whether the file is there; it may still fail to decode.
bool AudioClip::exists(std::string_view name) {
    auto path = clipPath(name);
    return path && assetExists(*path);
}

std::shared_ptr<const AudioClip> AudioClip::load(std::string_view name, std::string_view where) {
    std::string prefix = where.empty() ? "" : std::string(where) + ": ";
    auto path = clipPath(name);
    if (!path) {
        Log::error(str(prefix, "'", name, "' is not an audio clip name"));
        return nullptr;
    }
    std::string key = path->string();
    auto& c = cache();
    if (auto it = c.find(key); it != c.end()) {
        // A null entry marks an earlier failure. It is logged again with this caller's prefix, so
        // every place that uses the broken clip shows up.
        if (!it->second) Log::error(str(prefix, key, ": this clip cannot be played (see the first report)"));
        return it->second;
    }
    std::shared_ptr<const AudioClip> clip;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readAssetBytes(*path, bytes, &error)) {
        Log::error(str(prefix, error));
    } else {
        try {
            clip = decodeWav(name, bytes);
        } catch (const std::exception& e) {
            Log::error(str(prefix, key, ": ", e.what(), "; the clip stays silent"));
        }
    }
    c.emplace(key, clip);
    return clip;
}

AudioClipRef AudioClipRef::named(std::string_view name) {
    AudioClipRef r;
    r.name = std::string(name);
    // An empty name stays a plain empty reference and logs nothing. A name that fails to load is
    // kept, with a null clip.
    if (!r.name.empty()) r.clip = AudioClip::load(name);
    return r;
}

void FieldCodec<AudioClipRef>::set(AudioClipRef& f, const Value& v) {
    if (v.isNull() || v.toStr().empty() || v.toStr() == "null") {
        f = AudioClipRef();
        return;
    }
    // Checked before the assignment, so a refused name leaves the field as it was.
    if (!AudioClip::exists(v.toStr())) throw std::invalid_argument("no audio clip named '" + v.toStr() + "'");
    f = AudioClipRef::named(v.toStr());
}

void FieldCodec<AudioClipRef>::load(AudioClipRef& f, const DataNode& j, LoadContext& ctx) {
    if (j.isNull()) {
        f = AudioClipRef();
        return;
    }
    if (!j.isString()) ctx.fail("expected an audio clip name, got " + j.kindName());
    std::string name = j.asString();
    if (!AudioClip::exists(name)) ctx.fail("no audio clip named '" + name + "' (audio/" + name + ".wav)");
    f.name = name;
    // Passing the place in the data lets a decoding error name the field that asked for the clip.
    f.clip = AudioClip::load(name, ctx.where());
}

}  // namespace tobbin
