#pragma once
// Game time. Scaled time drives motion, delayed calls and sequence waits; a time scale of 0
// (the pause screen) freezes all of them and stops the fixed physics steps.

#include <cstdint>

namespace tobbin {

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    double levelLoadTime = 0;
    double accumulator = 0;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

class Time {
public:
    // A long hitch is cut to this before it reaches the fixed-step accumulator, so it costs a
    // few catch-up steps and not a spiral of them.
    static constexpr float kMaximumDeltaTime = 0.1f;

    // Inside fixedUpdate this is the fixed step, as motion code expects.
    static float deltaTime() { return s_.inFixedStep ? s_.fixedDeltaTime : s_.deltaTime; }
    static float unscaledDeltaTime() { return s_.unscaledDeltaTime; }
    static float fixedDeltaTime() { return s_.fixedDeltaTime; }
    static float timeScale() { return s_.timeScale; }
    static void setTimeScale(float scale);
    static double time() { return s_.time; }
    static double unscaledTime() { return s_.unscaledTime; }
    static double fixedTime() { return s_.fixedTime; }
    static double timeSinceLevelLoad() { return s_.time - s_.levelLoadTime; }
    static uint64_t frameCount() { return s_.frameCount; }
    static bool inFixedStep() { return s_.inFixedStep; }

private:
    friend class Runtime;
    static inline TimeState s_;
};

}  // namespace tobbin
