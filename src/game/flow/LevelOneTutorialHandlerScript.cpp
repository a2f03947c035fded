#include "game/flow/LevelOneTutorialHandlerScript.h"

#include <string>
#include <system_error>

#include "game/flow/FlowChecks.h"
#include "game/flow/GameManager.h"
#include "game/flow/SavedProgress.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/shooter/PlayerControls.h"
#include "platform/store/Store.h"

namespace tobbin {

TOBBIN_REGISTER(LevelOneTutorialHandlerScript) {
    t.field("objToDisableAtStart", &LevelOneTutorialHandlerScript::objToDisableAtStart);
    t.field("infoPanels", &LevelOneTutorialHandlerScript::infoPanels);
    t.field("tutEvents", &LevelOneTutorialHandlerScript::tutEvents);
    t.field("controlButtons", &LevelOneTutorialHandlerScript::controlButtons);
    t.field("tutOff", &LevelOneTutorialHandlerScript::tutOff);
    t.field("player", &LevelOneTutorialHandlerScript::player);
    t.op("joyStickTocuh", &LevelOneTutorialHandlerScript::joyStickTocuh);
    t.op("weapongSwitcher", &LevelOneTutorialHandlerScript::weapongSwitcher);
    t.op("gunSelection", &LevelOneTutorialHandlerScript::gunSelection);
    t.op("pull", &LevelOneTutorialHandlerScript::pull);
    t.op("swing", &LevelOneTutorialHandlerScript::swing);
    t.op("TriggerTutorial", &LevelOneTutorialHandlerScript::TriggerTutorial);
    t.op("TriggerTutorialWithDelay", &LevelOneTutorialHandlerScript::TriggerTutorialWithDelay);
    t.op("OnTutorialComplete", &LevelOneTutorialHandlerScript::OnTutorialComplete);
    t.instance(&LevelOneTutorialHandlerScript::Instance);
}

namespace {

// The highlight over the joystick's second half; it comes and goes with step 0.
constexpr int kJoystickHighlight = 6;

}  // namespace

void LevelOneTutorialHandlerScript::awake() {
    Instance.set(this);
    audio_ = getComponent<AudioSource>();
    if (!audio_)
        reportBadField(*this, "AudioSource",
                       "the tutorial's object has no AudioSource; its sound is left alone");
}

void LevelOneTutorialHandlerScript::onEnable() {
    if (progress::isFlagSet(progress::kTutFirst)) {
        // Seen on an earlier visit: straight to the full interface.
        showAll(objToDisableAtStart, "objToDisableAtStart", true);
        showAll(controlButtons, "controlButtons", true);
        // Its panels stay away too: the controls still tell the tutorial when they are used.
        flow::show(*this, tutOff, "tutOff", false);
        switchAudio(true);
        running_ = false;
        return;
    }
    running_ = true;
    done_.clear();
    showAll(objToDisableAtStart, "objToDisableAtStart", false);
    switchAudio(false);
    showEntry(infoPanels, "infoPanels", 0, true);
    showEntry(tutEvents, "tutEvents", 0, true);
    showEntry(tutEvents, "tutEvents", kJoystickHighlight, true);
    showEntry(controlButtons, "controlButtons", 0, true);
    // Stored at the start, not the end: a player who leaves halfway is not taken through it again.
    Store::shared().setInt(progress::kTutFirst, 1);
}

void LevelOneTutorialHandlerScript::joyStickTocuh() {
    if (!running_ || !finishStep(0)) return;
    showEntry(tutEvents, "tutEvents", 0, false);
    showEntry(tutEvents, "tutEvents", kJoystickHighlight, false);
    showEntry(infoPanels, "infoPanels", 0, false);
    TriggerTutorialWithDelay(1, 5.0f);
}

void LevelOneTutorialHandlerScript::weapongSwitcher() {
    if (!running_ || !finishStep(1)) return;
    showEntry(tutEvents, "tutEvents", 1, false);
    showEntry(infoPanels, "infoPanels", 1, false);
    showEntry(controlButtons, "controlButtons", 0, false);
    TriggerTutorialWithDelay(2, 1.0f);
}

void LevelOneTutorialHandlerScript::gunSelection() {
    if (!running_ || !finishStep(2)) return;
    showEntry(tutEvents, "tutEvents", 2, false);
    showEntry(infoPanels, "infoPanels", 2, false);
    TriggerTutorialWithDelay(3, 1.0f);
}

void LevelOneTutorialHandlerScript::pull() {
    if (!running_ || !finishStep(3)) return;
    showEntry(tutEvents, "tutEvents", 3, false);
    showEntry(infoPanels, "infoPanels", 3, false);
    showEntry(controlButtons, "controlButtons", 4, false);
    TriggerTutorialWithDelay(4, 2.0f);
}

// Step 5 is brought up by the scene; the swing leads straight to step 6.
void LevelOneTutorialHandlerScript::swing() {
    if (!running_ || !finishStep(4)) return;
    showEntry(tutEvents, "tutEvents", 4, false);
    showEntry(infoPanels, "infoPanels", 4, false);
    showEntry(controlButtons, "controlButtons", 7, false);
    TriggerTutorialWithDelay(6, 3.0f);
}

void LevelOneTutorialHandlerScript::TriggerTutorial(int tutorialID) {
    if (!gameObject().activeInHierarchy()) return;
    // A step whose control was used meanwhile is behind the player: it does not come back.
    if (done_.count(tutorialID)) return;
    showEntry(infoPanels, "infoPanels", tutorialID, true);
    showEntry(tutEvents, "tutEvents", tutorialID, true);
}

bool LevelOneTutorialHandlerScript::finishStep(int step) {
    return done_.insert(step).second;
}

void LevelOneTutorialHandlerScript::hideQuietly(std::vector<Ref<GameObject>>& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return;
    if (GameObject* o = list[static_cast<size_t>(index)].tryGet()) o->setActive(false);
}

void LevelOneTutorialHandlerScript::TriggerTutorialWithDelay(int tutorialID, float time) {
    if (!(time >= 0.0f)) {
        Log::error(str(describe(), ": TriggerTutorialWithDelay needs a delay of 0 or more, not ", time));
        return;
    }
    startSequence(delayedStep(tutorialID, time));
}

// Switching the tutorial's object off ends this sequence, so a step that was waiting then never
// shows up on a later visit of the object.
Sequence LevelOneTutorialHandlerScript::delayedStep(int tutorialID, float time) {
    if (!gameObject().activeInHierarchy()) co_return;
    co_await waitSeconds(time);
    TriggerTutorial(tutorialID);
}

void LevelOneTutorialHandlerScript::OnTutorialComplete() {
    running_ = false;
    // The highlights go with the tutorial even where one sits outside its own interface.
    for (size_t i = 0; i < tutEvents.size(); ++i)
        hideQuietly(tutEvents, static_cast<int>(i));
    showAll(objToDisableAtStart, "objToDisableAtStart", true);
    showAll(controlButtons, "controlButtons", true);
    flow::show(*this, tutOff, "tutOff", false);
    switchAudio(true);
    disarmPlayer();
}

// The tutorial hands the hero out with empty hands, whatever was tried on during it. The hero's
// controls live with the hero, so going unarmed is asked for by name, as a button would.
void LevelOneTutorialHandlerScript::disarmPlayer() {
    GameManager* level = GameManager::instance.get();
    if (!level || !level->isAttached()) return;
    GameObject* standIn = level->tobbin.tryGet();
    if (!standIn) return;
    // While the hero drives, the stand-in is the car, which has no hands to empty.
    PlayerControls* controls = standIn->getComponent<PlayerControls>();
    if (!controls) return;
    if (!controls->callOperation("withOutWeapon"))
        Log::error(str(describe(), ": the player's ", controls->typeInfo().name, " on '", standIn->path(),
                       "' cannot go unarmed (no withOutWeapon)"));
}

void LevelOneTutorialHandlerScript::showAll(std::vector<Ref<GameObject>>& list, std::string_view field,
                                            bool on) {
    for (size_t i = 0; i < list.size(); ++i)
        flow::show(*this, list[i], str(field, ".", i), on);
}

void LevelOneTutorialHandlerScript::showEntry(std::vector<Ref<GameObject>>& list, std::string_view field,
                                              int index, bool on) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        reportBadField(*this, field,
                       str("has no entry ", index, " (", list.size(), " entries); that step is skipped"));
        return;
    }
    flow::show(*this, list[static_cast<size_t>(index)], str(field, ".", index), on);
}

void LevelOneTutorialHandlerScript::switchAudio(bool on) {
    if (AudioSource* source = audio_.tryGet()) source->setEnabled(on);
}

}  // namespace tobbin
