#pragma once
// Objectives on the level's screen. An ObjectiveMarker sits on an objective's marker object and
// is live while that object is on (the level switches markers on as their objectives open). The
// ObjectiveDisplay, on a full-screen element of the HUD, shows every live objective the camera
// sees with its icon and its distance from the hero ("120 m") over the marker, and, when the
// nearest live objective is off the screen, the same icon held inside the screen's edge with an
// arrow turned towards it.
//
// MarkerPulse breathes a marker's ground ring in and out, so that it reads as something to reach.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"
#include "platform/math/Math.h"

namespace tobbin {

class ObjectiveMarker : public Component {
public:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The live markers, in the order they came on.
    static const std::vector<ObjectiveMarker*>& live();
    // Where the screen's icon points: the marker's position raised by iconHeight.
    vec3 iconPoint() const { return transform().position() + vec3(0.0f, iconHeight, 0.0f); }

    float iconHeight = 2.5f;
    vec4 color{1.0f, 0.8f, 0.2f, 1.0f};
};

class ObjectiveDisplay : public Component {
public:
    // Where an indicator goes for an objective at a viewport point (z < 0: behind the camera).
    struct Placement {
        vec2 screen{0.0f};    // pixels from the bottom-left corner
        bool onScreen = false;
        float turn = 0.0f;    // the edge arrow's turn, degrees counter-clockwise from up
    };
    // On the screen when in front and inside it by kSeenMargin; otherwise on the frame `inset`
    // inside the edges (shares of the width and the height) along the line from the middle
    // towards it (through the middle, mirrored, when behind), the arrow turned that way.
    static Placement place(const vec3& viewport, vec2 screen, vec2 inset);
    // The placement of an objective whose icon point and ground point the camera sees at these
    // viewport points: on the screen while its ground is, the icon kept inside the frame (a near
    // marker's icon may lie over the top edge); otherwise as place() has the icon.
    static Placement placeMarker(const vec3& icon, const vec3& ground, vec2 screen, vec2 inset);
    static constexpr float kSeenMargin = 0.02f;
    // The distance label: whole metres, kilometres with one decimal from 1 km.
    static std::string distanceLabel(float metres);

    void lateUpdate() override;
    void onDestroy() override;

    // The indicator shown for a marker (nullptr: none), for the console and the tests.
    GameObject* indicatorOf(const ObjectiveMarker& marker) const;
    int shownCount() const;

    TemplateRef IndicatorPrototype;
    Ref<Transform> player;  // distances are measured from here; unset: from the camera
    // The frame the edge indicator keeps to: clear of the radar and the stick at the sides.
    vec2 edgeInset{0.21f, 0.1f};
    float arrowOffset = 46.0f;  // pixels from the icon's middle to the edge arrow's
    // HUD elements an indicator never lies under or over (a pickup's banner, a tutorial hint, the
    // mission counter, the radar): while one is on the screen, an indicator that would overlap
    // it takes the shortest step out of its way, up, down or sideways; so it does out of the way
    // of the indicators placed before it. An indicator is also kept whole on the screen, its
    // label too.
    std::vector<Ref<GameObject>> keepClear;

private:
    struct Indicator {
        Ref<ObjectiveMarker> marker;
        Ref<GameObject> shown;
        int metres = -1;  // the label's last number: the text is rewritten only when it changes
        uint64_t pass = 0;
        vec3 labelAt{0.0f};  // the label's place over the icon, as the template has it
    };
    GameObject* indicatorFor(ObjectiveMarker& marker);
    void show(Indicator& entry, const Placement& at, float metres);

    std::unordered_map<const ObjectiveMarker*, Indicator> indicators_;
    uint64_t pass_ = 0;
};

class MarkerPulse : public Component {
public:
    void awake() override;
    void update() override;

    float period = 1.6f;   // seconds per breath
    float amount = 0.18f;  // the ring's widest, as a share of its size

private:
    vec3 base_{1.0f};
    float time_ = 0.0f;
};

}  // namespace tobbin
