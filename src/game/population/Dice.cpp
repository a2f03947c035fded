#include "game/population/Dice.h"

#include <cmath>
#include <random>

namespace tobbin::dice {
namespace {
std::mt19937& generator() {
    static std::mt19937 g{kLaunchSeed};
    return g;
}
}  // namespace

void seed(uint32_t value) { generator().seed(value); }

float range(float lo, float hi) {
    if (!(hi > lo)) return lo;
    // The closed range: the top value can come up too.
    const float u = static_cast<float>(generator()() ) / static_cast<float>(std::mt19937::max());
    return lo + (hi - lo) * u;
}

int between(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(generator());
}

void inBall(float radius, float& x, float& y, float& z) {
    // Rejection from the cube: uniform in the ball, and it ends (each draw lands inside with
    // probability π/6; a run of 64 misses is beyond any real chance, the centre then).
    for (int i = 0; i < 64; ++i) {
        x = range(-1.0f, 1.0f), y = range(-1.0f, 1.0f), z = range(-1.0f, 1.0f);
        if (x * x + y * y + z * z <= 1.0f) {
            x *= radius, y *= radius, z *= radius;
            return;
        }
    }
    x = y = z = 0.0f;
}

}  // namespace tobbin::dice
