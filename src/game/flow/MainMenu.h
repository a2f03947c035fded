#pragma once
// The main menu: play, the maker's other games, rating the game, and leaving it through a
// confirmation panel. It shows the banner advert and keeps the screen awake.

#include <string>

#include "game/flow/SceneLoading.h"

namespace tobbin {

class MainMenu : public SceneLoading {
public:
    static inline Instance<MainMenu> intance;

    void start() override;

    void PlayButton();
    void MoreGamesButton();
    void RateUsButton();
    void Exit();
    void Yes();
    void No();

    Ref<GameObject> buttons;
    Ref<GameObject> exitPanel;
    // The store addresses are part of the build's configuration, overridable per scene.
    std::string moreGamesAddress = "https://play.google.com/store/apps/developer?id=Tobbin+Games";
    std::string rateUsAddress = "https://play.google.com/store/apps/details?id=com.tobbin.city";
};

}  // namespace tobbin
