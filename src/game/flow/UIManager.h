#pragma once
// The in-level UI of the game scene: pause and resume, the landing instructions at the start of a
// level, the pick-up banners, the weapon panel, the result that ends a level (panel, jingle,
// reward, level key, analytics, advert) and the three ways out with their loading screen.

#include <vector>

#include "game/flow/SceneLoading.h"
#include "platform/ui/Text.h"

namespace tobbin {

class UIManager : public SceneLoading {
public:
    static inline Instance<UIManager> instance;
    static constexpr int kBanners = 7;

    UIManager();
    void awake() override;
    void start() override;
    // Escape (the "Cancel" button) pauses and resumes, as the pause button and RESUME do, while
    // nothing else holds the screen (a result, the loading screen).
    void update() override;

    void OnPause();
    void OnResume();
    // The phone sent the game away (true) or brought it back (false). Going away pauses a running
    // level as the pause button does; coming back leaves it paused for the player to resume.
    void OnApplicationPause(bool paused);
    void landingInstuctionOk();
    void PickItemsEnableDisable();
    void pickItemDisable();
    void selectWeapon();
    void HideSelecWeapon();
    void GenericClickSoundMethod();
    void OnRestart();
    void NextLevel();
    void GoToMainMenu();
    // The result sequence, for the caller to run: it shows the outcome `timeDelay` seconds of game
    // time later (a paused game holds it).
    Sequence GameOverUI(bool status, float timeDelay);
    void UnlockNextLevel();

    Ref<GameObject> pauseScreen;
    Ref<GameObject> gameWinScreen;
    std::vector<Ref<GameObject>> landindText;
    Ref<GameObject> landingInstrutionPanel;
    std::vector<Ref<GameObject>> pickUpText;
    Ref<GameObject> pickUpTextPanel;
    Ref<GameObject> gameLoseScreen;
    Ref<GameObject> fadeScreen;
    Ref<GameObject> GamePlay_Bg;
    Ref<GameObject> win_Sound;
    Ref<GameObject> lose_Sound;
    Ref<Text> cashRewardTxt;
    Ref<GameObject> weaponsSelectionPanel;
    Ref<GameObject> pullCrossHair;
    bool resultStatus = false;
    int inGameCashCount = 0;
    Ref<AudioSource> audioSource;

private:
    // Nothing holds the screen (a pause, a result, the loading screen) and the level is running.
    bool mayPause();
    void raiseBanner(int index);
    // The scene opens under its loading screen, which goes once the level is set up: the level's
    // start and the first pose of every animated panel happen in the frame after the load, and
    // until then the screen would show every banner at once over an empty briefing.
    void revealLevel();
    uint64_t setUpFrame_ = 0;
    bool revealed_ = false;
    void switchOnSound(const Ref<GameObject>& object, std::string_view field);
};

// Mutes (or unmutes) every audio source on the active objects of the running scene.
void muteAllAudio(bool mute);

}  // namespace tobbin
