#pragma once
// The hero's rope swing. Pressing swing (or key P) plays "Swinging" on the hero, makes him
// kinematic and switches his collider off; while that state holds he is carried 8 up and 16
// forward per second in his own frame, and once the time in the state passes defaultSwingTime he
// lands ("swingLand", collider and physics back). While he flies the rope runs from his hand to
// the point of a building that took it: with no building high enough in reach the swing is
// refused. The flight is swept with his capsule, so it ends at whatever would stop him instead
// of carrying him into a wall or a rooftop; a death ends it, and the body falls.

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
    // The rope is thrown up and ahead of the hero, towards a point this far up and ahead ...
    static constexpr float kAnchorUp = 30.0f;
    static constexpr float kAnchorAhead = 20.0f;
    // ... and takes hold of a building no farther than this from his hand.
    static constexpr float kRopeReach = 80.0f;
    // The rope must hold at least this far above his feet, or it has nothing to lift him by.
    static constexpr float kAnchorOverHero = 6.0f;

    void start() override;
    void update() override;
    void lateUpdate() override;

    void playerSwingFunction() { SwingFunction(); }
    void SwingFunction();
    void noSwing();
    void hideLine();

    // The rope's anchor of the current (or last) swing.
    vec3 ropeAnchor() const { return anchor_; }
    // True from a swing's start until its landing (the animation may leave "Swinging" before).
    bool inFlight() const { return flying_; }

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
    bool heroDead() const;
    vec3 handPosition() const;
    bool findAnchor(vec3& anchor) const;
    // How far along `move` the hero's capsule gets before it would touch something solid.
    float sweep(const vec3& move) const;
    // Collider, landing trigger, physics: the landing itself, whatever isSwingFalse says.
    void land();

    vec3 anchor_{0.0f};
    bool ropeShown_ = false;
    bool flying_ = false;
};

}  // namespace tobbin
