#pragma once
// The rectangle of a UI element inside its parent's rectangle: anchors (fractions of the parent
// where the element's corners or pivot attach), a pivot, a size (sizeDelta on top of the anchored
// span) and a position from the anchor point. The object's Transform stays the truth for position,
// rotation and scale, so game code may move UI objects with transform.position (screen pixels on
// screen-space canvases) or localPosition, and read the corners back. When the parent's rectangle
// changes (the window is resized) the element keeps its anchored position, as a phone layout must.

#include <array>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

class Canvas;

// A rectangle in an element's own space: its lower-left corner and size.
struct UiRect {
    vec2 min{0.0f};
    vec2 size{0.0f};
    vec2 max() const { return min + size; }
    vec2 center() const { return min + size * 0.5f; }
    bool contains(vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

class RectTransform : public Component {
public:
    // The element's rectangle in its own space (the pivot at the origin).
    UiRect rect() const;
    vec2 size() const;
    void setSize(vec2 size);  // keeps the anchors; changes sizeDelta
    vec2 anchoredPosition() const;
    void setAnchoredPosition(vec2 position);
    // Corners in the element's own space and in world space (screen pixels on screen-space
    // canvases): bottom-left, top-left, top-right, bottom-right.
    std::array<vec3, 4> getLocalCorners() const;
    std::array<vec3, 4> getWorldCorners() const;
    // A screen point in the element's own space (through rotation and scale).
    vec2 screenToLocal(vec2 screen) const;
    bool containsScreenPoint(vec2 screen) const { return rect().contains(screenToLocal(screen)); }
    // The canvas this element belongs to (nearest one up the hierarchy).
    Canvas* canvas() const;

    // Keeps anchored positions through changes of the parent's rectangle; run by the UI each
    // frame before input and before drawing. It puts the root canvases in place, then lays the
    // elements out only when something a rectangle depends on changed since the last layout (the
    // screen, a canvas's scaling, an element's anchors, pivot, size or parent, the elements
    // switched on). True when it laid them out.
    static bool layoutAll();

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    vec2 anchorMin{0.5f};
    vec2 anchorMax{0.5f};
    vec2 pivot{0.5f};
    vec2 sizeDelta{100.0f};

private:
    friend class Canvas;
    UiRect parentRect() const;
    // Anchored to 0,0 and 1,1 with no size of its own: as large as its parent.
    bool stretchesFully() const;
    // The rectangle is the whole screen: a root canvas, or a stretched element inside one.
    bool coversScreen() const;
    vec2 anchorReference() const;
    void relayout();

    vec2 pendingAnchored_{0.0f};
    bool hasPendingAnchored_ = false;
    vec2 lastReference_{0.0f};
    const void* lastParent_ = nullptr;
    bool placed_ = false;
    bool awake_ = false;
};

}  // namespace tobbin
