#pragma once
// The city's dice: one generator for every random choice of the population (exits, lane offsets,
// waits, templates, spawn points). Tests seed it to replay a run.

#include <cstdint>

namespace tobbin::dice {

// What the dice start from in a new process: the same city every launch until something seeds them.
inline constexpr uint32_t kLaunchSeed = 20261224u;

void seed(uint32_t value);
// Uniform over the closed range [lo, hi] (lo when hi < lo).
float range(float lo, float hi);
// Uniform over lo … hi, both included (lo when hi < lo).
int between(int lo, int hi);
// A point uniform in the ball of that radius round the origin.
void inBall(float radius, float& x, float& y, float& z);

}  // namespace tobbin::dice
