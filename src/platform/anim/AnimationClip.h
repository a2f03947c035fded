#pragma once
// One animation of the humanoid rig (or of any object tree): keyframes on named bones, the
// movement of the character's root, and events that call an operation at a point of the clip.
// Clips are data files, assets/clips/<name>.json:
//
//   {"length": 1.0,
//    "bones": {"upperLegL": {"rotation": [[0, -25, 0, 0], [0.5, 25, 0, 0], [1, -25, 0, 0]]},
//              "hips": {"position": [[0, 0, 0, 0], [0.25, 0, 0.03, 0], ...]},
//              ".": {"scale": [[0, 1, 1, 1], ...]}},
//    "root": {"position": [[0, 0, 0, 0], [1, 0, 0, 1.4]], "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]},
//    "events": [{"time": 0.45, "function": "PullCar"}]}
//
// A key is [time in seconds, x, y, z]; rotations are Euler angles in degrees. Every value is
// relative to the bone's rest pose, the pose the object tree has when the animator first binds
// it: a position key is an offset added to the rest position, a rotation key turns the bone
// from its rest rotation, a scale key multiplies the rest scale. A bone without a track stays
// at rest. The bone "." is the animator's own object (UI banners slide that way). Values are
// interpolated linearly (rotations spherically) between keys and held before the first and
// after the last. The root track is not a pose: the animator turns its change over a frame into
// root motion. Event times are normalized (0 at the start of the clip, 1 at its end).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/math/Math.h"

namespace tobbin {

struct Vec3Keys {
    std::vector<float> times;
    std::vector<vec3> values;
    bool empty() const { return times.empty(); }
    vec3 sample(float time) const;
};

struct QuatKeys {
    std::vector<float> times;
    std::vector<quat> values;
    bool empty() const { return times.empty(); }
    quat sample(float time) const;
};

struct BoneTrack {
    std::string bone;
    Vec3Keys position;
    QuatKeys rotation;
    Vec3Keys scale;
};

struct AnimationEvent {
    float time = 0;  // normalized
    std::string function;
    Value argument;
};

class AnimationClip {
public:
    std::string name;
    float length = 1.0f;  // seconds
    std::vector<BoneTrack> bones;
    Vec3Keys rootPosition;
    QuatKeys rootRotation;
    std::vector<AnimationEvent> events;  // in time order

    // The clip clips/<name>.json, read once and shared; nullptr (with the error logged, naming the
    // file and the key) when it is missing or malformed.
    static std::shared_ptr<const AnimationClip> load(std::string_view name);
    // Reads a clip from JSON text; throws std::runtime_error naming the key on bad data.
    static std::shared_ptr<AnimationClip> parse(std::string_view name, std::string_view jsonText);
    static bool exists(std::string_view name);

    // The root's offset and turn from the start of the clip at a time in seconds.
    vec3 rootPositionAt(float seconds) const;
    quat rootRotationAt(float seconds) const;
};

}  // namespace tobbin
