#include "game/flow/FlightCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registration.h"
#include "platform/core/Time.h"

namespace tobbin {

namespace {
constexpr int kSamplesPerSegment = 48;
constexpr float kSamePoint = 1e-3f;  // metres: points closer than this are one point
}  // namespace

LoopPath::LoopPath(const std::vector<vec3>& points) {
    for (const vec3& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        if (points_.empty() || glm::length(p - points_.back()) > kSamePoint) points_.push_back(p);
    }
    while (points_.size() > 1 && glm::length(points_.back() - points_.front()) <= kSamePoint)
        points_.pop_back();
    if (points_.size() < 2) return;
    vec3 last = curve(0, 0.0f);
    samples_.push_back({0.0f, 0, 0.0f});
    for (size_t s = 0; s < points_.size(); ++s) {
        for (int k = 1; k <= kSamplesPerSegment; ++k) {
            float t = static_cast<float>(k) / kSamplesPerSegment;
            vec3 p = curve(s, t);
            length_ += glm::length(p - last);
            last = p;
            samples_.push_back({length_, s, t});
        }
    }
}

vec3 LoopPath::curve(size_t segment, float t) const {
    const size_t n = points_.size();
    const vec3& p0 = points_[(segment + n - 1) % n];
    const vec3& p1 = points_[segment % n];
    const vec3& p2 = points_[(segment + 1) % n];
    const vec3& p3 = points_[(segment + 2) % n];
    float t2 = t * t, t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

vec3 LoopPath::at(float distance) const {
    if (points_.empty()) return vec3(0.0f);
    if (!(length_ > 0.0f)) return points_.front();
    float d = std::fmod(distance, length_);
    if (!(d >= 0.0f)) d = d < 0.0f ? d + length_ : 0.0f;  // a negative distance, or NaN
    auto it = std::lower_bound(samples_.begin(), samples_.end(), d,
                               [](const Sample& s, float v) { return s.distance < v; });
    if (it == samples_.begin()) return curve(it->segment, it->t);
    if (it == samples_.end()) --it;
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    float span = b.distance - a.distance;
    float f = span > 1e-6f ? std::clamp((d - a.distance) / span, 0.0f, 1.0f) : 0.0f;
    // Between two samples of one segment, or across the seam where the next segment begins.
    float ta = a.segment == b.segment ? a.t : 0.0f;
    return curve(b.segment, ta + (b.t - ta) * f);
}

TOBBIN_REGISTER(FlightCamera) {
    t.field("points", &FlightCamera::points);
    t.field("speed", &FlightCamera::speed, 0.0f, 200.0f);
    t.field("lookAhead", &FlightCamera::lookAhead, 0.0f, 1000.0f);
    t.field("lookDown", &FlightCamera::lookDown, -1000.0f, 1000.0f);
    t.field("focus", &FlightCamera::focus);
    t.field("focusWeight", &FlightCamera::focusWeight, 0.0f, 1.0f);
    t.field("travelled", &FlightCamera::travelled);
    t.op("placeAt", &FlightCamera::placeAt);
}

void FlightCamera::awake() {
    path_ = LoopPath(points);
    placeAt(travelled);
}

void FlightCamera::lateUpdate() {
    travelled += speed * Time::deltaTime();
    // Kept within one loop, so a menu left open for hours keeps its precision.
    if (path_.length() > 0.0f && travelled > path_.length()) travelled = std::fmod(travelled, path_.length());
    placeAt(travelled);
}

void FlightCamera::placeAt(float distance) {
    if (path_.length() <= 0.0f) {
        // One place (or none that can be read): the camera waits there, or where the scene put it.
        if (!path_.empty()) transform().setPosition(path_.at(0.0f));
        return;
    }
    vec3 from = path_.at(distance);
    vec3 ahead = path_.at(distance + std::max(lookAhead, 1.0f)) - vec3(0.0f, lookDown, 0.0f);
    vec3 towards = glm::mix(ahead, focus, std::clamp(focusWeight, 0.0f, 1.0f));
    vec3 dir = towards - from;
    float len = glm::length(dir);
    // Looking straight up or down has no heading; the last one is kept.
    vec3 flat(dir.x, 0.0f, dir.z);
    if (len > 1e-4f && glm::length(flat) > 1e-4f) {
        transform().setPositionAndRotation(from, lookRotation(dir / len, kUp));
    } else {
        transform().setPosition(from);
    }
}

}  // namespace tobbin
