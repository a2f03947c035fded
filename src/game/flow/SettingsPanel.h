#pragma once
// The settings screen, reached from the main menu and from the pause screen: three sliders (look
// speed, sound and music volume), the quality choice (AUTO, LOW, HIGH) and the left-handed switch.
// It shows the saved settings whenever it opens, and every change is saved and applied at once
// (GameSettings); each value's label follows its slider, and letting go of a slider clicks, at the
// sound volume just chosen.

#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace tobbin {

class SettingsPanel : public Component {
public:
    void onEnable() override;

    // The panel's buttons: open hides `hideWhileOpen` (the menu's buttons, the pause panel), close
    // brings it back.
    void Open();
    void Close();
    // Bound to the widgets; each takes the widget's value.
    void SetLookSensitivity(float factor);
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);
    void SetQuality(int level);
    void SetLeftHanded(bool on);
    // A slider let go, a choice made: the click.
    void Clicked();

    Ref<Slider> lookSlider;
    Ref<Slider> soundSlider;
    Ref<Slider> musicSlider;
    Ref<Text> lookValue;
    Ref<Text> soundValue;
    Ref<Text> musicValue;
    // AUTO, LOW and HIGH in that order: the chosen one takes `chosenColor`, the others `otherColor`.
    std::vector<Ref<Image>> qualityButtons;
    vec4 chosenColor{0.98f, 0.58f, 0.16f, 1.0f};
    vec4 otherColor{0.24f, 0.28f, 0.36f, 1.0f};
    Ref<Toggle> leftHandedToggle;
    Ref<GameObject> hideWhileOpen;
    AudioClipRef clickSound;
    // A source that stays on while the panel opens and closes.
    Ref<AudioSource> myAudio;

private:
    void show();
};

}  // namespace tobbin
