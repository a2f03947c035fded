/*
 * Looks up a renderer once at start, then each frame sets its texture offset from total game time.
 */
#include "game/combat/UvScroll.h"

#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/Time.h"
#include "platform/render/Renderer.h"

namespace tobbin {

TOBBIN_REGISTER(UvScroll) {
    t.field("scrollSpeed_u", &UvScroll::scrollSpeed_u);
    t.field("scrollSpeed_v", &UvScroll::scrollSpeed_v);
    t.field("rend", &UvScroll::rend);
}

void UvScroll::start() {
    if (!rend) rend = Ref<Renderer>(getComponent<Renderer>());
    if (!rend) Log::error(describe() + ": no renderer to scroll");
}

void UvScroll::update() {
    Renderer* r = rend.tryGet();
    if (!r) return;
    // With scrollSpeed_u at 0.5, t = 3 gives a u offset of -1.5; no offset is kept between frames.
    float t = static_cast<float>(Time::time());
    // The renderer's own instance, so objects sharing one material template scroll apart.
    r->material().setTextureOffset("_MainTex", vec2(-t * scrollSpeed_u, -t * scrollSpeed_v));
}

}  // namespace tobbin
