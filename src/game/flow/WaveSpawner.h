#pragma once
// Fighters that come in waves at a point the hero holds: wave k brings `waves[k]` of them, made
// from `templates` in turn at the spawn points in turn, under this object (so they go with the
// level's content) and already set on the hero. The next wave comes `pause` seconds after the last
// man of the one before falls. Their deaths count toward the level as every fighter's does.

#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace tobbin {

class WaveSpawner : public Component {
public:
    void onEnable() override;
    void update() override;

    std::vector<std::string> templates;
    std::vector<Ref<Transform>> points;
    std::vector<int> waves;
    float firstDelay = 3.0f;  // seconds from the level's start to the first wave
    float pause = 4.0f;
    float health = 0.0f;  // each fighter's health; 0: his template's
    int wave = 0;     // waves sent so far
    int spawned = 0;  // fighters made so far
    // Fighters of the latest wave still standing.
    int alive() const;
    // Fighters still to come in later waves.
    int toCome() const;

private:
    void sendWave();
    std::vector<Ref<GameObject>> current_;
    float wait_ = 0.0f;
    bool checked_ = false;
};

}  // namespace tobbin
