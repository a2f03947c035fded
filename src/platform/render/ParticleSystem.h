#pragma once
// Sparks, smoke, exhaust flames and blood: particles emitted from a cone at a rate per second,
// each living a while, moving, falling with gravity and fading out. Simulated on the CPU every
// frame (headless too, so a run is repeatable) and drawn as camera-facing soft quads.

#include <cstdint>
#include <vector>

#include "platform/render/Renderer.h"

namespace tobbin {

class ParticleSystem : public Renderer {
public:
    ParticleSystem();

    void play();
    void stop();  // stops emitting; living particles finish their lives
    void clear();
    void emit(int count);
    bool isPlaying() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    void awake() override;
    void update() override;
    Bounds worldBounds() const override;
    const Mesh* meshForCamera(const Camera& camera, bool& worldSpace) override;

    // What a system can sensibly hold and emit: data and the console are held to these, so a
    // rate of a million cannot spend seconds a frame on particles no one can see apart.
    static constexpr float kMaxEmissionRate = 2000.0f;
    static constexpr int kMaxParticles = 5000;

    float emissionRate = 10.0f;  // particles per second, up to kMaxEmissionRate
    vec4 startColor{1.0f};
    vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};  // the colour at the end of a life (fades out)
    float startSize = 0.5f;
    float endSize = 1.0f;  // factor on the size at the end of a life
    float startSpeed = 3.0f;
    float startLifetime = 1.5f;
    float gravityModifier = 0.0f;
    float coneAngle = 25.0f;  // degrees around the object's forward
    float radius = 0.1f;      // emitted from a disc of this radius
    int maxParticles = 500;   // up to kMaxParticles
    bool playOnAwake = true;
    bool looping = true;
    float duration = 5.0f;  // a system that does not loop stops emitting after this long

private:
    struct Particle {
        vec3 position, velocity;
        float age, lifetime, size;
    };
    int capacity() const;
    float random01();
    void spawn();

    std::vector<Particle> particles_;
    bool playing_ = false;
    float emitDebt_ = 0.0f;
    float playTime_ = 0.0f;
    uint32_t seed_ = 1;
    Mesh quads_{"particles"};
};

}  // namespace tobbin
