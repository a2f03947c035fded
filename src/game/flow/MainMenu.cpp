/*
 * Answers the buttons of the menu: leaving for character selection, opening two web addresses, and
 * quitting after a yes-or-no question. Exit and No mirror each other: one shows exitPanel and
 * hides buttons, the other does the reverse, so a change to one needs the same change in the
 * other. The scene change itself is the inherited loading sequence.
 */
#include "game/flow/MainMenu.h"

#include "game/flow/FlowChecks.h"
#include "platform/core/Registration.h"
#include "platform/services/Adverts.h"
#include "platform/services/Analytics.h"
#include "platform/services/Browser.h"
#include "platform/services/Platform.h"

namespace tobbin {

TOBBIN_REGISTER(MainMenu) {
    t.base<SceneLoading>();
    t.field("buttons", &MainMenu::buttons);
    t.field("exitPanel", &MainMenu::exitPanel);
    t.field("moreGamesAddress", &MainMenu::moreGamesAddress);
    t.field("rateUsAddress", &MainMenu::rateUsAddress);
    t.op("PlayButton", &MainMenu::PlayButton);
    t.op("MoreGamesButton", &MainMenu::MoreGamesButton);
    t.op("RateUsButton", &MainMenu::RateUsButton);
    t.op("Exit", &MainMenu::Exit);
    t.op("Yes", &MainMenu::Yes);
    t.op("No", &MainMenu::No);
    t.instance(&MainMenu::intance);
}

void MainMenu::start() {
    intance.set(this);
    // The menu runs at normal speed whatever time scale was set before it opened.
    Time::setTimeScale(1.0f);
    takeAudio();
    Adverts::requestBanner(0);
    Analytics::progressionEvent(ProgressionStatus::Start, "Menu");
    Platform::setNeverSleep(true);
}

void MainMenu::PlayButton() {
    click();
    leaveFor("Character Selection");
    // leaveFor only starts the loading sequence and does not wait for it, so the advert is
    // requested while the scene change is still under way.
    if (Platform::isMobile()) Adverts::requestInterstitial(0);
}

void MainMenu::MoreGamesButton() {
    click();
    Browser::openAddress(moreGamesAddress);
}

void MainMenu::RateUsButton() {
    click();
    Browser::openAddress(rateUsAddress);
}

void MainMenu::Exit() {
    click();
    flow::show(*this, exitPanel, "exitPanel", true);
    flow::show(*this, buttons, "buttons", false);
}

void MainMenu::Yes() {
    click();
    Platform::quit();
}

void MainMenu::No() {
    click();
    flow::show(*this, exitPanel, "exitPanel", false);
    flow::show(*this, buttons, "buttons", true);
}

}  // namespace tobbin
