/*
 * Keeps the settings in one static State that loaded() fills from the store and applies on first
 * use. A setter goes through loaded() first, so a change never lands on values that have not been
 * read; it then updates the field and hands over to change(), which saves that one key, applies
 * the settings and raises the version. The reset enrolled with World puts the State back to
 * unloaded, and the version back to 0.
 */
#include "game/flow/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/Graphics.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/store/Store.h"

namespace tobbin::settings {
namespace {

struct State {
    bool loaded = false;
    Values values;
    uint64_t version = 0;
};

// Built on the first call, so it is ready even if it is needed while other statics are still being
// set up.
State& state() {
    static State s;
    return s;
}

// A new launch reads the file again.
[[maybe_unused]] const bool kEnrolled =
    World::enroll("player settings", World::Scope::World, -1, [] { state() = State{}; });

// A saved integer held to [lo, hi]; `fallback` when it is missing or not an integer.
int readKey(std::string_view key, int lo, int hi, int fallback) {
    Store& store = Store::shared();
    std::optional<int> v = store.findInt(key);
    if (!v) {
        // A missing key is normal and passes silently; only a key that holds something else than
        // an integer is worth a warning.
        if (store.hasKey(key))
            Log::warning(str("settings: '", key, "' does not hold a whole number; ", fallback, " is used"));
        return fallback;
    }
    // A look speed saved as 400 is used as 300, a factor of 3.0. The corrected number is not
    // written back to the store here.
    if (*v < lo || *v > hi) {
        int held = std::clamp(*v, lo, hi);
        Log::warning(
            str("settings: '", key, "' holds ", *v, ", outside ", lo, " to ", hi, "; ", held, " is used"));
        return held;
    }
    return *v;
}

// Rounds instead of cutting off, so that a float just under a whole percent, as 0.7f is, gives 70
// and not 69.
int percent(float v) {
    return static_cast<int>(std::lround(v * 100.0f));
}

void applyGlobal(const Values& v) {
    FollowCamera::setLookScale(v.lookSensitivity);
    Audio::setGroupVolume(AudioGroup::Sound, v.soundVolume);
    Audio::setGroupVolume(AudioGroup::Music, v.musicVolume);
    Graphics::setQualityLevel(v.quality);
}

Values& loaded() {
    State& s = state();
    if (!s.loaded) {
        s.loaded = true;
        // A fresh Values supplies the defaults, so they are written down only in the struct.
        Values d;
        Values& v = s.values;
        v.lookSensitivity =
            readKey(kLookSensitivity, percent(kMinLook), percent(kMaxLook), percent(d.lookSensitivity)) /
            100.0f;
        v.soundVolume = readKey(kSoundVolume, 0, 100, percent(d.soundVolume)) / 100.0f;
        v.musicVolume = readKey(kMusicVolume, 0, 100, percent(d.musicVolume)) / 100.0f;
        v.quality = static_cast<QualityLevel>(readKey(kQuality, 0, 2, static_cast<int>(d.quality)));
        v.leftHanded = readKey(kLeftHanded, 0, 1, d.leftHanded ? 1 : 0) == 1;
        applyGlobal(v);
    }
    return s.values;
}

// Saves one value that moved and applies the lot.
void change(std::string_view key, int stored, bool moved) {
    // The caller must have stored the new value in the State already, because that is where
    // applyGlobal() reads it.
    if (!moved) return;
    Store::shared().setInt(key, stored);
    applyGlobal(state().values);
    ++state().version;
}

// NaN from a broken caller counts as the lowest value.
float held(float v, float lo, float hi) {
    return v >= lo ? std::min(v, hi) : lo;
}

// A share kept in whole percent, as the file holds it, so a value read back equals the one set.
void setPercent(float& field, std::string_view key, float value, float lo, float hi) {
    // 0.333 becomes 33 percent and is kept as 0.33; setting 0.334 next gives 33 again, so nothing
    // is saved or counted.
    const float f = percent(held(value, lo, hi)) / 100.0f;
    const bool moved = f != field;
    field = f;
    change(key, percent(f), moved);
}
}  // namespace

const Values& current() {
    return loaded();
}

// Does not load the settings, and loading them does not raise the number.
uint64_t version() {
    return state().version;
}

void setLookSensitivity(float factor) {
    setPercent(loaded().lookSensitivity, kLookSensitivity, factor, kMinLook, kMaxLook);
}

void setSoundVolume(float volume) {
    setPercent(loaded().soundVolume, kSoundVolume, volume, 0.0f, 1.0f);
}

void setMusicVolume(float volume) {
    setPercent(loaded().musicVolume, kMusicVolume, volume, 0.0f, 1.0f);
}

void setQuality(QualityLevel level) {
    Values& v = loaded();
    // Holds a level cast from an out-of-range number to 0 to 2, the range readKey() accepts at the
    // next launch.
    int n = std::clamp(static_cast<int>(level), 0, 2);
    bool moved = n != static_cast<int>(v.quality);
    v.quality = static_cast<QualityLevel>(n);
    change(kQuality, n, moved);
}

void setLeftHanded(bool on) {
    Values& v = loaded();
    bool moved = on != v.leftHanded;
    v.leftHanded = on;
    change(kLeftHanded, on ? 1 : 0, moved);
}

}  // namespace tobbin::settings
