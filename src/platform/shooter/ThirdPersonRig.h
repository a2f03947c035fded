#pragma once
// Binds a character to the on-foot camera and poses its upper body to the aim: it makes the
// scene's FollowCamera follow this character, and while aiming it bends the spine toward the
// camera's pitch so the gun arm points where the crosshair is.

#include "platform/core/Component.h"

namespace tobbin {

class FollowCamera;

class ThirdPersonRig : public Component {
public:
    void start() override;
    void onEnable() override;
    void lateUpdate() override;

    Ref<FollowCamera> camera;  // unset: the scene's follow camera
    std::string spineBone = "spine";
    float maxBend = 40.0f;  // degrees

private:
    FollowCamera* cameraNow();
    Transform* spine_ = nullptr;
};

}  // namespace tobbin
