#pragma once
// A struck body's flinch: for a moment the chest bends away from the shot and comes back, laid
// over whatever pose the animation gives it that frame. It is added to a character the first time
// a hit lands on him (kick()), runs after the animation's pose, and puts the bone back as the
// animation left it once the flinch is over. A dead body (a ragdoll) never flinches.

#include "platform/core/Component.h"
#include "platform/core/Registration.h"
#include "platform/math/Math.h"

namespace tobbin {

class HitFlinch : public Component {
public:
    // Starts a flinch on the character `body` struck by a shot travelling along `shotDirection`;
    // nothing when he has no bone of that name below him.
    static HitFlinch* kick(GameObject& body, const vec3& shotDirection);

    void lateUpdate() override;
    void onDisable() override;

    // The bend (degrees) after `elapsed` of a flinch lasting `duration`: up fast, down slower,
    // 0 outside it.
    static float bendAt(float elapsed, float duration, float peak);

    std::string bone = "spine";
    float duration = 0.28f;
    float peak = 14.0f;  // degrees at the height of the flinch
    bool flinching() const { return elapsed_ < duration; }

private:
    void restore();

    Ref<Transform> bone_;
    vec3 axis_{1.0f, 0.0f, 0.0f};  // in the body's own frame
    float elapsed_ = 1e9f;
    bool applied_ = false;
    quat base_{1.0f, 0.0f, 0.0f, 0.0f};  // the bone's local rotation before the bend was laid on
    quat left_{1.0f, 0.0f, 0.0f, 0.0f};  // the local rotation this left it at
};

}  // namespace tobbin
