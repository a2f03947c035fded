/*
 * Simulates particles on the CPU and turns the living ones into a single mesh of camera-facing
 * quads. Each update ages and moves the particles, drops the expired ones, then turns the emission
 * rate into whole spawns through a fractional debt carried between frames. Positions and
 * velocities are kept in world space, so living particles do not follow an emitter that moves. The
 * quad mesh is a member that meshForCamera refills, so what it returns holds one camera's view
 * only until the next call.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registration.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/FieldCheck.h"

namespace tobbin {

TOBBIN_REGISTER(ParticleSystem) {
    t.base<Renderer>();
    t.field("emissionRate", &ParticleSystem::emissionRate, 0.0f, ParticleSystem::kMaxEmissionRate);
    t.field("startColor", &ParticleSystem::startColor);
    t.field("endColor", &ParticleSystem::endColor);
    t.field("startSize", &ParticleSystem::startSize);
    t.field("endSize", &ParticleSystem::endSize);
    t.field("startSpeed", &ParticleSystem::startSpeed);
    t.field("startLifetime", &ParticleSystem::startLifetime);
    t.field("gravityModifier", &ParticleSystem::gravityModifier);
    t.field("coneAngle", &ParticleSystem::coneAngle);
    t.field("radius", &ParticleSystem::radius);
    t.field("maxParticles", &ParticleSystem::maxParticles, 0, ParticleSystem::kMaxParticles);
    t.field("playOnAwake", &ParticleSystem::playOnAwake);
    t.field("looping", &ParticleSystem::looping);
    t.field("duration", &ParticleSystem::duration);
    t.op("play", &ParticleSystem::play);
    t.op("stop", &ParticleSystem::stop);
    t.op("clear", &ParticleSystem::clear);
    t.op("emit", &ParticleSystem::emit);
    t.property<bool>(
        "isPlaying", [](ParticleSystem& p) { return p.isPlaying(); },
        [](ParticleSystem& p, bool on) { on ? p.play() : p.stop(); });
    t.property<int>(
        "particleCount", [](ParticleSystem& p) { return p.particleCount(); },
        [](ParticleSystem&, int) { throw std::invalid_argument("particleCount is counted, not set"); });
}

namespace {
// Stepped once per constructed system, so a system's random sequence depends on how many were
// built before it; a repeatable run needs the same order of construction.
uint32_t nextSeed = 0x9e3779b9u;
}

ParticleSystem::ParticleSystem() {
    auto m = std::make_shared<Material>();
    m->name = "particle";
    m->lit = false;
    m->vertexColors = true;
    m->blend = BlendMode::Transparent;
    m->mainTexture = TextureRef(Texture::find("SoftCircle"));
    materialSlot.shared = m;
    castShadows = false;
    receiveShadows = false;
    // The low bit is forced on because the shifts and xors in random01 would turn a zero seed into
    // zero for ever.
    seed_ = (nextSeed = nextSeed * 1664525u + 1013904223u) | 1u;
}

void ParticleSystem::awake() {
    auto atLeast = [this](float& v, float least, const char* field) {
        if (v < least) {
            reportBadField(*this, field, str(v, " is below ", least, "; ", least, " is used"));
            v = least;
        }
    };
    atLeast(startSize, 0.0f, "startSize");
    atLeast(startLifetime, 0.0f, "startLifetime");
    if (playOnAwake) play();
}

void ParticleSystem::play() {
    // The clock restarts only from a stopped state: calling play on a running system that does not
    // loop does not lengthen its run.
    if (!playing_) playTime_ = 0.0f;
    playing_ = true;
}
void ParticleSystem::stop() {
    playing_ = false;
}
void ParticleSystem::clear() {
    particles_.clear();
}

void ParticleSystem::emit(int count) {
    // Never more than there is room for: emit(2147483647) is as quick as filling the system.
    int room = std::max(0, capacity() - particleCount());
    for (int i = 0, n = std::clamp(count, 0, room); i < n; ++i)
        spawn();
}

int ParticleSystem::capacity() const {
    return std::clamp(maxParticles, 0, kMaxParticles);
}

float ParticleSystem::random01() {
    // The low 24 bits fit a float exactly, so the result can be 0 but never reaches 1.
    seed_ ^= seed_ << 13, seed_ ^= seed_ >> 17, seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ & 0xffffff) / static_cast<float>(0x1000000);
}

void ParticleSystem::spawn() {
    if (particleCount() >= capacity()) return;
    const Transform& t = transform();
    float a = random01() * 2.0f * kPi;
    // The clamp keeps the tangent finite, and the square root spreads directions evenly over the
    // cone's cross-section instead of crowding the axis. With coneAngle 25 the tangent is about
    // 0.466, so a draw of 0.25 gives a spread of 0.233, about 13 degrees off forward.
    float spread = std::tan(std::clamp(coneAngle, 0.0f, 89.0f) * kDeg2Rad) * std::sqrt(random01());
    vec3 local = glm::normalize(vec3(std::cos(a) * spread, std::sin(a) * spread, 1.0f));
    // The offset shares the angle of the direction, so particles leave the disc outward from its
    // centre and their paths do not cross the axis.
    float r = radius * std::sqrt(random01());
    vec3 offset(std::cos(a) * r, std::sin(a) * r, 0.0f);
    Particle p;
    p.position = t.transformPoint(offset);
    p.velocity = t.transformDirection(local) * startSpeed;
    p.age = 0.0f;
    // A startLifetime of 1.5 gives lives from 1.2 to 1.8 seconds. The floor keeps the lifetime
    // above zero, as meshForCamera divides by it.
    p.lifetime = std::max(0.01f, startLifetime * (0.8f + 0.4f * random01()));
    p.size = startSize * (0.85f + 0.3f * random01());
    particles_.push_back(p);
}

void ParticleSystem::update() {
    float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    vec3 gravity(0.0f, -9.81f * gravityModifier, 0.0f);
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity changes first and the position then uses the new value; swapping the two steps
        // would alter every falling path.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before emission, which frees their room for this frame's spawns, and
    // before the playing check, so a stopped system still empties.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing_) return;
    playTime_ += dt;
    if (!looping && playTime_ > duration) {
        playing_ = false;
        return;
    }
    // Code may set the rate past what data and the console can; the debt never outgrows the room,
    // so a burst of absurd rate neither overflows the count nor carries over to later frames.
    emitDebt_ += std::clamp(emissionRate, 0.0f, kMaxEmissionRate) * dt;
    // At rate 10 and a step of 0.016 the debt grows by 0.16 a frame: six frames reach 0.96, the
    // seventh reaches 1.12, spawns one particle and keeps 0.12. A NaN fails the comparison and
    // becomes 0, so the cast below gets a small, finite number.
    emitDebt_ = emitDebt_ >= 0.0f ? std::min(emitDebt_, static_cast<float>(capacity()) + 1.0f) : 0.0f;
    int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    emit(n);
}

Bounds ParticleSystem::worldBounds() const {
    Bounds b = Bounds::none();
    float grow = 0.0f;
    for (auto& p : particles_) {
        b.encapsulate(p.position);
        // The size runs from p.size to p.size * endSize, so the larger end counts. A quad's corner
        // lies about 0.71 of its side from the centre, so growing by a full side encloses it at
        // any camera angle.
        grow = std::max(grow, p.size * std::max(1.0f, endSize));
    }
    if (b.empty()) {
        // An idle emitter still counts as where it stands, so "seen" stays meaningful.
        vec3 at = transform().position();
        return Bounds{at - vec3(0.1f), at + vec3(0.1f)};
    }
    b.min -= vec3(grow), b.max += vec3(grow);
    return b;
}

const Mesh* ParticleSystem::meshForCamera(const Camera& camera, bool& worldSpace) {
    // The corners below are already placed in the world, so the object's transform must not be
    // applied again.
    worldSpace = true;
    if (particles_.empty()) return nullptr;
    const Transform& cam = camera.transform();
    vec3 right = cam.right(), up = cam.up();
    vec3 eye = cam.position();
    // Far particles first, so the blending reads right.
    std::vector<const Particle*> order;
    // Sorting pointers leaves particles_ in its own order; they stay good because nothing here
    // adds or removes particles.
    order.reserve(particles_.size());
    for (auto& p : particles_)
        order.push_back(&p);
    std::sort(order.begin(), order.end(), [&](const Particle* a, const Particle* b) {
        return sqrMagnitude(a->position - eye) > sqrMagnitude(b->position - eye);
    });
    std::vector<vec3> v;
    std::vector<vec4> c;
    std::vector<vec2> uv;
    std::vector<uint32_t> t;
    v.reserve(order.size() * 4);
    for (const Particle* p : order) {
        float f = std::clamp(p->age / p->lifetime, 0.0f, 1.0f);
        float s = p->size * glm::mix(1.0f, endSize, f) * 0.5f;
        vec4 col = glm::mix(startColor, endColor, f);
        uint32_t base = static_cast<uint32_t>(v.size());
        // Corners run bottom left, top left, top right, bottom right as the camera sees them, so
        // the triangles 0-1-2 and 0-2-3 both wind clockwise and face it.
        v.push_back(p->position + (-right - up) * s);
        v.push_back(p->position + (-right + up) * s);
        v.push_back(p->position + (right + up) * s);
        v.push_back(p->position + (right - up) * s);
        for (int k = 0; k < 4; ++k)
            c.push_back(col);
        uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    quads_.setVertices(std::move(v));
    quads_.setColors(std::move(c));
    quads_.setUv(std::move(uv));
    quads_.setTriangles(std::move(t));
    return &quads_;
}

}  // namespace tobbin
