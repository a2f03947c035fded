#pragma once
// The hero's rope swing. Pressing swing (or key P) plays "Swinging" on the hero, makes him
// kinematic and switches his collider off; while that state holds he is carried 8 up and 16
// forward per second in his own frame, and once the time in the state passes defaultSwingTime he
// lands ("swingLand", collider and physics back). While he flies the rope runs from his hand to
// an anchor high above and ahead of him.

#include "game/hero/SwingState.h"
#include "platform/core/Component.h"

namespace tobbin {

class Animator;
class LineRenderer;
class Rigidbody;

class AbilitiesHandler : public Component {
public:
    static constexpr const char* kLandTrigger = "swingLand";
    static constexpr vec3 kSwingVelocity{0.0f, 8.0f, 16.0f};  // hero's local frame, per second
    // Where the rope is anchored when no building ahead gives it a point: up and ahead of the hero.
    static constexpr float kAnchorUp = 30.0f;
    static constexpr float kAnchorAhead = 20.0f;

    void start() override;
    void update() override;
    void lateUpdate() override;

    void playerSwingFunction() { SwingFunction(); }
    void SwingFunction();
    void noSwing();
    void hideLine();

    // The rope's anchor of the current (or last) swing.
    vec3 ropeAnchor() const { return anchor_; }

    Ref<GameObject> Player;
    Ref<Animator> anim;
    Ref<Rigidbody> rigidbody;
    float defaultSwingTime = 1.2f;
    float swingTime = 0.0f;
    Ref<LineRenderer> lineOne;
    bool isSwingFalse = false;
    Ref<Transform> point1;
    Ref<Transform> point2;

private:
    bool swinging() const;
    vec3 handPosition() const;
    vec3 findAnchor() const;

    vec3 anchor_{0.0f};
    bool ropeShown_ = false;
};

}  // namespace tobbin
