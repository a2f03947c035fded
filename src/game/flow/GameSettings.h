#pragma once
// The player's settings: look speed, the sound and music volumes, the drawing quality and the
// left-handed layout. They are saved in the progress file under keys of their own, read once per
// launch on first use, and every change is saved and applied at once: the look speed to the follow
// cameras, the volumes to the audio mixer, the quality to the renderer. The left-handed layout is
// the HUD's own business (HandedLayout), which follows version().
//
// The file holds integers: the look speed and the volumes are kept in percent. A saved value out of
// range is held to the range, one that is not an integer is replaced by the default; either way the
// log says which key held what, and the game goes on.

#include <cstdint>
#include <string_view>

#include "platform/render/RenderQuality.h"

namespace tobbin::settings {

inline constexpr std::string_view kLookSensitivity = "settings.lookSensitivity";  // percent, 25 to 300
inline constexpr std::string_view kSoundVolume = "settings.soundVolume";          // percent, 0 to 100
inline constexpr std::string_view kMusicVolume = "settings.musicVolume";          // percent, 0 to 100
inline constexpr std::string_view kQuality = "settings.quality";                  // 0 auto, 1 low, 2 high
inline constexpr std::string_view kLeftHanded = "settings.leftHanded";            // 0 or 1

inline constexpr float kMinLook = 0.25f;
inline constexpr float kMaxLook = 3.0f;

struct Values {
    float lookSensitivity = 1.0f;  // a factor on the look's speed
    float soundVolume = 1.0f;      // 0 … 1
    float musicVolume = 0.7f;      // 0 … 1
    QualityLevel quality = QualityLevel::Auto;
    bool leftHanded = false;
};

// The settings of this launch: read from the store (and applied) on the first call after a launch.
const Values& current();
// Counts the changes of this launch, so that what follows a setting can tell it moved.
uint64_t version();

// Each is held to its range, saved, applied and counted (a value equal to the current one is
// neither saved nor counted).
void setLookSensitivity(float factor);
void setSoundVolume(float volume);
void setMusicVolume(float volume);
void setQuality(QualityLevel level);
void setLeftHanded(bool on);

}  // namespace tobbin::settings
