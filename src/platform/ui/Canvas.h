#pragma once
// The root of an on-screen UI. Screen-space canvases put their elements in screen pixels (origin
// at the bottom-left corner), scaled from a reference resolution so that a layout made for a
// 1280x720 landscape phone fits any window. Overlay canvases draw over everything; camera-mode
// canvases sit at planeDistance in front of their camera, so nearer 3D objects (a shop's character
// model) draw over them. Canvases draw in sortingOrder, then scene order; inside one, by hierarchy.

#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/render/Camera.h"

namespace tobbin {

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Component {
public:
    // Enabled root canvases in drawing order.
    static std::vector<Canvas*> inDrawOrder();
    // Every enabled canvas, nested ones too, in the order they were switched on.
    static const std::vector<Canvas*>& live();

    // Canvas units per screen pixel inverse: how many pixels one canvas unit covers. It follows the
    // screen's size against the reference resolution; where the screen's density is known, one
    // unit spans at least kSmallestUnit and at most kLargestUnit inches (the reference layout
    // on a 5.5-inch 1280x720 phone has about 1/267 inch a unit).
    float scaleFactor() const;
    static constexpr float kSmallestUnit = 1.0f / 400.0f;
    static constexpr float kLargestUnit = 1.0f / 150.0f;
    // The canvas size in canvas units.
    vec2 size() const;
    bool isRoot() const;
    // The camera a camera-mode canvas sits in front of (its own or the main camera); nullptr for
    // overlay canvases and when there is no camera.
    Camera* renderCamera() const;
    // Puts a root canvas's transform at the screen's centre with the scale factor.
    void layoutRoot();

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100.0f;
    int sortingOrder = 0;
    vec2 referenceResolution{1280.0f, 720.0f};
    // 0 matches the width, 1 the height, in between a blend (logarithmic, like phones expect).
    float matchWidthOrHeight = 0.5f;
    // Off: one canvas unit is one pixel whatever the window.
    bool scaleWithScreen = true;

private:
    uint64_t order_ = 0;
};

}  // namespace tobbin
