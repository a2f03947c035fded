#pragma once
// The renderer: it knows the scene's cameras, renderers and lights, keeps every frame's camera
// views so that a renderer can tell whether it was seen (also headless), builds the draw lists,
// and, when a GL device has been started by the window program, draws the 3D world with shadows,
// then the UI, into the window's back buffer. Nothing in this header exposes GL.

#include <functional>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Mesh.h"
#include "platform/render/Png.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/UiDrawList.h"

namespace tobbin {

class Camera;
class Light;
class Renderer;
struct Material;

// One thing to draw for one camera.
struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    glm::mat4 model{1.0f};
    Bounds bounds;          // the renderer's box in the world
    float distance = 0.0f;  // from the camera, for sorting
    Renderer* renderer = nullptr;
    bool castShadows = true;
    bool receiveShadows = true;
};

struct DrawList {
    std::vector<DrawItem> opaque;       // front to back
    std::vector<DrawItem> transparent;  // back to front
    std::vector<DrawItem> shadowCasters;
    void clear() { opaque.clear(), transparent.clear(), shadowCasters.clear(); }
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int visibleRenderers = 0;
};

class Graphics {
public:
    // Registration, done by the components when they are enabled and disabled.
    static void add(Renderer* r);
    static void remove(Renderer* r);
    static void add(Camera* c);
    static void remove(Camera* c);
    static void add(Light* l);
    static void remove(Light* l);
    static const std::vector<Renderer*>& renderers();
    static const std::vector<Camera*>& cameras();
    static const std::vector<Light*>& lights();

    // Starts a render step: keeps the view of every enabled camera. Nothing is worked out per
    // renderer here; a renderer asked isVisible() tests itself against these views, once a step.
    static void updateVisibility();
    // The render steps done so far.
    static uint64_t renderSteps();
    // Culls and sorts what one camera sees (CPU only; the benchmark measures it headless).
    static void buildDrawList(Camera& camera, DrawList& out);
    // The UI's triangles for this frame; the UI module installs the builder.
    static void setUiBuilder(std::function<void(UiDrawList&)> builder);
    static void buildUi(UiDrawList& out);

    // The GL device: the window program starts it once its GL context is current. `gles` selects
    // the GLSL ES 3.0 dialect. False (logged) when the context cannot run the renderer.
    static bool startDevice(bool gles);
    static void stopDevice();
    static bool hasDevice();
    static void setDrawableSize(int width, int height);
    // Draws the frame now (the Render step does this by itself while a device runs).
    static void render();
    // The back buffer as it is now, top row first.
    static RgbaImage readPixels();
    // One pixel of the back buffer (RGBA); waits for the frame's drawing to finish.
    static uint32_t readPixel(int x, int y);
    static RenderStats lastStats();
    // What the device draws with (the defaults while no device runs).
    static RenderQuality renderQuality();
    // The player's quality choice: kept without a device, handed to a device when it starts and
    // at once to a running one (it draws so from the next frame).
    static void setQualityLevel(QualityLevel level);
    static QualityLevel qualityLevel();
    // The system is short of memory: lets go of what can be made again from the scene's own data
    // (the GPU copies the last frame did not draw, the frame description's spare room). Says what
    // went, for the log.
    static std::string dropCaches();
    // True in a build made with TOBBIN_GLES_ONLY: the renderer has no desktop-GL path and needs a
    // GLES 3.0 context.
    static bool glesOnly();

private:
    friend class Renderer;
    // Whether any camera view of the last render step sees the renderer's box now.
    static bool seenInLastStep(const Renderer& r);
};

}  // namespace tobbin
