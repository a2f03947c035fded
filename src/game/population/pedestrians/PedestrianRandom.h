#pragma once
// The one random sequence that pedestrians draw from (waypoints, reactions, speech, footsteps,
// looks and places of the factory). It starts from the same seed at every world reset, so a
// headless run is repeatable; tests seed it to pick a case.

#include <cstdint>

namespace tobbin::pedestrians {

void seedRandom(uint32_t seed);
// Uniform in [lo, hi].
float randomRange(float lo, float hi);
// Uniform in 0 … count − 1; count must be positive.
int randomIndex(int count);

}  // namespace tobbin::pedestrians
