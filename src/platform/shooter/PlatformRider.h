#pragma once
// Keeps a character standing on a moving floor (a lift, a boat deck): each physics step it
// carries the character by what the object under its feet moved and turned since the last step.

#include "platform/core/Component.h"

namespace tobbin {

class PlatformRider : public Component {
public:
    void fixedUpdate() override;

    float probe = 0.4f;  // how far below the feet the floor is looked for
    Ref<Transform> riding;

private:
    vec3 lastPosition_{0.0f};
    quat lastRotation_{1, 0, 0, 0};
};

}  // namespace tobbin
