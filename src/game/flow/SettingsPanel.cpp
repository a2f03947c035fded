/*
 * Keeps the widgets and the stored settings in step. A widget calls one of the Set methods, which
 * hands the value to GameSettings and then calls show. show reads settings::current again and
 * repaints the whole panel from it, so the player sees what was stored rather than what was asked
 * for. It writes to sliders and toggle without notifying them; otherwise a repaint would call the
 * Set methods again.
 */
#include "game/flow/SettingsPanel.h"

#include <algorithm>
#include <cmath>

#include "game/flow/FlowChecks.h"
#include "game/flow/GameSettings.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(SettingsPanel) {
    t.field("lookSlider", &SettingsPanel::lookSlider);
    t.field("soundSlider", &SettingsPanel::soundSlider);
    t.field("musicSlider", &SettingsPanel::musicSlider);
    t.field("lookValue", &SettingsPanel::lookValue);
    t.field("soundValue", &SettingsPanel::soundValue);
    t.field("musicValue", &SettingsPanel::musicValue);
    t.field("qualityButtons", &SettingsPanel::qualityButtons);
    t.field("chosenColor", &SettingsPanel::chosenColor);
    t.field("otherColor", &SettingsPanel::otherColor);
    t.field("leftHandedToggle", &SettingsPanel::leftHandedToggle);
    t.field("hideWhileOpen", &SettingsPanel::hideWhileOpen);
    t.field("clickSound", &SettingsPanel::clickSound);
    t.field("myAudio", &SettingsPanel::myAudio);
    t.op("Open", &SettingsPanel::Open);
    t.op("Close", &SettingsPanel::Close);
    t.op("SetLookSensitivity", &SettingsPanel::SetLookSensitivity);
    t.op("SetSoundVolume", &SettingsPanel::SetSoundVolume);
    t.op("SetMusicVolume", &SettingsPanel::SetMusicVolume);
    t.op("SetQuality", &SettingsPanel::SetQuality);
    t.op("SetLeftHanded", &SettingsPanel::SetLeftHanded);
    t.op("Clicked", &SettingsPanel::Clicked);
}

namespace {
// Rounds to the nearest percent: 0.456 reads "46%", where a plain cast would give 45.
std::string percentText(float v) {
    return str(static_cast<int>(std::lround(v * 100.0f)), "%");
}
std::string factorText(float v) {
    // One decimal, as the slider moves in steps of a twentieth: "1.0x", "2.5x".
    int tenths = static_cast<int>(std::lround(v * 10.0f));
    // lround takes halves away from zero, so 1.25 becomes 13 tenths and reads "1.3x". Splitting by
    // division and remainder needs a factor that is not negative, or both parts would carry a
    // minus sign.
    return str(tenths / 10, ".", tenths % 10, "x");
}
void setText(const Ref<Text>& ref, const std::string& s) {
    if (Text* t = ref.tryGet()) t->text = s;
}
}  // namespace

void SettingsPanel::onEnable() {
    show();
}

void SettingsPanel::show() {
    const settings::Values& v = settings::current();
    if (Slider* s = lookSlider.tryGet()) s->setValueWithoutNotify(v.lookSensitivity);
    if (Slider* s = soundSlider.tryGet()) s->setValueWithoutNotify(v.soundVolume);
    if (Slider* s = musicSlider.tryGet()) s->setValueWithoutNotify(v.musicVolume);
    if (Toggle* t = leftHandedToggle.tryGet()) t->setIsOnWithoutNotify(v.leftHanded);
    setText(lookValue, factorText(v.lookSensitivity));
    setText(soundValue, percentText(v.soundVolume));
    setText(musicValue, percentText(v.musicVolume));
    // The position in the list is compared with the number of the quality level, so the order of
    // the buttons has to follow the enum.
    for (size_t i = 0; i < qualityButtons.size(); ++i) {
        if (Image* img = qualityButtons[i].tryGet())
            img->color = static_cast<int>(i) == static_cast<int>(v.quality) ? chosenColor : otherColor;
    }
}

void SettingsPanel::Open() {
    gameObject().setActive(true);
    Clicked();
    if (GameObject* o = hideWhileOpen.tryGet()) o->setActive(false);
    // Refreshes the widgets without relying on onEnable, which need not run when the panel was
    // already active.
    show();
}

void SettingsPanel::Close() {
    Clicked();
    if (GameObject* o = hideWhileOpen.tryGet()) o->setActive(true);
    // The panel goes off last, after the click has started and the object it hid is back.
    gameObject().setActive(false);
}

// The slider setters make no sound themselves, as one drag can call them many times; the click
// comes from Clicked when the slider is let go.
void SettingsPanel::SetLookSensitivity(float factor) {
    settings::setLookSensitivity(factor);
    show();
}

void SettingsPanel::SetSoundVolume(float volume) {
    settings::setSoundVolume(volume);
    show();
}

void SettingsPanel::SetMusicVolume(float volume) {
    settings::setMusicVolume(volume);
    show();
}

void SettingsPanel::SetQuality(int level) {
    Clicked();
    // The clamp keeps the cast within the three levels: a button bound to 5 chooses 2, and one
    // bound to -1 chooses 0.
    settings::setQuality(static_cast<QualityLevel>(std::clamp(level, 0, 2)));
    show();
}

void SettingsPanel::SetLeftHanded(bool on) {
    Clicked();
    settings::setLeftHanded(on);
    show();
}

void SettingsPanel::Clicked() {
    AudioSource* a = flow::need(*this, myAudio, "myAudio");
    // Without a source only the sound is lost; the calling method still carries out its change.
    if (!a) return;
    // The pause screen mutes the level's sources; the settings are still heard clicking.
    a->mute = false;
    a->playOneShot(clickSound);
}

}  // namespace tobbin
