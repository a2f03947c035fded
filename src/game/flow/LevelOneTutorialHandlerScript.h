#pragma once
// The first-level tutorial: the first time its object comes on, the interface is stripped down and
// the controls are explained one at a time. Each control's press also calls one step operation
// here, which hides that step's panel and highlight and brings up the next explanation after a
// short pause. "TutFirst" is stored as soon as the tutorial starts, so it runs once per install.
//
// Entries of the lists: infoPanels and tutEvents 0 to 6 (one panel and one highlight per step),
// controlButtons 0, 4 and 7 are switched by the steps.
//
// The steps never pile up: each control's step is done once (a second tap on the same control
// changes nothing, and schedules no second follow-up), and a step already done never comes back
// over the later ones with its panel and highlight.

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace tobbin {

class AudioSource;

class LevelOneTutorialHandlerScript : public Component {
public:
    static inline tobbin::Instance<LevelOneTutorialHandlerScript> Instance;

    void awake() override;
    void onEnable() override;

    // The step operations, one per control.
    void joyStickTocuh();
    void weapongSwitcher();
    void gunSelection();
    void pull();
    void swing();

    // Shows panel and highlight `tutorialID` while the tutorial's object is active.
    void TriggerTutorial(int tutorialID);
    // Shows step `tutorialID` after `time` seconds of game time, unless the tutorial's object is
    // off when this is called or is switched off before then.
    void TriggerTutorialWithDelay(int tutorialID, float time);
    void OnTutorialComplete();

    std::vector<Ref<GameObject>> objToDisableAtStart;
    std::vector<Ref<GameObject>> infoPanels;
    std::vector<Ref<GameObject>> tutEvents;
    std::vector<Ref<GameObject>> controlButtons;
    Ref<GameObject> tutOff;
    Ref<GameObject> player;

private:
    // Between step 0 and the completion. The controls call the step operations on every use, so
    // outside it they must do nothing: a later pull or swing would hide its own button for good.
    bool running_ = false;
    // The steps whose control was used; false when it was already done.
    bool finishStep(int step);
    // Hides a list entry when there is one, without a report: for tidying up, not for a step.
    static void hideQuietly(std::vector<Ref<GameObject>>& list, int index);
    std::set<int> done_;
    Sequence delayedStep(int tutorialID, float time);
    void showAll(std::vector<Ref<GameObject>>& list, std::string_view field, bool on);
    void showEntry(std::vector<Ref<GameObject>>& list, std::string_view field, int index, bool on);
    void switchAudio(bool on);
    void disarmPlayer();

    Ref<AudioSource> audio_;
};

}  // namespace tobbin
