#pragma once
// A marker that any object (a gangster, an item, a car) carries to show on the radar. Once a map
// is in the scene the marker puts an icon ("Marker", a UI image of its sprite) into the map's
// group of icons and asks the map every frame to place it; the icon stays upright on screen when
// the map turns. The icon lives as long as the marker: destroying the marker (or its object)
// destroys it, and switching the object off hides it.
//
// Without a map (none in the scene, or several) the marker makes no icon and leaves its object
// alone; it makes the icon when a map turns up.

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace tobbin {

class Health;
class Image;
class MapCanvasController;

class MapMarker : public Component {
public:
    void show();
    void hide();
    bool isVisible();
    // The tracked object's world position.
    vec3 getPosition() const;
    // The icon's position in the group of icons (the hero at the origin).
    void setLocalPos(const vec3& position);
    // The icon turns white with this opacity.
    void setOpacity(float opacity);

    // Whether the big map shows this marker: it takes part and what it tracks is not dead.
    bool shownOnBigMap();

    // The markers taking part now, for the big map (in the order they woke).
    static const std::vector<MapMarker*>& live();

    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    TextureRef markerSprite;
    float markerSize = 6.5f;  // UI units, width and height
    bool isActive = true;
    // Icons of a higher order draw over lower ones (0 to 3: objectives, vehicles, items, people).
    int drawOrder = 0;
    // A character's marker goes once he is dead (his body lies a while before it is removed).
    bool hideWhenDead = false;
    Ref<Image> markerImage;

private:
    bool isDead();
    // Makes the icon in the map's group once there is a map; false while there is none.
    bool makeIcon(MapCanvasController& map);

    Ref<Health> health_;
    bool reportedSprite_ = false;
    bool lookedForHealth_ = false;
};

}  // namespace tobbin
