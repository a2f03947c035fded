#pragma once
// The city's map drawn in the UI: the picture of the ground (made by tools/city/citymap.py) shown
// round the hero on the radar, or over the ground a big-map camera frames.
//
// - On the radar (`radar` set): a disc filling the element's shorter side, centred on the map's
//   hero, at the scale the map places its icons (an icon of `markerSize` at distance d sits on the
//   picture's spot at distance d), so the icons lie on what they mark. It sits inside the round
//   area and turns with the map.
// - On the big map (`view` set): the element's rectangle shows the ground round the camera's
//   position, orthographicSize world units from the centre to the top and bottom edges; the
//   hero's arrow and every marker's icon are drawn over it.
//
// The picture covers the ground from worldMin to worldMax (x, z): world +x is its right, +z its
// top. Ground beyond the picture shows the picture's edge.

#include "platform/math/Math.h"
#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace tobbin {

class Camera;
class MapCanvasController;

class MapPicture : public Graphic {
public:
    void awake() override;
    void populate(UiDrawContext& ctx) override;

    // The picture's coordinates of a ground point (0..1, v down from the top edge).
    vec2 uvOf(vec2 ground) const;

    TextureRef picture;
    vec2 worldMin{-500.0f};
    vec2 worldMax{500.0f};
    Ref<MapCanvasController> radar;
    float markerSize = 6.5f;
    Ref<Camera> view;
    // On the big map: the hero's arrow (pointing up in its sprite) and the markers' icons.
    Ref<Transform> hero;
    TextureRef heroSprite;
    float heroSize = 30.0f;
    float iconSize = 18.0f;
    bool showMarkers = true;

private:
    void drawRadar(UiDrawContext& ctx, const glm::mat4& m, UiRect r, const vec4& col);
    void drawView(UiDrawContext& ctx, const glm::mat4& m, UiRect r, const vec4& col);
    void drawSprite(UiDrawContext& ctx, const glm::mat4& m, const TextureRef& sprite, vec2 centre, float size,
                    float degrees, const vec4& col);
};

}  // namespace tobbin
