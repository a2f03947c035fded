/*
 * Draws the ground picture in one of three ways: a disc round the hero, the ground a camera
 * frames, or the whole picture stretched over the element. populate chooses the way, radar before
 * view, and those two work out a scale k in UI units per world unit. Rectangle points are turned
 * back into ground points and then texture coordinates through uvOf; icons go the opposite way,
 * from world position into the rectangle.
 */
#include "game/minimap/MapPicture.h"

#include <cmath>

#include "game/minimap/MapCanvasController.h"
#include "game/minimap/MapMarker.h"
#include "platform/core/Registration.h"
#include "platform/render/Camera.h"
#include "platform/render/FieldCheck.h"

namespace tobbin {

TOBBIN_REGISTER(MapPicture) {
    t.base<Graphic>();
    t.field("picture", &MapPicture::picture);
    t.field("worldMin", &MapPicture::worldMin);
    t.field("worldMax", &MapPicture::worldMax);
    t.field("radar", &MapPicture::radar);
    t.field("markerSize", &MapPicture::markerSize, 0.0f, 1000.0f);
    t.field("view", &MapPicture::view);
    t.field("hero", &MapPicture::hero);
    t.field("heroSprite", &MapPicture::heroSprite);
    t.field("heroSize", &MapPicture::heroSize, 0.0f, 1000.0f);
    t.field("iconSize", &MapPicture::iconSize, 0.0f, 1000.0f);
    t.field("showMarkers", &MapPicture::showMarkers);
}

namespace {
// Enough edges that the radar's rim reads as a circle at any size a phone shows it.
constexpr int kDiscEdges = 72;

// Heading on the ground, clockwise from +z: facing +z gives 0, facing +x gives 90. A forward
// vector pointing straight up or down has no heading and counts as 0.
float headingDegrees(const Transform& t) {
    vec3 f = t.forward();
    if (f.x * f.x + f.z * f.z < 1e-12f) return 0.0f;
    return std::atan2(f.x, f.z) * kRad2Deg;
}
}  // namespace

void MapPicture::awake() {
    Graphic::awake();
    if (!(worldMax.x > worldMin.x && worldMax.y > worldMin.y)) {
        reportBadField(*this, "worldMax", "must lie above and right of worldMin; the picture is not drawn");
    }
}

vec2 MapPicture::uvOf(vec2 ground) const {
    vec2 span = worldMax - worldMin;
    // An empty span gives the corner (0, 0) instead of a division by zero, as this can be called
    // without populate's own check.
    if (!(span.x > 0.0f && span.y > 0.0f)) return vec2(0.0f);
    vec2 f = (ground - worldMin) / span;
    // v runs down while +z runs up, hence the flip. With the default bounds, ground (250, -250)
    // gives f = (0.75, 0.25) and so (0.75, 0.75).
    return vec2(f.x, 1.0f - f.y);
}

void MapPicture::populate(UiDrawContext& ctx) {
    RectTransform* rt = rectTransform();
    if (!rt || !picture || !(worldMax.x > worldMin.x && worldMax.y > worldMin.y)) return;
    UiRect r = rt->rect();
    vec4 col = drawColor();
    if (r.size.x <= 0.0f || r.size.y <= 0.0f || col.w <= 0.0f) return;
    glm::mat4 m = transform().localToWorldMatrix();
    if (radar) {
        drawRadar(ctx, m, r, col);
    } else if (view) {
        drawView(ctx, m, r, col);
    } else {
        // The whole picture stretched over the rectangle.
        ctx.list->use(picture.texture, ctx.camera, ctx.planeDistance);
        vec2 a = r.min, b = r.max();
        ctx.list->addQuad(vertex(m, a, {0, 1}, col), vertex(m, {a.x, b.y}, {0, 0}, col),
                          vertex(m, b, {1, 0}, col), vertex(m, {b.x, a.y}, {1, 1}, col));
    }
}

void MapPicture::drawRadar(UiDrawContext& ctx, const glm::mat4& m, UiRect r, const vec4& col) {
    MapCanvasController& map = radar.get();
    Transform* player = map.playerTransform.tryGet();
    float k = map.unitsPerWorld(markerSize);
    if (!player || !(k > 0.0f)) return;
    vec3 p = player->position();
    vec2 ground(p.x, p.z);
    vec2 c = r.center();
    float radius = std::min(r.size.x, r.size.y) * 0.5f;
    UiVertex fan[kDiscEdges + 2];
    fan[0] = vertex(m, c, uvOf(ground), col);
    // The last rim point repeats the first to close the disc, so with the centre there are 74
    // vertices. With radius 80 and k = 0.5 the rim shows ground 160 world units from the hero.
    for (int i = 0; i <= kDiscEdges; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / kDiscEdges;
        vec2 offset = vec2(std::cos(a), std::sin(a)) * radius;
        fan[i + 1] = vertex(m, c + offset, uvOf(ground + offset / k), col);
    }
    ctx.list->use(picture.texture, ctx.camera, ctx.planeDistance);
    ctx.list->addPolygon(fan, kDiscEdges + 2);
}

void MapPicture::drawView(UiDrawContext& ctx, const glm::mat4& m, UiRect r, const vec4& col) {
    Camera& cam = view.get();
    float halfHeight = cam.orthographicSize;
    if (!(halfHeight > 0.0f)) return;
    // Taken from the height and used for both axes, so the ground keeps its proportions: 600 units
    // high at orthographicSize 100 gives k = 3, and a marker 50 world units to +x lands 150 right
    // of the centre.
    float k = r.size.y * 0.5f / halfHeight;  // UI units per world unit
    vec3 p = cam.transform().position();
    vec2 centreGround(p.x, p.z);
    vec2 c = r.center();
    auto groundAt = [&](vec2 local) { return centreGround + (local - c) / k; };
    vec2 a = r.min, b = r.max();
    ctx.list->use(picture.texture, ctx.camera, ctx.planeDistance);
    ctx.list->addQuad(
        vertex(m, a, uvOf(groundAt(a)), col), vertex(m, {a.x, b.y}, uvOf(groundAt({a.x, b.y})), col),
        vertex(m, b, uvOf(groundAt(b)), col), vertex(m, {b.x, a.y}, uvOf(groundAt({b.x, a.y})), col));
    auto localOf = [&](const vec3& world) { return c + (vec2(world.x, world.z) - centreGround) * k; };
    if (showMarkers) {
        for (MapMarker* marker : MapMarker::live()) {
            if (!marker->shownOnBigMap()) continue;
            vec2 at = localOf(marker->getPosition());
            if (!r.contains(at)) continue;
            drawSprite(ctx, m, marker->markerSprite, at, iconSize, 0.0f, col);
        }
    }
    // Drawn last, so the arrow lies over the markers. The heading is clockwise but drawSprite
    // turns counter-clockwise, hence the minus.
    if (Transform* h = hero.tryGet()) {
        vec2 at = localOf(h->position());
        if (r.contains(at)) drawSprite(ctx, m, heroSprite, at, heroSize, -headingDegrees(*h), col);
    }
}

void MapPicture::drawSprite(UiDrawContext& ctx, const glm::mat4& m, const TextureRef& sprite, vec2 centre,
                            float size, float degrees, const vec4& col) {
    float a = degrees * kDeg2Rad;
    vec2 x = vec2(std::cos(a), std::sin(a)) * (size * 0.5f);
    // A quarter turn counter-clockwise from x: at -90 degrees y points right, so an arrow pointing
    // up in its sprite points to +x.
    vec2 y = vec2(-x.y, x.x);
    ctx.list->use(sprite.texture, ctx.camera, ctx.planeDistance);
    ctx.list->addQuad(vertex(m, centre - x - y, {0, 1}, col), vertex(m, centre - x + y, {0, 0}, col),
                      vertex(m, centre + x + y, {1, 0}, col), vertex(m, centre + x - y, {1, 1}, col));
}

}  // namespace tobbin
