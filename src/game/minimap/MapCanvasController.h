#pragma once
// The radar map in a corner of the level's screen. It sits on the map panel, whose children are
// the round area (InnerMap) with the group of icons inside it (MarkerGroup) and the hero's arrow
// (MapArrow). The hero is the centre: every MapMarker asks the map each frame to place its icon at
// the tracked object's bearing and ground distance from him, pinned to the rim or hidden beyond
// the radar's reach. The map keeps world +z up and turns the arrow with the hero, or, with
// rotateMap, turns itself so that his heading is up.
//
// Geometry: world +x is map right and world +z map up before the map's own turn; the radar's
// reach R (radarDistance × scale, world units) maps to the rim of the round area less half an
// icon, linearly in the ground distance (height ignored).

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

class InnerMap;
class MapArrow;
class MapMarker;
class MarkerGroup;
class RectTransform;

class MapCanvasController : public Component {
public:
    // The scene's one map, looked up the first time it is asked for and kept. No map or several
    // are logged once, and remembered, so markers asking every frame cost nothing; the memory goes
    // when a map wakes or the scene changes, and the kept map goes when it is destroyed.
    static MapCanvasController* Instance();

    InnerMap* InnerMapComponent() const { return innerMap.tryGet(); }
    MarkerGroup* markerGroupComponent() const { return markerGroup.tryGet(); }

    // Places one marker's icon (called by every marker each frame).
    void checkIn(MapMarker& marker);
    // Ground distance (x, z) between the hero and a point.
    float distanceToPlayer(const vec3& other);
    // UI units of the round area per world unit for an icon of this size (0 when the radar has
    // no reach): what the map picture uses to draw the ground under the icons.
    float unitsPerWorld(float markerSize) const;

    void awake() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;

    Ref<Transform> playerTransform;
    float radarDistance = 10.0f;
    bool hideOutOfRadius = true;
    bool useOpacity = true;
    float maxRadarDistance = 10.0f;
    bool rotateMap = false;
    float scale = 1.0f;
    float minimalOpacity = 0.3f;

    Ref<RectTransform> mapRect;
    Ref<InnerMap> innerMap;
    Ref<MapArrow> mapArrow;
    Ref<MarkerGroup> markerGroup;
    float innerMapRadius = 0.0f;

    static inline tobbin::Instance<MapCanvasController> _instance;

private:
    void place(MapMarker& marker, float distance, float reach, float opacity);
    bool reportedNoPlayer_ = false;
};

}  // namespace tobbin
