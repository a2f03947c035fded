#pragma once
// Aiming through the console: the look axes a dragged finger would feed, for one frame.

#include <cmath>
#include <string>

#include "app/Console.h"
#include "platform/shooter/FollowCamera.h"

namespace tobbin::testing {

// Turns the scene's follow camera onto a point with one frame of the look axes, as a finger
// dragged across the screen would.
inline void lookAt(Console& console, const vec3& point) {
    FollowCamera* cam = FollowCamera::main();
    vec3 to = point - cam->transform().position();
    float yaw = std::atan2(to.x, to.z) * kRad2Deg;
    float pitch = -std::atan2(to.y, std::hypot(to.x, to.z)) * kRad2Deg;
    float perUnit = cam->sensitivity / 60.0f;
    console.execute("axis Mouse X " + std::to_string(deltaAngle(cam->yaw, yaw) / perUnit));
    console.execute("axis Mouse Y " + std::to_string(-(pitch - cam->pitch) / perUnit));
    console.execute("step 1");
    console.execute("axis Mouse X 0");
    console.execute("axis Mouse Y 0");
}

}  // namespace tobbin::testing
