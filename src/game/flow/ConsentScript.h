#pragma once
// The first scene of the game: asks the player once whether adverts may use their data, links to
// the privacy policy and the terms, and moves on to the main menu. An acceptance is remembered,
// so later launches pass straight through.

#include <string>

#include "platform/core/Component.h"

namespace tobbin {

class ConsentScript : public Component {
public:
    void awake() override;
    void start() override;

    void Yes();
    void No();
    void openPrivacyPolicy();
    void openTermPolicy();

    int nextSceneIndex = 1;
    std::string PrivacyPolicyLink;
    std::string TermConditionsLink;
    Ref<GameObject> dialog;

private:
    // Adverts start once the player's answer is known, with that answer: never before it.
    void startAdverts(bool consent);
    void leave();
    bool advertsStarted_ = false;
};

}  // namespace tobbin
