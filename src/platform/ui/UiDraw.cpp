// Builds the UI's triangles for the renderer each frame: every canvas in order, every graphic
// in hierarchy order, so later siblings and children draw over earlier ones; then the overlay labels.

#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "platform/render/Graphics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Gui.h"

namespace tobbin {
namespace {

void buildUi(UiDrawList& list) {
    RectTransform::layoutAll();
    static std::vector<GraphicEntry> entries;
    EventSystem::collect(entries);
    UiDrawContext ctx;
    ctx.list = &list;
    ctx.time = static_cast<float>(Time::unscaledTime());
    Canvas* current = nullptr;
    for (const GraphicEntry& e : entries) {
        if (e.canvas != current) {
            current = e.canvas;
            ctx.camera = current->renderCamera();
            ctx.planeDistance = current->planeDistance;
        }
        Runtime::callSafely(*e.graphic, "draw", [&] { e.graphic->populate(ctx); });
    }
    // The overlay pass's labels lie over every canvas.
    Gui::draw(list);
}

[[maybe_unused]] const bool installed = [] {
    Graphics::setUiBuilder(buildUi);
    return true;
}();

}  // namespace
}  // namespace tobbin
