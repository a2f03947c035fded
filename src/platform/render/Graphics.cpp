/*
 * Holds the registry of renderers, cameras and lights, and turns it into drawn frames. In each
 * render step updateVisibility first snapshots the enabled cameras, which seenInLastStep then
 * answers from; if a device exists, render fills the kept frame description and hands it to the
 * device. buildDrawList does the culling and sorting for one camera. State lives in one object
 * behind state(), and the device is optional: without one, registration and visibility still work
 * and the reading calls return empty values.
 */
#include "platform/render/Graphics.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/FrameDescription.h"
#include "platform/render/GlDevice.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"

namespace tobbin {
namespace {

// A camera as it was at the start of a render step.
struct CameraView {
    Frustum frustum;
    int cullingMask = 0;
};

struct GraphicsState {
    // In the order they were switched on. A renderer switched off leaves a hole (its slot is
    // known, so leaving is O(1) even when a city of them goes at once); holes are closed, the
    // order kept, before the list is next read.
    std::vector<Renderer*> renderers;
    // Counts the null slots in renderers; while it is not zero, slots are not yet closed up.
    size_t rendererHoles = 0;
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    uint64_t renderSteps = 0;
    std::vector<CameraView> views;
    // The draw lists of the frame being drawn, one per camera; they keep their room between frames.
    std::function<void(UiDrawList&)> uiBuilder;
    std::unique_ptr<detail::GlDevice> device;
    QualityLevel qualityLevel = QualityLevel::Auto;
    // What the device is given to draw; kept from frame to frame so its lists keep their storage.
    detail::FrameDescription frame;
};

// Made on first use, so code that runs during static initialisation can already call in.
GraphicsState& state() {
    static GraphicsState s;
    return s;
}

template <class T>
void addOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <class T>
void removeFrom(std::vector<T*>& list, T* item) {
    std::erase(list, item);
}

// A new launch starts on the machine's own choice until its settings are read.
[[maybe_unused]] const bool kQualityEnrolled =
    World::enroll("render quality level", World::Scope::World, static_cast<int>(Slot::Render),
                  [] { Graphics::setQualityLevel(QualityLevel::Auto); });

// Step 7 of the frame: the cameras' views always, drawing when a window is there.
[[maybe_unused]] const bool hooked = [] {
    Runtime::get().addSystem(Slot::Render, [] {
        Graphics::updateVisibility();
        if (Graphics::hasDevice()) Graphics::render();
    });
    return true;
}();

}  // namespace

void Graphics::add(Renderer* r) {
    auto& s = state();
    // The slot doubles as the mark of being registered, so adding twice does nothing.
    if (r->graphicsSlot_ != Renderer::kNoSlot) return;
    // The size counts holes too, so the slot is right even before they are closed.
    r->graphicsSlot_ = s.renderers.size();
    s.renderers.push_back(r);
}
void Graphics::remove(Renderer* r) {
    auto& s = state();
    size_t slot = r->graphicsSlot_;
    // Checks that the slot really holds this renderer, so a second removal or a stale slot cannot
    // clear another one's place.
    if (slot == Renderer::kNoSlot || slot >= s.renderers.size() || s.renderers[slot] != r) return;
    s.renderers[slot] = nullptr;
    r->graphicsSlot_ = Renderer::kNoSlot;
    ++s.rendererHoles;
}
void Graphics::add(Camera* c) {
    addOnce(state().cameras, c);
}
void Graphics::remove(Camera* c) {
    removeFrom(state().cameras, c);
}
void Graphics::add(Light* l) {
    addOnce(state().lights, l);
}
void Graphics::remove(Light* l) {
    removeFrom(state().lights, l);
}
// Hands out the live list: an add while a caller walks it may move its storage, and a remove
// leaves a null in it.
const std::vector<Renderer*>& Graphics::renderers() {
    auto& s = state();
    if (s.rendererHoles) {
        // For A, B, C with B removed the list is A, null, C; this makes it A, C, and the loop
        // below moves C's slot from 2 to 1. Without that, C's own removal would miss.
        std::erase(s.renderers, nullptr);
        for (size_t i = 0; i < s.renderers.size(); ++i)
            s.renderers[i]->graphicsSlot_ = i;
        s.rendererHoles = 0;
    }
    return s.renderers;
}
const std::vector<Camera*>& Graphics::cameras() {
    return state().cameras;
}
const std::vector<Light*>& Graphics::lights() {
    return state().lights;
}

void Graphics::updateVisibility() {
    auto& s = state();
    // Counts steps without a window as well.
    ++s.renderSteps;
    // The frustums are copies, so a camera that moves later in the frame does not change what
    // seenInLastStep reports.
    s.views.clear();
    for (Camera* c : s.cameras) {
        if (c->isActiveAndEnabled()) s.views.push_back({c->frustum(), c->cullingMask});
    }
}

uint64_t Graphics::renderSteps() {
    return state().renderSteps;
}

bool Graphics::seenInLastStep(const Renderer& r) {
    auto& views = state().views;
    // Also the answer before the first step and when no camera is enabled.
    if (views.empty()) return false;
    int layerBit = 1 << r.gameObject().layer();
    Bounds b;
    bool haveBounds = false;
    for (const CameraView& v : views) {
        if (!(v.cullingMask & layerBit)) continue;
        // Bounds are worked out at most once, and not at all when every camera masks the layer
        // out.
        if (!haveBounds) b = r.worldBounds(), haveBounds = true;
        if (v.frustum.sees(b)) return true;
    }
    return false;
}

// Fills the lists for one camera. The items hold plain pointers to meshes, materials and
// renderers, so the lists must be used before any of those goes away.
void Graphics::buildDrawList(Camera& camera, DrawList& out) {
    out.clear();
    vec3 eye = camera.transform().position();
    int mask = camera.cullingMask;
    Frustum frustum = camera.frustum();
    for (Renderer* r : renderers()) {
        // Layer 3 tests bit 8 of the mask. A layer the camera masks out casts no shadow in its
        // picture either.
        if (!r->isActiveAndEnabled() || !(mask & (1 << r->gameObject().layer()))) continue;
        Bounds b = r->worldBounds();
        bool inView = frustum.sees(b);
        // Something outside the view can still throw a shadow into it, so opaque casters pass the
        // frustum test below. Transparent surfaces cast none.
        bool forShadow = r->castShadows && r->currentMaterial().blend == BlendMode::Opaque;
        if (!inView && !forShadow) continue;
        bool worldSpace = false;
        // Asked only after culling, so renderers that are not needed build no mesh.
        const Mesh* mesh = r->meshForCamera(camera, worldSpace);
        if (!mesh || mesh->triangles().empty()) continue;
        DrawItem item;
        item.mesh = mesh;
        item.material = &r->currentMaterial();
        // A mesh already in world space gets the identity; the renderer's own matrix would move it
        // twice.
        item.model = worldSpace ? glm::mat4(1.0f) : r->transform().renderMatrix();
        item.bounds = b;
        item.distance = glm::length(b.center() - eye);
        item.renderer = r;
        item.castShadows = forShadow;
        item.receiveShadows = r->receiveShadows;
        // A visible opaque caster goes into two lists, here and in opaque below.
        if (forShadow) out.shadowCasters.push_back(item);
        if (!inView) continue;
        if (item.material->blend == BlendMode::Opaque)
            out.opaque.push_back(item);
        else
            out.transparent.push_back(item);
    }
    // Opaque grouped by mesh and texture, so objects that share them draw in one instanced call;
    // front to back within a group.
    std::sort(out.opaque.begin(), out.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.mesh != b.mesh) return a.mesh->uid() < b.mesh->uid();
        if (a.material->mainTexture.texture != b.material->mainTexture.texture) {
            // The address order means nothing in itself; it only brings equal textures together.
            return a.material->mainTexture.texture < b.material->mainTexture.texture;
        }
        return a.distance < b.distance;
    });
    // Blending needs far surfaces drawn before near ones, but sortingOrder comes first: order 1 at
    // distance 50 draws after order 0 at distance 5. The stable sort keeps ties in the order they
    // were switched on, so they do not flicker.
    std::stable_sort(out.transparent.begin(), out.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) {
                         if (a.renderer->sortingOrder != b.renderer->sortingOrder)
                             return a.renderer->sortingOrder < b.renderer->sortingOrder;
                         return a.distance > b.distance;
                     });
}

