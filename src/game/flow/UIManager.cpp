/*
 * Drives the level's panels, sound and time scale. Whether play is held is read from the panels'
 * active flags and the time scale, so there is no separate pause flag to keep in step. The Cancel
 * button leads through update() to OnPause() or OnResume(), while GameOverUI() waits out its delay
 * and then shows one result. Pausing and ending a level both mute the scene first and then switch
 * on the one sound that should be heard.
 */
#include "game/flow/UIManager.h"

#include "game/flow/FlowChecks.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelSelectionManager.h"
#include "game/flow/SavedProgress.h"
#include "platform/anim/Animator.h"
#include "platform/core/Registration.h"
#include "platform/input/Input.h"
#include "platform/services/Adverts.h"
#include "platform/services/Analytics.h"
#include "platform/services/Platform.h"
#include "platform/store/Store.h"

namespace tobbin {

TOBBIN_REGISTER(UIManager) {
    t.base<SceneLoading>();
    t.field("pauseScreen", &UIManager::pauseScreen);
    t.field("gameWinScreen", &UIManager::gameWinScreen);
    t.field("landindText", &UIManager::landindText);
    t.field("landingInstrutionPanel", &UIManager::landingInstrutionPanel);
    t.field("pickUpText", &UIManager::pickUpText);
    t.field("pickUpTextPanel", &UIManager::pickUpTextPanel);
    t.field("gameLoseScreen", &UIManager::gameLoseScreen);
    t.field("fadeScreen", &UIManager::fadeScreen);
    t.field("GamePlay_Bg", &UIManager::GamePlay_Bg);
    t.field("win_Sound", &UIManager::win_Sound);
    t.field("lose_Sound", &UIManager::lose_Sound);
    t.field("cashRewardTxt", &UIManager::cashRewardTxt);
    t.field("weaponsSelectionPanel", &UIManager::weaponsSelectionPanel);
    t.field("pullCrossHair", &UIManager::pullCrossHair);
    t.field("resultStatus", &UIManager::resultStatus);
    t.field("inGameCashCount", &UIManager::inGameCashCount);
    t.field("audioSource", &UIManager::audioSource);
    t.op("OnPause", &UIManager::OnPause);
    t.op("OnResume", &UIManager::OnResume);
    t.op("OnApplicationPause", &UIManager::OnApplicationPause);
    t.op("landingInstuctionOk", &UIManager::landingInstuctionOk);
    t.op("PickItemsEnableDisable", &UIManager::PickItemsEnableDisable);
    t.op("pickItemDisable", &UIManager::pickItemDisable);
    t.op("selectWeapon", &UIManager::selectWeapon);
    t.op("HideSelecWeapon", &UIManager::HideSelecWeapon);
    t.op("GenericClickSoundMethod", &UIManager::GenericClickSoundMethod);
    t.op("OnRestart", &UIManager::OnRestart);
    t.op("NextLevel", &UIManager::NextLevel);
    t.op("GoToMainMenu", &UIManager::GoToMainMenu);
    t.op("UnlockNextLevel", &UIManager::UnlockNextLevel);
    t.instance(&UIManager::instance);
}

void muteAllAudio(bool mute) {
    for (AudioSource* source : Runtime::get().scene().findObjectsOfType<AudioSource>())
        source->mute = mute;
}

UIManager::UIManager() {
    loadingWait = 0.0f;
    restoreTimeScale = true;
}

void UIManager::awake() {
    instance.set(this);
    takeAudio();
}

void UIManager::start() {
    // If this runs in frame 10, update() leaves the loading screen up for the rest of frame 10 and
    // lifts it in frame 11.
    setUpFrame_ = Time::frameCount();
}

void UIManager::revealLevel() {
    // Set even when there is no dialog, so update() asks only once and does not hide a loading
    // screen that is raised later on the way out.
    revealed_ = true;
    if (Transform* dialog = LoadingDailog.tryGet()) dialog->gameObject().setActive(false);
}

// Activates the object as well as unmuting it, because the sound may sit on an inactive object or
// have been silenced by muteAllAudio() just before. If the object is missing, nothing is switched
// on.
void UIManager::switchOnSound(const Ref<GameObject>& object, std::string_view field) {
    GameObject* o = flow::need(*this, object, field);
    if (!o) return;
    o->setActive(true);
    if (auto* source = o->getComponent<AudioSource>())
        source->mute = false;
    else
        reportBadField(*this, field, "'" + o->path() + "' has no AudioSource");
}

bool UIManager::mayPause() {
    // A panel that is not assigned counts as not up, so a scene lacking one of them can still be
    // paused.
    auto up = [](GameObject* o) { return o && o->activeInHierarchy(); };
    Transform* loading = LoadingDailog.tryGet();
    return !up(pauseScreen.tryGet()) && Time::timeScale() > 0.0f && !up(gameWinScreen.tryGet()) &&
           !up(gameLoseScreen.tryGet()) && !up(loading ? &loading->gameObject() : nullptr);
}

void UIManager::update() {
    // Comes before the Cancel test, which returns early in nearly every frame.
    if (!revealed_ && Time::frameCount() > setUpFrame_) revealLevel();
    if (!Input::getButtonDown("Cancel")) return;
    GameObject* pause = pauseScreen.tryGet();
    // The open pause screen is tested first because mayPause() is false while it is up. With a
    // result or the loading screen up, neither branch runs and the button does nothing.
    if (pause && pause->activeInHierarchy()) {
        OnResume();
    } else if (mayPause()) {
        OnPause();
    }
}

void UIManager::OnApplicationPause(bool paused) {
    if (paused && mayPause()) OnPause();
}

void UIManager::OnPause() {
    click();
    // Mute first, then bring the background back: in the other order the background would be
    // silenced too.
    muteAllAudio(true);
    switchOnSound(GamePlay_Bg, "GamePlay_Bg");
    Time::setTimeScale(0.0f);
    flow::show(*this, pauseScreen, "pauseScreen", true);
    if (Platform::isMobile()) Adverts::requestInterstitial(2);
}

void UIManager::OnResume() {
    muteAllAudio(false);
    click();
    // The scale goes back to 1, not to a value remembered from before the pause.
    Time::setTimeScale(1.0f);
    flow::show(*this, pauseScreen, "pauseScreen", false);
}

void UIManager::raiseBanner(int index) {
    // The cast turns a negative index into a huge one, so this single comparison rejects both
    // ends: with 7 banners, 6 passes while 7 and -1 are reported.
    if (static_cast<size_t>(index) >= pickUpText.size()) {
        reportBadField(*this, "pickUpText", str("has no banner ", index));
        return;
    }
    GameObject* banner = flow::need(*this, pickUpText[static_cast<size_t>(index)], str("pickUpText.", index));
    if (!banner) return;
    if (auto* animator = banner->getComponent<Animator>()) animator->setBool("pickup", true);
    PickItemsEnableDisable();
}

void UIManager::landingInstuctionOk() {
    click();
    flow::show(*this, landingInstrutionPanel, "landingInstrutionPanel", false);
    int level = LevelSelectionManager::levelToPlay();
    // The last argument is a position in pickUpText counted from 0, so level 11 raises the sixth
    // banner and level 12 the seventh.
    if (level == 11) raiseBanner(5);
    if (level == 12) raiseBanner(6);
}

void UIManager::PickItemsEnableDisable() {
    invoke("pickItemDisable", 2.0f);
}

void UIManager::pickItemDisable() {
    // Lowers the first kBanners entries whichever one was raised, so the delayed call needs no
    // index. Empty entries and banners without an Animator are passed over silently.
    for (size_t i = 0; i < pickUpText.size() && i < kBanners; ++i) {
        GameObject* banner = pickUpText[i].tryGet();
        Animator* animator = banner ? banner->getComponent<Animator>() : nullptr;
        if (animator) animator->setBool("pickup", false);
    }
}

void UIManager::selectWeapon() {
    click();
    flow::show(*this, weaponsSelectionPanel, "weaponsSelectionPanel", true);
    invoke("HideSelecWeapon", 3.0f);
}

void UIManager::HideSelecWeapon() {
    flow::show(*this, weaponsSelectionPanel, "weaponsSelectionPanel", false);
}

void UIManager::GenericClickSoundMethod() {
    click();
}

void UIManager::OnRestart() {
    click();
    leaveFor("GamePlay");
}

void UIManager::NextLevel() {
    click();
    leaveFor("LevelSelection");
}

void UIManager::GoToMainMenu() {
    click();
    leaveFor("Menu");
}

Sequence UIManager::GameOverUI(bool status, float timeDelay) {
    // The outcome travels through the field and is read again only after the wait, so the value it
    // holds when the delay ends picks the branch.
    resultStatus = status;
    co_await waitSeconds(timeDelay);
    // Must precede switchOnSound() below, or the jingle would be muted with the rest.
    muteAllAudio(true);
    GameManager* level = GameManager::instance.get();
    int gaLevel = level ? level->GALevel : LevelSelectionManager::levelToPlay() + 1;
    if (resultStatus) {
        switchOnSound(win_Sound, "win_Sound");
        flow::show(*this, gameWinScreen, "gameWinScreen", true);
        LevelStats* stats = level ? level->levelStatsRef.tryGet() : nullptr;
        // Without LevelStats only the reward drops to 0; the level key is still written and the
        // cash counted during play is still paid.
        int reward = stats ? stats->cashReward : 0;
        if (!stats) Log::error(describe() + ": the running level has no LevelStats; it pays nothing");
        {
            // The next level's key and the reward are one result: a game killed between two separate
            // writes would keep the key and lose the money.
            Store::Group result;
            // Both writes must stay inside this block, since the group lives only as long as its
            // scope.
            UnlockNextLevel();
            // Widening the first operand makes the sum 64-bit, so two large ints cannot overflow.
            // With 150 counted in play and a reward of 500, 650 is added, while the text below
            // names the 500.
            progress::addCash(static_cast<long long>(inGameCashCount) + reward);
        }
        if (Text* line = flow::need(*this, cashRewardTxt, "cashRewardTxt"))
            line->text = "YOU HAVE EARNED " + std::to_string(reward) + " $";
        Analytics::progressionEvent(ProgressionStatus::Start, str("Level ", gaLevel, " Completed"));
        if (Platform::isMobile()) Adverts::requestInterstitial(4);
    } else {
        switchOnSound(lose_Sound, "lose_Sound");
        flow::show(*this, gameLoseScreen, "gameLoseScreen", true);
        Analytics::progressionEvent(ProgressionStatus::Start, str("Level ", gaLevel, " Failed"));
        if (Platform::isMobile()) Adverts::requestInterstitial(3);
    }
}

void UIManager::UnlockNextLevel() {
    int level = LevelSelectionManager::levelToPlay();
    // The bounds keep the key index between 1 and kLevels - 1: level 2 writes key 1, and levels
    // below 2 or above kLevels write nothing.
    if (level >= 2 && level <= LevelSelectionManager::kLevels)
        Store::shared().setInt(progress::levelKey(level - 1), 1);
}

}  // namespace tobbin
