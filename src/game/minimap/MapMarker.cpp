/*
 * Gives a tracked object its icon on the radar and keeps that icon current. Each update finds the
 * scene's map, makes the icon if it is lacking, and hands the marker to the map's checkIn, which
 * calls back show, hide, setLocalPos and setOpacity. The icon lives under the map's marker group,
 * not under the tracked object, so this class has to hide and destroy it itself. Enabled markers
 * are also kept in a shared list that live() exposes.
 */
#include "game/minimap/MapMarker.h"

#include <algorithm>

#include "game/minimap/MapCanvasController.h"
#include "game/minimap/MarkerGroup.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/Runtime.h"
#include "platform/shooter/Health.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

TOBBIN_REGISTER(MapMarker) {
    t.field("markerSprite", &MapMarker::markerSprite);
    t.field("markerSize", &MapMarker::markerSize, 0.0f, 1000.0f);
    t.field("isActive", &MapMarker::isActive);
    t.field("drawOrder", &MapMarker::drawOrder, 0, MarkerGroup::kLayers - 1);
    t.field("hideWhenDead", &MapMarker::hideWhenDead);
    t.field("markerImage", &MapMarker::markerImage);
    t.op("show", &MapMarker::show);
    t.op("hide", &MapMarker::hide);
    t.op("isVisible", &MapMarker::isVisible);
}

namespace {
// Holds raw pointers, so a marker must be erased on disable and on destroy, or readers of live()
// would meet a dangling one.
std::vector<MapMarker*>& liveList() {
    static std::vector<MapMarker*> list;
    return list;
}
[[maybe_unused]] const bool kEnrolled =
    World::enroll("map markers", World::Scope::World, 0, [] { liveList().clear(); });

bool sameRotation(const quat& a, const quat& b) {
    // q and -q are the same turn, hence the abs. The dot is the cosine of half the angle between
    // them, so turns less than about 0.16 degrees apart count as equal.
    return std::abs(glm::dot(a, b)) > 1.0f - 1e-6f;
}
}  // namespace

const std::vector<MapMarker*>& MapMarker::live() {
    return liveList();
}

void MapMarker::onEnable() {
    auto& list = liveList();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void MapMarker::onDisable() {
    std::erase(liveList(), this);
    // The icon does not outlast its object on screen: a switched-off objective leaves the map.
    hide();
}

void MapMarker::onDestroy() {
    std::erase(liveList(), this);
    // An icon already going down with its map must not be destroyed a second time.
    if (Image* icon = markerImage.tryGet(); icon && !icon->gameObject().isDestroyed()) {
        Runtime::get().destroy(icon->gameObject());
    }
    markerImage.reset();
}

void MapMarker::start() {
    if (!markerSprite && !reportedSprite_) {
        reportedSprite_ = true;
        Log::error(" Please, specify the marker sprite. (" + describe() + ")");
    }
    if (MapCanvasController* map = MapCanvasController::Instance()) makeIcon(*map);
}

bool MapMarker::makeIcon(MapCanvasController& map) {
    MarkerGroup* group = map.markerGroupComponent();
    if (!group || !group->isAttached()) return false;  // the map has said so when it woke
    GameObject* layer = group->layer(drawOrder);
    if (!layer) return false;
    GameObject& icon = Runtime::get().createObject("Marker", layer);
    auto& rect = icon.addComponent<RectTransform>();
    auto& image = icon.addComponent<Image>();
    // Sprite, size and layer are taken here once; update does not copy later changes to an
    // existing icon.
    image.sprite = markerSprite;
    // Icons never take presses: a tap on the radar reaches the radar.
    image.raycastTarget = false;
    icon.transform().setLocalPosition(vec3(0.0f));
    icon.transform().setLocalScale(vec3(1.0f));
    rect.setSize(vec2(markerSize));
    // Stays hidden until checkIn has given it a place, so it never flashes at the centre.
    icon.setActive(false);
    markerImage = Ref<Image>(&image);
    return true;
}

void MapMarker::update() {
    MapCanvasController* map = MapCanvasController::Instance();
    if (!map) return;
    // The icon went with an earlier map (destroyed with its group), or there was no map when this
    // marker started: make it in the map there is now.
    if (!markerImage && !makeIcon(*map)) return;
    // Tested before checkIn, which would show the icon again.
    if (isDead()) {
        hide();
        return;
    }
    map->checkIn(*this);
    Transform& t = markerImage->transform();
    // A map that turns carries its icons round with it; resetting the world rotation keeps them
    // upright.
    if (!sameRotation(t.rotation(), quat(1.0f, 0.0f, 0.0f, 0.0f)))
        t.setRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));
}

bool MapMarker::isDead() {
    if (!hideWhenDead) return false;
    if (!lookedForHealth_) {
        // Set even when nothing is found, so the search runs once; an object without Health never
        // counts as dead.
        lookedForHealth_ = true;
        health_ = Ref<Health>(Health::of(gameObject()));
    }
    Health* h = health_.tryGet();
    return h && !h->isAlive();
}

bool MapMarker::shownOnBigMap() {
    return isActive && isActiveAndEnabled() && !isDead();
}

void MapMarker::show() {
    if (Image* icon = markerImage.tryGet(); icon && !icon->gameObject().activeSelf())
        icon->gameObject().setActive(true);
}

void MapMarker::hide() {
    if (Image* icon = markerImage.tryGet(); icon && icon->gameObject().activeSelf())
        icon->gameObject().setActive(false);
}

bool MapMarker::isVisible() {
    Image* icon = markerImage.tryGet();
    // Reads the icon's own switch only, so it can be true while a parent panel is off.
    return icon && icon->gameObject().activeSelf();
}

vec3 MapMarker::getPosition() const {
    return transform().position();
}

void MapMarker::setLocalPos(const vec3& position) {
    Image* icon = markerImage.tryGet();
    if (!icon) return;
    Transform& t = icon->transform();
    if (t.localPosition() != position) t.setLocalPosition(position);
}

void MapMarker::setOpacity(float opacity) {
    Image* icon = markerImage.tryGet();
    if (!icon) return;
    vec4 c(1.0f, 1.0f, 1.0f, opacity);
    if (icon->color != c) icon->color = c;
}

}  // namespace tobbin
