/*
 * Counts down to each wave and builds its fighters. onEnable() repairs the settings once, and
 * update() then holds the countdown while anyone from the latest wave stands and calls sendWave()
 * when it runs out. The counters wave and spawned carry the progress from one wave to the next.
 */
#include "game/flow/WaveSpawner.h"

#include <cmath>

#include "game/flow/GameManager.h"
#include "platform/core/Registration.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "platform/render/FieldCheck.h"
#include "platform/shooter/EnemyBrain.h"
#include "platform/shooter/Health.h"

namespace tobbin {

TOBBIN_REGISTER(WaveSpawner) {
    t.field("templates", &WaveSpawner::templates);
    t.field("points", &WaveSpawner::points);
    t.field("waves", &WaveSpawner::waves);
    t.field("firstDelay", &WaveSpawner::firstDelay);
    t.field("pause", &WaveSpawner::pause);
    t.field("health", &WaveSpawner::health);
    t.field("wave", &WaveSpawner::wave);
    t.field("spawned", &WaveSpawner::spawned);
}

namespace {
// A wave larger than this is a typing mistake in the data, not a fight.
constexpr int kMaxWave = 50;
}  // namespace

void WaveSpawner::onEnable() {
    // Enabling the object again must not restart the first delay, so the countdown resumes where
    // it stood.
    if (!checked_) {
        checked_ = true;
        if (templates.empty()) reportBadField(*this, "templates", "is empty; no wave comes");
        if (points.empty()) reportBadField(*this, "points", "is empty; the waves come at the spawner");
        for (int& n : waves) {
            if (n < 0 || n > kMaxWave) {
                reportBadField(*this, "waves", "a wave must hold 0 to 50 fighters; 0 is used");
                n = 0;
            }
        }
        // Written as a negated test because any comparison with NaN is false; infinity passes it
        // and needs the second check.
        if (!(pause >= 0.0f) || !std::isfinite(pause)) {
            reportBadField(*this, "pause", "must be zero or more seconds; 4 is used");
            pause = 4.0f;
        }
        if (!(firstDelay >= 0.0f) || !std::isfinite(firstDelay)) firstDelay = 0.0f;
        wait_ = firstDelay;
    }
}

int WaveSpawner::alive() const {
    int n = 0;
    for (const auto& ref : current_) {
        GameObject* o = ref.tryGet();
        const Health* h = o ? Health::of(*o) : nullptr;
        // A fighter who is destroyed or has no Health does not count, so he cannot hold back the
        // next wave.
        if (h && !h->dead) ++n;
    }
    return n;
}

int WaveSpawner::toCome() const {
    // With waves 3, 4, 5 and one sent, this gives 9.
    int n = 0;
    for (size_t k = static_cast<size_t>(std::max(wave, 0)); k < waves.size(); ++k)
        n += waves[k];
    return n;
}

void WaveSpawner::sendWave() {
    int count = waves[static_cast<size_t>(wave)];
    // Advances before the template check, so a spawner without templates still runs through its
    // list and finishes.
    ++wave;
    current_.clear();
    if (templates.empty()) return;
    GameManager* gm = GameManager::instance.get();
    GameObject* hero = gm && gm->isAttached() ? gm->tobbin.tryGet() : nullptr;
    for (int k = 0; k < count; ++k) {
        // The count runs on across waves, so the turns do not restart: with 2 templates and 3
        // points, the fighter made when spawned is 4 gets template 0 and point 1.
        size_t i = static_cast<size_t>(spawned);
        Transform* at = points.empty() ? nullptr : points[i % points.size()].tryGet();
        vec3 pos = at ? at->position() : transform().position();
        // Facing the point the hero holds: the spawner stands on it.
        vec3 to = transform().position() - pos;
        // Yaw 0 looks along +z, hence x before z: a spawner straight along +x gives 90 degrees. At
        // zero distance there is no direction, so 0 is used.
        float yaw = (to.x != 0.0f || to.z != 0.0f) ? std::atan2(to.x, to.z) * kRad2Deg : 0.0f;
        GameObject* fighter =
            Runtime::get().instantiate(templates[i % templates.size()], pos, angleAxis(yaw, vec3(0, 1, 0)));
        // Counted even if the fighter could not be made, so the next one moves on to another turn.
        ++spawned;
        if (!fighter) continue;
        fighter->setParent(&gameObject(), true);
        fighter->setName(str(fighter->name(), "W", wave, "_", k + 1));
        current_.emplace_back(*fighter);
        if (Health* h = Health::of(*fighter); h && health > 0.0f && std::isfinite(health))
            h->health = h->maxHealth = health;
        // They come for the hero: no waiting to be seen.
        if (EnemyBrain* brain = fighter->getComponent<EnemyBrain>(); brain && hero) brain->alertTo(*hero);
    }
}

void WaveSpawner::update() {
    if (wave >= static_cast<int>(waves.size())) return;
    if (GameManager* gm = GameManager::instance.get(); gm && gm->levelDecided) return;
    if (alive() > 0) {
        // Refilled every frame while someone stands, so the full pause starts with the last fall.
        // A wave of 0 never refills it, and the next wave follows in the next update.
        wait_ = pause;
        return;
    }
    wait_ -= Time::deltaTime();
    if (wait_ <= 0.0f) sendWave();
}

}  // namespace tobbin
