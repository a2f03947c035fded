/*
 * Gathers the scene's road nodes once in start, then moves this object beside the hero on a timer.
 * update fetches the hero's transform through AIContoller::manager and leaves the object where it
 * is while there is none. placeFor does only the geometry, working in x and z and taking the
 * height from the road.
 */
#include "game/hero/PullDestination.h"

#include <algorithm>

#include "game/population/AIContoller.h"
#include "game/population/Node.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/Runtime.h"

namespace tobbin {

TOBBIN_REGISTER(PullDestination) { t.field("laneOffset", &PullDestination::laneOffset, 0.0f, 50.0f); }

void PullDestination::start() {
    nodes_.clear();
    if (Scene* scene = gameObject().scene()) {
        for (auto& root : scene->roots())
            for (Node* n : root->getComponentsInChildren<Node>())
                nodes_.emplace_back(n);
    }
    wait_ = 0.0f;
}

bool PullDestination::placeFor(const vec3& hero, vec3& out) const {
    const vec2 h(hero.x, hero.z);
    float best = -1.0f;
    for (const auto& ref : nodes_) {
        const Node* n = ref.tryGet();
        const Transform* next = n ? n->nextNode.tryGet() : nullptr;
        if (!n) continue;
        const vec3 a3 = n->transform().position();
        const vec3 b3 = next ? next->position() : a3;
        const vec2 a(a3.x, a3.z), b(b3.x, b3.z), d = b - a;
        const float len2 = glm::dot(d, d);
        // Fraction along the segment, held to its ends. With a (0,0), b (10,0) and the hero at
        // (4,6), t is 40/100 = 0.4 and p is (4,0). A node without a successor counts as a single
        // point.
        const float t = len2 > 0.0f ? std::clamp(glm::dot(h - a, d) / len2, 0.0f, 1.0f) : 0.0f;
        const vec2 p = a + d * t;
        const float dist = glm::distance(h, p);
        if (best >= 0.0f && dist >= best) continue;
        best = dist;
        // Across the street only: past a chain's end the hero's side is not a lane.
        vec2 side = h - p;
        if (len2 > 0.0f) side -= d * (glm::dot(side, d) / len2);
        const float sideLength = glm::length(side);
        // Capped at the hero's own sideways distance so the point never passes him: with an offset
        // of 3.4, 6 away gives 3.4 and 2 away gives 2.
        const vec2 at = sideLength > 0.0f && len2 > 0.0f ? p + side / sideLength * std::min(laneOffset, sideLength) : p;
        out = vec3(at.x, a3.y + (b3.y - a3.y) * t, at.y);
    }
    return best >= 0.0f;
}

void PullDestination::update() {
    wait_ -= Time::deltaTime();
    if (wait_ > 0.0f) return;
    // Rearmed before the hero is looked up, so a missing hero also waits a full period.
    wait_ = kPeriod;
    AIContoller* registry = AIContoller::manager.get();
    Transform* hero = registry && registry->isAttached() ? registry->player.tryGet() : nullptr;
    if (!hero) return;
    vec3 at;
    if (placeFor(hero->position(), at)) {
        transform().setPosition(at);
    } else if (!warned_) {
        warned_ = true;
        Log::warning(describe() + ": the scene has no road nodes; the pull destination stays where it is");
    }
}

}  // namespace tobbin
