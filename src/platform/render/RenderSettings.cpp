/*
 * Registers the look of the air as named fields and finds the settings in force.
 */
#include "platform/render/RenderSettings.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(RenderSettings) {
    t.field("skyTop", &RenderSettings::skyTop);
    t.field("skyHorizon", &RenderSettings::skyHorizon);
    t.field("skyGround", &RenderSettings::skyGround);
    t.field("ambientSky", &RenderSettings::ambientSky);
    t.field("ambientGround", &RenderSettings::ambientGround);
    t.field("fogColor", &RenderSettings::fogColor);
    t.field("fogStart", &RenderSettings::fogStart);
    t.field("fogEnd", &RenderSettings::fogEnd);
}

// Searches the scene on each call. One object is tested: if the search returns a disabled one, the
// defaults apply.
const RenderSettings& RenderSettings::current() {
    static const RenderSettings defaults;
    if (auto* s = Runtime::get().scene().findObjectOfType<RenderSettings>()) {
        if (s->enabled()) return *s;
    }
    return defaults;
}

}  // namespace tobbin