void Graphics::setUiBuilder(std::function<void(UiDrawList&)> builder) {
    state().uiBuilder = std::move(builder);
}

void Graphics::buildUi(UiDrawList& out) {
    // Cleared even without a builder, so no old canvas is drawn again.
    out.clear();
    if (state().uiBuilder) state().uiBuilder(out);
}

bool Graphics::glesOnly() {
    return TOBBIN_GLES_ONLY != 0;
}

std::string Graphics::dropCaches() {
    auto& s = state();
    std::string gone = s.device ? s.device->dropCaches() : std::string("no GPU copies");
    // A fresh description lets go of the storage the lists had kept; the next render fills it
    // anew.
    s.frame = {};
    return gone;
}

bool Graphics::startDevice(bool gles) {
    auto& s = state();
    // A running device is kept, whatever gles says; call stopDevice first to change dialect.
    if (s.device) return true;
    s.device = detail::GlDevice::create(gles);
    // A level chosen before the window existed is handed over now. Auto is what a new device is
    // left on.
    if (s.device && s.qualityLevel != QualityLevel::Auto) s.device->setQualityLevel(s.qualityLevel);
    return s.device != nullptr;
}

void Graphics::stopDevice() {
    state().device.reset();
    // The description may point at scene objects, so it does not outlive the device.
    state().frame = {};
}
bool Graphics::hasDevice() {
    return state().device != nullptr;
}

void Graphics::setDrawableSize(int width, int height) {
    if (state().device) state().device->setSize(width, height);
}

void Graphics::render() {
    auto& s = state();
    if (!s.device) return;
    // Read every frame, so a setDrawableSize call takes effect in the next picture.
    glm::ivec2 size = s.device->size();
    detail::describeFrame(size.x, size.y, s.frame);
    s.device->render(s.frame);
}

RgbaImage Graphics::readPixels() {
    return state().device ? state().device->readPixels() : RgbaImage{};
}

uint32_t Graphics::readPixel(int x, int y) {
    // 0 also stands for having no device, so it cannot be told from a pixel that reads as 0.
    return state().device ? state().device->readPixel(x, y) : 0;
}

void Graphics::setQualityLevel(QualityLevel level) {
    auto& s = state();
    // Setting the same level again does not reach the device.
    if (s.qualityLevel == level) return;
    // Remembered outside the device, so the choice survives stopDevice and startDevice.
    s.qualityLevel = level;
    if (s.device) s.device->setQualityLevel(level);
}

QualityLevel Graphics::qualityLevel() {
    return state().qualityLevel;
}

RenderQuality Graphics::renderQuality() {
    return state().device ? state().device->quality() : RenderQuality{};
}

RenderStats Graphics::lastStats() {
    return state().device ? state().device->stats() : RenderStats{};
}

}  // namespace tobbin
