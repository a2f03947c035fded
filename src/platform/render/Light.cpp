/*
 * Registers the light's data fields, raises negative intensity and range to 0 at awake, and keeps
 * enabled lights in the list held by Graphics, which sun() searches afresh on each call.
 */
#include "platform/render/Light.h"

#include "platform/core/Registration.h"
#include "platform/render/FieldCheck.h"
#include "platform/render/Graphics.h"

namespace tobbin {

TOBBIN_REGISTER_ENUM(LightType, {{"Directional", 0}, {"Point", 1}});

TOBBIN_REGISTER(Light) {
    // Data files name this field lightType, while the member is type.
    t.field("lightType", &Light::type);
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
    t.field("range", &Light::range);
    t.field("shadows", &Light::shadows);
    t.field("shadowStrength", &Light::shadowStrength);
    t.field("shadowDistance", &Light::shadowDistance);
}

Light* Light::sun() {
    Light* best = nullptr;
    for (Light* l : Graphics::lights()) {
        // The comparison is strict, so of two equally bright suns the earlier in the list wins,
        // and one at intensity 0 is not chosen.
        if (l->type == LightType::Directional && l->intensity > 0 &&
            (!best || l->intensity > best->intensity))
            best = l;
    }
    return best;
}

void Light::awake() {
    if (intensity < 0.0f) {
        reportBadField(*this, "intensity", str(intensity, " is below 0; the light is off (0)"));
        intensity = 0.0f;
    }
    if (range < 0.0f) {
        reportBadField(*this, "range", str(range, " is below 0; the light reaches nowhere (0)"));
        range = 0.0f;
    }
}

void Light::onEnable() {
    Graphics::add(this);
}
void Light::onDisable() {
    Graphics::remove(this);
}

}  // namespace tobbin
