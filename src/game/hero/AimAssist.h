#pragma once
// The soft lock of touch aiming: while the player aims or fires with a finger and has a gun in
// hand, the view drifts towards the nearest living enemy near the crosshair, as a phone's fingers
// are too coarse to hold a man's chest at forty metres. It only turns the view (the follow
// camera's yaw and pitch), at most `strength` degrees a second, and only towards an enemy within
// `cone` degrees of the crosshair, in reach and in the open. A mouse aims well enough: with the
// mouse in use (its look button held, or the mouse pressed on the screen) there is no pull.
//
// It runs before the camera's own turn of the frame, so the player's drag and the pull add up.

#include "platform/core/Component.h"
#include "platform/core/Registration.h"
#include "platform/math/Math.h"

namespace tobbin {

class Combatant;
class FollowCamera;

class AimAssist : public Component {
public:
    void awake() override;
    void update() override;

    // Whether the look comes from a finger now: a touch is down and the mouse is not in use.
    static bool touchAiming();
    // The living enemy of `actor` whose chest lies nearest the aim (origin along forward), within
    // `cone` degrees and `reach` metres and not behind a wall; nullptr when none is.
    GameObject* pick(const vec3& origin, const vec3& forward) const;
    // Turns the camera at most `maxStep` degrees towards `point`; the turn made (degrees).
    static float pull(FollowCamera& cam, const vec3& point, float maxStep);
    // One frame of the assist on this camera: picks and pulls. The enemy pulled towards, or nullptr.
    GameObject* assist(FollowCamera& cam, float dt);

    Ref<FollowCamera> camera;  // unset: the scene's follow camera
    float strength = 45.0f;   // degrees a second at most, at the crosshair's middle
    float cone = 9.0f;        // degrees from the crosshair
    float reach = 70.0f;      // metres
    float chestHeight = 1.25f;  // above a character's feet, where the pull aims
    Ref<GameObject> target;   // the enemy pulled towards this frame (unset: none)

private:
    bool inTheOpen(const vec3& origin, const GameObject& enemy, const vec3& point) const;

    Combatant* actor_ = nullptr;
};

}  // namespace tobbin
