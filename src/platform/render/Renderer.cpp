/*
 * Registers the renderer's fields, lists it with Graphics while it is switched on, and answers
 * isVisible() from a result kept per render step.
 */
#include "platform/render/Renderer.h"

#include "platform/core/Registration.h"
#include "platform/render/Graphics.h"

namespace tobbin {

TOBBIN_REGISTER(Renderer) {
    t.field("material", &Renderer::materialSlot);
    t.field("castShadows", &Renderer::castShadows);
    t.field("receiveShadows", &Renderer::receiveShadows);
    t.field("sortingOrder", &Renderer::sortingOrder);
    t.property<bool>(
        "isVisible", [](Renderer& r) { return r.isVisible(); },
        [](Renderer&, bool) { throw std::invalid_argument("isVisible is worked out by the cameras"); });
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
    // A null material becomes a new default one. The instance goes too, because it was made from
    // the former shared material.
    materialSlot.shared = m ? std::move(m) : std::make_shared<Material>();
    materialSlot.instance.reset();
}

bool Renderer::isVisible() const {
    if (!isActiveAndEnabled()) return false;
    uint64_t step = Graphics::renderSteps();
    // Switched on after step 7, it stays unseen until the count reaches 8.
    if (enabledAfterStep_ >= step) return false;
    if (visibleStep_ != step) {
        visible_ = Graphics::seenInLastStep(*this);
        visibleStep_ = step;
    }
    return visible_;
}

void Renderer::onEnable() {
    Graphics::add(this);
    enabledAfterStep_ = Graphics::renderSteps();
}
void Renderer::onDisable() {
    Graphics::remove(this);
}

}  // namespace tobbin
