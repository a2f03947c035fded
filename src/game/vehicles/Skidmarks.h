#pragma once
// Tyre marks on the road. Every sliding wheel leaves a strip of quads; all strips of the scene live
// in one mesh built from a fixed ring buffer of sections, so the oldest marks are overwritten by
// new ones and a quad whose predecessor was overwritten disappears. Section points are world
// positions, so the object sits at the world origin.

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"

namespace tobbin {

class Mesh;
class WheelCollider;

struct markSection {
    vec3 pos{0.0f};
    vec3 normal{0.0f};
    vec4 tangent{0.0f};
    vec3 posl{0.0f};
    vec3 posr{0.0f};
    float intensity = 0.0f;
    int lastIndex = 0;
};

class Skidmarks : public Component {
public:
    // The scene's marks, for wheels made after the first rebuild handed out the emitters (a
    // traffic car spawned later, a car instantiated from the console).
    static inline Instance<Skidmarks> current;

    void awake() override;
    void onDestroy() override;
    void start() override;
    void lateUpdate() override;

    // Gives a wheel its emitter once this scene's marks have handed theirs out; before that the
    // first rebuild does it.
    static void markWheel(WheelCollider& wheel);
    // Writes one section and returns its number, or −1 when nothing was written.
    int AddSkidMark(const vec3& pos, const vec3& normal, float intensity, int lastIndex);
    // The mesh the marks are built into (created when the object first wakes).
    Mesh* mesh() const;

    int maxMarks = 1024;
    float markWidth = 0.275f;
    float groundOffset = 0.02f;
    float minDistance = 0.1f;
    int indexShift = 0;
    int numMarks = 0;
    std::vector<markSection> skidmarks;
    bool updated = false;
    bool skidmake = false;

private:
    markSection& slot(int number) { return skidmarks[static_cast<size_t>(number % maxMarks)]; }
    void rebuild();
};

// Makes its wheel leave marks while it slides sideways faster than startSlipValue.
class WheelSkidmarks : public Component {
public:
    static constexpr const char* kNoSkidmarks = "No skidmarks object found. Skidmarks will not be drawn";

    void awake() override;
    void fixedUpdate() override;

    Ref<GameObject> skidCaller;
    float startSlipValue = 0.4f;
    Ref<Skidmarks> skidmarks;
    int lastSkidmark = -1;
    Ref<WheelCollider> wheel_col;
};

}  // namespace tobbin
