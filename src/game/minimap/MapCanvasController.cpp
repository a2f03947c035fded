#include "game/minimap/MapCanvasController.h"

#include <cmath>

#include "game/minimap/InnerMap.h"
#include "game/minimap/MapArrow.h"
#include "game/minimap/MapMarker.h"
#include "game/minimap/MarkerGroup.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/Runtime.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

TOBBIN_REGISTER(MapCanvasController) {
    t.field("playerTransform", &MapCanvasController::playerTransform);
    t.field("radarDistance", &MapCanvasController::radarDistance, 0.0f, 1e5f);
    t.field("hideOutOfRadius", &MapCanvasController::hideOutOfRadius);
    t.field("useOpacity", &MapCanvasController::useOpacity);
    t.field("maxRadarDistance", &MapCanvasController::maxRadarDistance, 0.0f, 1e5f);
    t.field("rotateMap", &MapCanvasController::rotateMap);
    t.field("scale", &MapCanvasController::scale, 0.0f, 1e3f);
    t.field("minimalOpacity", &MapCanvasController::minimalOpacity, 0.0f, 1.0f);
    t.field("mapRect", &MapCanvasController::mapRect);
    t.field("innerMap", &MapCanvasController::innerMap);
    t.field("mapArrow", &MapCanvasController::mapArrow);
    t.field("markerGroup", &MapCanvasController::markerGroup);
    t.field("innerMapRadius", &MapCanvasController::innerMapRadius);
    t.op("distanceToPlayer", &MapCanvasController::distanceToPlayer);
    t.instance(&MapCanvasController::_instance);
}

namespace {
// "No map in this scene" (none or several), remembered until a map wakes, the kept map is
// destroyed or the scene goes: markers ask every frame, and the answer must not cost a search
// and a log line each time.
struct LookupMemory {
    bool noMap = false;
    LookupMemory() {
        World::enrollInstance(
            World::Scope::Scene, [this] { noMap = false; }, [] { return nullptr; });
    }
};
LookupMemory& memory() {
    static LookupMemory m;
    return m;
}

float headingDegrees(const Transform& t) {
    vec3 f = t.forward();
    if (f.x * f.x + f.z * f.z < 1e-12f) return 0.0f;  // looking straight up or down: no heading
    return std::atan2(f.x, f.z) * kRad2Deg;
}

quat aboutScreenAxis(float degrees) {
    return glm::angleAxis(degrees * kDeg2Rad, vec3(0.0f, 0.0f, 1.0f));
}

bool sameRotation(const quat& a, const quat& b) {
    return std::abs(glm::dot(a, b)) > 1.0f - 1e-6f;
}
}  // namespace

MapCanvasController* MapCanvasController::Instance() {
    if (MapCanvasController* map = _instance.get();
        map && map->isAttached() && !map->gameObject().isDestroyed()) {
        return map;
    }
    _instance.reset();
    if (memory().noMap) return nullptr;
    std::vector<MapCanvasController*> found;
    for (MapCanvasController* c : Runtime::get().scene().findObjectsOfType<MapCanvasController>()) {
        if (!c->gameObject().isDestroyed()) found.push_back(c);
    }
    if (found.size() == 1) {
        _instance.set(found.front());
        return found.front();
    }
    memory().noMap = true;
    Log::error(found.empty() ? "You should add Map prefab to your canvas"
                             : "You have more than one MapCanvasController in the scene.");
    return nullptr;
}

void MapCanvasController::onEnable() {
    // A map is now on: markers told there was none may look again.
    memory().noMap = false;
}

void MapCanvasController::awake() {
    if (!playerTransform) Log::error("You must specify the player transform (" + describe() + ")");
    mapRect = Ref<RectTransform>(getComponent<RectTransform>());
    innerMap = Ref<InnerMap>(gameObject().getComponentInChildren<InnerMap>(true));
    mapArrow = Ref<MapArrow>(gameObject().getComponentInChildren<MapArrow>(true));
    markerGroup = Ref<MarkerGroup>(gameObject().getComponentInChildren<MarkerGroup>(true));
    if (!innerMap) Log::error("InnerMap component is missing from children (" + describe() + ")");
    if (!mapArrow) Log::error("MapArrow component is missing from children (" + describe() + ")");
    if (!markerGroup) {
        Log::error("MerkerGroup component is missing. It must be a child of InnerMap (" + describe() + ")");
    }
    innerMapRadius = innerMap ? innerMap->getMapRadius() : 0.0f;
}

void MapCanvasController::onDestroy() {
    // A later scene (a restart, the next level) or a new panel must find its own map, never this one.
    if (_instance.get() == this) _instance.reset();
    memory().noMap = false;
}

void MapCanvasController::update() {
    // The round area may follow the screen (stretched anchors): its radius is read each frame.
    if (InnerMap* inner = innerMap.tryGet()) innerMapRadius = inner->getMapRadius();
    Transform* player = playerTransform.tryGet();
    if (!player) return;
    float yaw = headingDegrees(*player);
    MapArrow* arrow = mapArrow.tryGet();
    if (!rotateMap) {
        if (arrow) arrow->rotate(aboutScreenAxis(-yaw));
        return;
    }
    if (RectTransform* r = mapRect.tryGet()) {
        quat turn = aboutScreenAxis(yaw);
        if (!sameRotation(r->transform().rotation(), turn)) r->transform().setRotation(turn);
    }
    if (arrow) arrow->rotate(quat(1.0f, 0.0f, 0.0f, 0.0f));
}

float MapCanvasController::distanceToPlayer(const vec3& other) {
    Transform* player = playerTransform.tryGet();
    if (!player) return 0.0f;
    vec3 p = player->position();
    return std::hypot(other.x - p.x, other.z - p.z);
}

float MapCanvasController::unitsPerWorld(float markerSize) const {
    float reach = radarDistance * scale;
    if (!(reach > 0.0f)) return 0.0f;
    return std::max(0.0f, innerMapRadius - markerSize * 0.5f) / reach;
}

void MapCanvasController::checkIn(MapMarker& marker) {
    if (!playerTransform) return;
    if (!marker.isActive) {
        marker.hide();
        return;
    }
    float reach = radarDistance * scale;
    // A radar without reach shows nothing (and divides by nothing).
    if (!(reach > 0.0f)) {
        marker.hide();
        return;
    }
    float d = distanceToPlayer(marker.getPosition());
    float opacity = 1.0f;
    if (d <= reach) {
        place(marker, d, reach, opacity);
        return;
    }
    float pinLimit = scale * maxRadarDistance;
    if (hideOutOfRadius || d > pinLimit) {
        marker.hide();
        return;
    }
    // Beyond the reach but within the pinning band: on the rim, fading with distance. The band
    // is not empty here (reach < d <= pinLimit), so it divides by more than zero.
    if (useOpacity) opacity = std::max(1.0f - (d - reach) / (pinLimit - reach), minimalOpacity);
    place(marker, reach, reach, opacity);
}

void MapCanvasController::place(MapMarker& marker, float distance, float reach, float opacity) {
    marker.show();
    vec3 v = marker.getPosition() - playerTransform->position();
    vec2 ground(v.x, v.z);
    float len = glm::length(ground);
    // Straight above or below the hero there is no bearing: the icon sits at the centre.
    vec2 u = len > 1e-6f ? ground / len : vec2(0.0f);
    float rim = std::max(0.0f, innerMapRadius - marker.markerSize * 0.5f);
    marker.setLocalPos(vec3(u * (distance / reach) * rim, 0.0f));
    marker.setOpacity(opacity);
}

}  // namespace tobbin
