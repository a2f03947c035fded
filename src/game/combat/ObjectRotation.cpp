#include "game/combat/ObjectRotation.h"

#include "platform/core/Registration.h"
#include "platform/core/Time.h"

namespace tobbin {

TOBBIN_REGISTER(ObjectRotation) {
    t.field("Object", &ObjectRotation::Object);
}

void ObjectRotation::update() {
    GameObject* target = Object.tryGet();
    if (!target) return;
    Transform& tr = target->transform();
    // About the object's own up axis: the turn goes on the right of its rotation.
    quat turn = glm::angleAxis(glm::radians(kDegreesPerSecond * Time::deltaTime()), vec3(0.0f, 1.0f, 0.0f));
    tr.setLocalRotation(tr.localRotation() * turn);
}

}  // namespace tobbin
