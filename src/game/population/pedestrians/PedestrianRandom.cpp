/*
 * Keeps a single Mersenne Twister behind the draw functions, so adding or removing one draw shifts
 * the results that follow it.
 */
#include "game/population/pedestrians/PedestrianRandom.h"

#include <random>

#include "platform/core/World.h"

namespace tobbin::pedestrians {
namespace {

constexpr uint32_t kSeed = 19u;

// Built on the first call, so a draw made during static initialisation still finds a seeded
// engine.
std::mt19937& engine() {
    static std::mt19937 e{kSeed};
    return e;
}

[[maybe_unused]] const bool kEnrolled =
    World::enroll("pedestrian random", World::Scope::World, -1, [] { engine().seed(kSeed); });

}  // namespace

void seedRandom(uint32_t seed) {
    engine().seed(seed);
}

float randomRange(float lo, float hi) {
    // The negated test also catches NaN bounds, which the distribution must not be given.
    if (!(hi > lo)) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(engine());
}

int randomIndex(int count) {
    if (count <= 1) return 0;
    return std::uniform_int_distribution<int>(0, count - 1)(engine());
}

}  // namespace tobbin::pedestrians
