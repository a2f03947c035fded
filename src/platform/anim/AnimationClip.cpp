/*
 * Turns clip JSON into keyframe tracks and samples them at a time in seconds. load finds the file,
 * looks in a shared cache and on a miss reads the text and hands it to parse, which throws at the
 * first bad key with the key's dotted path in the message; load logs that and returns null. parse
 * leaves times rising and as many values as times, and the sample methods depend on both. The root
 * accessors measure from the track's first key, so a root track need not start at zero.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "platform/core/AssetFile.h"
#include "platform/core/Assets.h"
#include "platform/core/DataNode.h"
#include "platform/core/Log.h"

namespace tobbin {
namespace {

using Json = nlohmann::json;

// The key index at or before `time`, and the fraction of the way to the next key.
template <class Keys>
std::pair<size_t, float> locate(const Keys& keys, float time) {
    // Needs at least one key, which the sample methods check first. At or past either end the
    // fraction is 0, so a caller that tests it does not read a key beyond the last. With times 0,
    // 0.5, 1 and time 0.6, upper_bound gives index 2, so the result is key 1 and (0.6 - 0.5) / 0.5
    // = 0.2.
    const auto& t = keys.times;
    if (time <= t.front()) return {0, 0.0f};
    if (time >= t.back()) return {t.size() - 1, 0.0f};
    size_t hi = static_cast<size_t>(std::upper_bound(t.begin(), t.end(), time) - t.begin());
    size_t lo = hi - 1;
    float span = t[hi] - t[lo];
    return {lo, span > 0 ? (time - t[lo]) / span : 0.0f};
}

// Being noreturn, it lets eventArgument end in a call to it without a return value.
[[noreturn]] void bad(const std::string& where, const std::string& problem) {
    throw std::runtime_error(where + ": " + problem);
}

// Reads [[t, x, y, z], ...] into times and vectors, checking the times rise.
void readKeys(const Json& j, const std::string& where, std::vector<float>& times, std::vector<vec3>& values) {
    // An empty list is refused, so a track named in the file has at least one key and empty()
    // means the track was left out.
    if (!j.is_array() || j.empty()) bad(where, "expected a list of [time, x, y, z] keys");
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& k = j[i];
        std::string at = where + "." + std::to_string(i);
        if (!k.is_array() || k.size() != 4) bad(at, "expected [time, x, y, z]");
        for (const Json& n : k) {
            if (!n.is_number()) bad(at, "expected [time, x, y, z]");
        }
        float t = k[0].get<float>();
        // Equal times are refused too, so two neighbouring keys have a span above zero for locate
        // to divide by. The first key may have any time.
        if (!times.empty() && t <= times.back()) bad(at, "key times must rise");
        times.push_back(t);
        values.emplace_back(k[1].get<float>(), k[2].get<float>(), k[3].get<float>());
    }
}

void readVec3(const Json& j, const std::string& where, Vec3Keys& keys) {
    readKeys(j, where, keys.times, keys.values);
}

void readQuat(const Json& j, const std::string& where, QuatKeys& keys) {
    // readKeys fills the times in keys directly, while the angles wait here until each is turned
    // into a quaternion, one value for each time.
    std::vector<vec3> euler;
    readKeys(j, where, keys.times, euler);
    for (const vec3& e : euler) {
        quat q = eulerToQuat(e);
        // Neighbouring keys on the same side of the sphere, so interpolation takes the short way.
        if (!keys.values.empty() && glm::dot(keys.values.back(), q) < 0) q = -q;
        keys.values.push_back(q);
    }
}

Value eventArgument(const Json& j, const std::string& where) {
    if (j.is_null()) return {};
    // The order of the tests matters: an integer also counts as a number, so it must be tested
    // first. 2 becomes an int and 2.0 a float. A null gives the same empty Value as leaving the
    // argument out.
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) return j.get<int>();
    if (j.is_number()) return j.get<float>();
    if (j.is_string()) return j.get<std::string>();
    bad(where, "an event argument is a number, a bool or a string");
}

// Keyed by the file path, not the clip name. A null pointer is a valid entry: it stands for a file
// that could not be read or parsed.
struct ClipCache {
    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> byPath;
};

ClipCache& cache() {
    static ClipCache c;
    return c;
}

// Gives nothing when Assets::file refuses the name; a path returned here does not mean that the
// file exists.
std::optional<std::filesystem::path> clipPath(std::string_view name) {
    return Assets::file("clips/" + std::string(name) + ".json");
}

}  // namespace

// An empty track gives zero, which is neutral for an offset but not for a scale, so Animator tests
// empty() before it samples a scale track. The early return on a zero fraction keeps values[i + 1]
// inside the list at the last key.
vec3 Vec3Keys::sample(float time) const {
    if (times.empty()) return vec3(0.0f);
    auto [i, f] = locate(*this, time);
    if (f <= 0.0f) return values[i];
    return glm::mix(values[i], values[i + 1], f);
}

// Same scheme as Vec3Keys::sample, with no turn for an empty track and a spherical blend between
// keys.
quat QuatKeys::sample(float time) const {
    if (times.empty()) return quat(1, 0, 0, 0);
    auto [i, f] = locate(*this, time);
    if (f <= 0.0f) return values[i];
    return glm::slerp(values[i], values[i + 1], f);
}

// Keys of z = 2 at 0 s and z = 3.4 at 1 s give 0 at the start and 1.4 at the end.
vec3 AnimationClip::rootPositionAt(float seconds) const {
    return rootPosition.empty() ? vec3(0.0f) : rootPosition.sample(seconds) - rootPosition.values.front();
}

quat AnimationClip::rootRotationAt(float seconds) const {
    if (rootRotation.empty()) return quat(1, 0, 0, 0);
    // Undoing the first key's rotation on the left leaves the turn made since that key, expressed
    // in its frame. Normalizing removes the rounding error of the product.
    return glm::normalize(glm::inverse(rootRotation.values.front()) * rootRotation.sample(seconds));
}

std::shared_ptr<AnimationClip> AnimationClip::parse(std::string_view name, std::string_view text) {
    Json j;
    try {
        // Nesting depth is checked before the JSON parser runs, and both kinds of failure come out
        // as the same runtime_error under "syntax".
        DataDocument::checkDepth(text, std::string(name));
        j = Json::parse(text);
    } catch (const Json::parse_error& e) {
        bad("syntax", e.what());
    } catch (const SceneError& e) {
        bad("syntax", e.what());
    }
    if (!j.is_object()) bad("clip", "a clip file holds one JSON object");
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::string(name);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        // Unknown keys are errors, so a misspelt "events" is reported instead of silently giving a
        // clip without events.
        if (key != "length" && key != "bones" && key != "root" && key != "events") bad(key, "unknown key");
    }
    // The length is not compared with the key times. Keys may end earlier, and the last value is
    // then held up to the length.
    if (!j.contains("length") || !j["length"].is_number() || j["length"].get<float>() <= 0) {
        bad("length", "expected a length in seconds above 0");
    }
    clip->length = j["length"].get<float>();
    if (auto it = j.find("bones"); it != j.end()) {
        if (!it->is_object()) bad("bones", "expected an object of bone tracks");
        for (auto b = it->begin(); b != it->end(); ++b) {
            std::string where = "bones." + b.key();
            if (!b->is_object()) bad(where, "expected an object with position, rotation or scale keys");
            BoneTrack track;
            track.bone = b.key();
            for (auto p = b->begin(); p != b->end(); ++p) {
                std::string at = where + "." + p.key();
                if (p.key() == "position")
                    readVec3(*p, at, track.position);
                else if (p.key() == "rotation")
                    readQuat(*p, at, track.rotation);
                else if (p.key() == "scale")
                    readVec3(*p, at, track.scale);
                else
                    bad(at, "unknown track (position, rotation or scale)");
            }
            // The position in this list matters to Animator: a motion's trackBones is read with
            // the same index as clip->bones.
            clip->bones.push_back(std::move(track));
        }
    }
    // The root has no scale track, so "scale" is refused here though bones accept it.
    if (auto it = j.find("root"); it != j.end()) {
        if (!it->is_object()) bad("root", "expected an object with position or rotation keys");
        for (auto p = it->begin(); p != it->end(); ++p) {
            std::string at = "root." + p.key();
            if (p.key() == "position")
                readVec3(*p, at, clip->rootPosition);
            else if (p.key() == "rotation")
                readQuat(*p, at, clip->rootRotation);
            else
                bad(at, "unknown track (position or rotation)");
        }
    }
    if (auto it = j.find("events"); it != j.end()) {
        if (!it->is_array()) bad("events", "expected a list");
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& e = (*it)[i];
            std::string at = "events." + std::to_string(i);
            if (!e.is_object() || !e.contains("function") || !e["function"].is_string() ||
                e["function"].get<std::string>().empty()) {
                bad(at, "an event needs a \"function\" name");
            }
            if (!e.contains("time") || !e["time"].is_number())
                bad(at + ".time", "expected a normalized time");
            float t = e["time"].get<float>();
            // Both ends are allowed: 0 is the start of a pass and 1 its end.
            if (t < 0.0f || t > 1.0f) bad(at + ".time", "a normalized time lies from 0 to 1");
            AnimationEvent ev;
            ev.time = t;
            ev.function = e["function"].get<std::string>();
            if (e.contains("argument")) ev.argument = eventArgument(e["argument"], at + ".argument");
            clip->events.push_back(std::move(ev));
        }
        // The sort is stable, so events with the same time keep the order they have in the file,
        // which is also the order Animator collects them in.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return clip;
}

// Looks only for the file. A clip that exists may still fail to parse, and load then returns null
// for it.
bool AnimationClip::exists(std::string_view name) {
    auto path = clipPath(name);
    return path && assetExists(*path);
}

std::shared_ptr<const AnimationClip> AnimationClip::load(std::string_view name) {
    auto path = clipPath(name);
    if (!path) {
        Log::error(str("'", name, "' is not a clip name"));
        return nullptr;
    }
    std::string key = path->string();
    auto& c = cache();
    // A hit may be null, from an earlier failure, so callers must test the result on every call.
    if (auto it = c.byPath.find(key); it != c.byPath.end()) return it->second;
    std::shared_ptr<const AnimationClip> clip;
    std::string error;
    if (std::optional<std::string> text = readAsset(*path, &error); !text) {
        Log::error(error);
    } else {
        try {
            clip = parse(name, *text);
        } catch (const std::exception& e) {
            Log::error(str(key, ": ", e.what()));
        }
    }
    // A broken clip is remembered too, so it is reported once and not on every use.
    c.byPath.emplace(key, clip);
    return clip;
}

}  // namespace tobbin
