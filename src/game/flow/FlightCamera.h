#pragma once
// The main menu's view of the city: the camera flies a slow loop through a list of points, on a
// smooth closed curve through every one of them at an even speed, looking down at the path a
// stretch ahead, drawn towards a focus point (the middle of the city) by focusWeight. Points that repeat (one
// after another, or the last equal to the first) are passed over; with fewer than two different points the
// camera stays put.

#include <vector>

#include "platform/core/Component.h"

namespace tobbin {

// The closed curve through the points (Catmull-Rom, measured along its length).
class LoopPath {
public:
    explicit LoopPath(const std::vector<vec3>& points = {});
    // Length of the whole loop; 0 with fewer than two different points.
    float length() const { return length_; }
    bool empty() const { return points_.empty(); }
    // The point `distance` metres along the loop (any distance: the loop repeats).
    vec3 at(float distance) const;

private:
    vec3 curve(size_t segment, float t) const;
    std::vector<vec3> points_;
    // Sampled along every segment: the distance at each sample and the sample's segment and place.
    struct Sample {
        float distance;
        size_t segment;
        float t;
    };
    std::vector<Sample> samples_;
    float length_ = 0.0f;
};

class FlightCamera : public Component {
public:
    void awake() override;
    void lateUpdate() override;
    // Puts the camera where it is `distance` along the loop, looking ahead.
    void placeAt(float distance);

    std::vector<vec3> points;
    float speed = 9.0f;       // metres a second along the loop
    float lookAhead = 40.0f;  // metres along the loop to the point it looks towards
    float lookDown = 18.0f;   // how far below that point it looks
    vec3 focus{0.0f};
    float focusWeight = 0.0f;  // 0 looks along the path, 1 at the focus
    float travelled = 0.0f;    // metres flown so far (the data may start it anywhere)

private:
    LoopPath path_;
};

}  // namespace tobbin
