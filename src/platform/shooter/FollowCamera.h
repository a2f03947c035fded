#pragma once
// The on-foot camera: it orbits behind and over the shoulder of its character, turned by the
// "Mouse X"/"Mouse Y" axes, pulls in when a wall, a car or another character comes between, narrows for zoom and scope, and
// shakes when something blows up near it (the nearer, the harder).

#include "platform/core/Component.h"

namespace tobbin {

class Camera;

class FollowCamera : public Component {
public:
    // The enabled follow camera of the scene, or nullptr.
    static FollowCamera* main();
    // The player's look speed, a factor on every follow camera's sensitivity (the mouse and the
    // touch drag alike); 1 until the settings set it, held between 0.05 and 20.
    static void setLookScale(float scale);
    static float lookScale();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

    // A shake from a world position: full strength within `shakeNear`, fading to none at `shakeFar`.
    void shake(const vec3& position, float intensity, float duration);
    // Puts the camera at once where it belongs behind the target.
    void snap();
    // The aim of the view: where the middle of the screen looks.
    vec3 aimOrigin() const;
    vec3 aimDirection() const;
    // Flat forward and right of the view, for moving on the ground.
    vec3 flatForward() const;
    vec3 flatRight() const;

    Ref<Transform> target;
    float distance = 3.6f;
    float height = 1.6f;    // the orbit's pivot above the target
    float shoulder = 0.6f;  // the pivot to the right of the target
    float zoomDistance = 2.0f;
    float zoomFov = 45.0f;
    float scopeFov = 20.0f;
    float fov = 60.0f;
    float yaw = 0.0f;     // degrees
    float pitch = 10.0f;  // degrees, positive looks down
    float minPitch = -40.0f;
    float maxPitch = 60.0f;
    // Degrees per axis unit, for a 60 Hz frame: the look axes carry each frame's move, not a rate.
    float sensitivity = 120.0f;
    float collisionRadius = 0.25f;
    float shakeScale = 0.004f;  // world units of jolt per unit of intensity
    float shakeNear = 5.0f;
    float shakeFar = 40.0f;
    bool zoom = false;
    bool scope = false;
    bool readInput = true;  // turned by the player's axes

private:
    vec3 pivot() const;
    void place(float dt);
    // How far a ball of collisionRadius gets from `from` along `dir` (at most `length`).
    float clearance(const vec3& from, const vec3& dir, float length) const;

    Camera* camera_ = nullptr;
    float currentDistance_ = 0.0f;
};

}  // namespace tobbin
