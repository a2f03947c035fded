#pragma once
// Questions the game asks the physics world (ray casts, sphere overlaps and casts), the layer
// collision matrix and gravity. Queries see the world as the last physics step left it, plus
// colliders switched on or off since; syncTransforms() brings in objects moved since the step.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/math/Math.h"

namespace tobbin {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    vec3 point{0.0f};
    vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;

    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

// Whether a query reports trigger colliders.
enum class QueryTriggers { Collide, Ignore };

class Physics {
public:
    static constexpr int kAllLayers = -1;
    // The layer that ray casts with the default mask pass through.
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
    static constexpr float kInfinity = 1e30f;

    // The nearest hit along the ray within maxDistance on the layers of layerMask. A negative
    // maxDistance hits nothing. A ray that starts inside a collider does not hit that collider.
    static bool raycast(const vec3& origin, const vec3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Collide);
    static bool raycast(const vec3& origin, const vec3& direction, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Collide);

    // Colliders that touch the sphere. The buffer form fills at most buffer.size() entries and
    // returns how many it filled; the other returns all of them.
    static int overlapSphere(const vec3& center, float radius, std::span<Collider*> buffer,
                             int layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
    static std::vector<Collider*> overlapSphere(const vec3& center, float radius, int layerMask = kAllLayers,
                                                QueryTriggers triggers = QueryTriggers::Collide);

    // Sweeps a sphere along the direction; the first collider it would touch. Colliders the
    // sphere already touches where it starts are not reported.
    static bool sphereCast(const vec3& origin, float radius, const vec3& direction, RaycastHit& hit,
                           float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                           QueryTriggers triggers = QueryTriggers::Collide);

    // The layer collision matrix: whether colliders on the two layers touch. All pairs touch
    // until told otherwise.
    static void ignoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool getIgnoreLayerCollision(int layer1, int layer2);
    // The layers that collide with `layer`, as a mask.
    static int collisionMask(int layer);

    static vec3 gravity();
    static void setGravity(const vec3& gravity);

    // Brings objects moved through their transforms into the physics world now instead of at the
    // next step.
    static void syncTransforms();
};

}  // namespace tobbin
