/*
 * Turns the stored level keys into open buttons and passes the chosen level number on to the game
 * scene. On start, each of the levels 1 to 11 whose key counts as unlocked has its button opened;
 * the others keep the locked look of the scene. A press on a level goes through SelectChapter,
 * which keeps the number before it starts the inherited loading sequence. levelToPlay reads that
 * number back through the static instance that awake sets, so its caller needs no reference to
 * this screen.
 */
#include "game/flow/LevelSelectionManager.h"

#include "game/flow/FlowChecks.h"
#include "game/flow/SavedProgress.h"
#include "platform/core/Registration.h"
#include "platform/services/Adverts.h"
#include "platform/services/Platform.h"
#include "platform/ui/TextAnimation.h"

namespace tobbin {

TOBBIN_REGISTER(LevelSelectionManager) {
    t.base<SceneLoading>();
    t.field("levelbtns", &LevelSelectionManager::levelbtns);
    t.field("buttonsAniamtions", &LevelSelectionManager::buttonsAniamtions);
    t.field("unlockedlevel", &LevelSelectionManager::unlockedlevel);
    t.field("selectedLevelNumber", &LevelSelectionManager::selectedLevelNumber);
    t.op("SelectChapter", &LevelSelectionManager::SelectChapter);
    t.op("GoBack", &LevelSelectionManager::GoBack);
    t.instance(&LevelSelectionManager::instance);
}

int LevelSelectionManager::levelToPlay() {
    LevelSelectionManager* chooser = instance.get();
    // 0 is the field's starting value and means that nothing was chosen yet. A missing instance
    // and a 0 both give level 1; a choice of 7 gives 7.
    return chooser && chooser->selectedLevelNumber != 0 ? chooser->selectedLevelNumber : 1;
}

void LevelSelectionManager::awake() {
    instance.set(this);
}

void LevelSelectionManager::start() {
    takeAudio();
    // A short list is reported but does not stop the screen: with 9 buttons, openButton returns
    // early for levels 10 and 11.
    if (static_cast<int>(levelbtns.size()) < kLockableButtons)
        reportBadField(*this, "levelbtns", str("lists ", levelbtns.size(), " buttons; 11 are expected"));
    for (int number = 1; number <= kLockableButtons; ++number) {
        if (progress::isUnlocked(progress::levelKey(number))) openButton(number);
    }
    Platform::setNeverSleep(true);
}

// The scene lays every lockable button out locked; opening one undoes each part of that look.
void LevelSelectionManager::openButton(int number) {
    // Levels count from 1 and the list from 0, so level 3 is levelbtns[2].
    size_t index = static_cast<size_t>(number - 1);
    if (index >= levelbtns.size()) return;
    std::string field = str("levelbtns.", index);
    Button* button = flow::need(*this, levelbtns[index], field);
    if (!button) return;
    button->setEnabled(true);
    GameObject& object = button->gameObject();
    if (GameObject* lock = object.child(1)) {
        lock->setActive(false);
    } else {
        reportBadField(*this, field, "the button has no child 1 (its lock symbol)");
    }
    // A missing child 2 and a child 2 without an Image both leave face null, so one report covers
    // both.
    Image* face = object.child(2) ? object.child(2)->getComponent<Image>() : nullptr;
    if (face) {
        face->setEnabled(true);
    } else {
        reportBadField(*this, field, "the button's child 2 has no image");
    }
    GameObject* captionObject = nullptr;
    // Buttons 1 to 10 take their animated caption from buttonsAniamtions at the same index; for
    // button 11 the animation sits on the button object itself.
    if (number <= 10) {
        if (index < buttonsAniamtions.size())
            captionObject = flow::need(*this, buttonsAniamtions[index], str("buttonsAniamtions.", index));
        else
            reportBadField(*this, "buttonsAniamtions", str("has no entry ", index));
    } else {
        captionObject = &object;
    }
    if (captionObject) {
        if (auto* pulse = captionObject->getComponent<TextAnimation>())
            pulse->setEnabled(true);
        else
            reportBadField(*this, field, str("'", captionObject->path(), "' has no TextAnimation"));
    }
}

void LevelSelectionManager::SelectChapter(int chapterNum) {
    // A button bound to a level the game does not have would start an empty city.
    if (chapterNum < 1 || chapterNum > kLevels) {
        reportBadField(*this, "SelectChapter", str("level ", chapterNum, " does not exist (1 to 12)"));
        return;
    }
    // Set before leaveFor starts the load. A second press during the wait overwrites it, so the
    // last choice counts.
    selectedLevelNumber = chapterNum;
    click();
    leaveFor("GamePlay");
    if (Platform::isMobile()) Adverts::requestInterstitial(1);
}

void LevelSelectionManager::GoBack() {
    click();
    leaveFor("Gun Selection");
}

}  // namespace tobbin
