/*
 * Pans a camera over the ground from pointer drags and can put it over a chosen transform. A press
 * stores the camera's position, and each step adds to a running pan and places the camera at the
 * sum, kept within the limits. One pointer owns the drag from press to release, and steps from
 * others are ignored.
 */
#include "game/minimap/MoveMap.h"

#include <algorithm>

#include "platform/core/Registration.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

namespace tobbin {

TOBBIN_REGISTER(MoveMap) {
    t.field("bigMapView", &MoveMap::bigMapView);
    t.field("offset", &MoveMap::offset);
    t.field("currentStartPosition", &MoveMap::currentStartPosition);
    t.field("curScreenPoint", &MoveMap::curScreenPoint);
    t.field("panSpeed", &MoveMap::panSpeed, -1e4f, 1e4f);
    t.field("sensitivity", &MoveMap::sensitivity, -100.0f, 100.0f);
    t.field("centreOn", &MoveMap::centreOn);
    t.field("limitMin", &MoveMap::limitMin);
    t.field("limitMax", &MoveMap::limitMax);
    t.op("centre", &MoveMap::centre);
}

void MoveMap::start() {
    if (Camera* cam = bigMapView.tryGet()) currentStartPosition = cam->transform().position();
}

void MoveMap::onEnable() {
    centre();
}

void MoveMap::centre() {
    Camera* cam = bigMapView.tryGet();
    Transform* over = centreOn.tryGet();
    if (!cam || !over) return;
    vec3 p = cam->transform().position();
    vec3 target = over->position();
    cam->transform().setPosition(limited(vec3(target.x, p.y, target.z)));
}

vec3 MoveMap::limited(vec3 p) const {
    // Each axis is limited on its own, and limitMin.y and limitMax.y bound z. The test also keeps
    // std::clamp from getting a lower bound above the upper.
    if (limitMax.x > limitMin.x) p.x = std::clamp(p.x, limitMin.x, limitMax.x);
    if (limitMax.y > limitMin.y) p.z = std::clamp(p.z, limitMin.y, limitMax.y);
    return p;
}

void MoveMap::onPointerDown(const PointerEventData& e) {
    if (pointer_ != -1) return;  // one finger pans; a second one is ignored
    Camera* cam = bigMapView.tryGet();
    if (!cam) return;
    pointer_ = e.pointerId;
    offset = cam->transform().position();
    curScreenPoint = vec3(0.0f);
}

void MoveMap::onPointerStep(const PointerEventData& e) {
    if (e.pointerId != pointer_) return;
    Camera* cam = bigMapView.tryGet();
    if (!cam) return;
    Canvas* canvas = gameObject().getComponentInParent<Canvas>();
    // Canvas units make a drag pan equally far at any canvas scale. At scale 2, 100 pixels are 50
    // units, 5 axis units at the default sensitivity, and 125 world units.
    float perPixel = canvas && canvas->scaleFactor() > 0.0f ? 1.0f / canvas->scaleFactor() : 1.0f;
    vec2 axes = e.delta * perPixel * sensitivity;
    curScreenPoint += vec3(-axes.x, 0.0f, -axes.y) * panSpeed;
    vec3 moved = limited(offset + curScreenPoint);
    // Past the edge the drag stops counting, so the map follows the finger back at once.
    curScreenPoint = moved - offset;
    cam->transform().setPosition(moved);
}

void MoveMap::onPointerUp(const PointerEventData& e) {
    if (e.pointerId == pointer_) pointer_ = -1;
}

void MoveMap::onDisable() {
    // A drag cut off by disabling may get no release here, and a pointer still held would make
    // onPointerDown ignore later presses.
    pointer_ = -1;
}

}  // namespace tobbin
