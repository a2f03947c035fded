/*
 * Settles the advert consent, then loads the next scene. At start a stored acceptance skips the
 * question; otherwise the dialog is shown and waits for Yes or No. Both answers pass through
 * startAdverts, which acts on its first call alone, and then through leave.
 */
#include "game/flow/ConsentScript.h"

#include "game/flow/FlowChecks.h"
#include "game/flow/SavedProgress.h"
#include "platform/core/Registration.h"
#include "platform/services/Adverts.h"
#include "platform/services/Analytics.h"
#include "platform/services/Browser.h"
#include "platform/store/Store.h"

namespace tobbin {

TOBBIN_REGISTER(ConsentScript) {
    t.field("nextSceneIndex", &ConsentScript::nextSceneIndex);
    t.field("PrivacyPolicyLink", &ConsentScript::PrivacyPolicyLink);
    t.field("TermConditionsLink", &ConsentScript::TermConditionsLink);
    t.field("dialog", &ConsentScript::dialog);
    t.op("Yes", &ConsentScript::Yes);
    t.op("No", &ConsentScript::No);
    t.op("openPrivacyPolicy", &ConsentScript::openPrivacyPolicy);
    t.op("openTermPolicy", &ConsentScript::openTermPolicy);
}

void ConsentScript::awake() {
    Analytics::initialize();
}

void ConsentScript::start() {
    // Replaces whatever the registered field held: the dialog is this object's first child.
    dialog = gameObject().child(0);
    if (!dialog) reportBadField(*this, "dialog", "the consent object has no child to show as the dialog");
    if (progress::isFlagSet(progress::kIsFirstTime)) {
        // Accepted in an earlier run.
        startAdverts(true);
        // Used here for its way out: startAdverts has already run with true, so the false that No
        // passes is ignored and the acceptance stands.
        No();
        return;
    }
    if (GameObject* d = dialog.tryGet()) d->setActive(true);
}

void ConsentScript::startAdverts(bool consent) {
    if (advertsStarted_) return;
    advertsStarted_ = true;
    Adverts::initialize(consent);
}

void ConsentScript::leave() {
    if (GameObject* d = dialog.tryGet()) d->setActive(false);
    if (!Runtime::get().loadScene(nextSceneIndex))
        reportBadField(*this, "nextSceneIndex", str("no scene at build index ", nextSceneIndex));
}

void ConsentScript::Yes() {
    // No stores nothing, so a player who refuses is asked again at the next launch.
    Store::shared().setInt(progress::kIsFirstTime, 1);
    startAdverts(true);
    leave();
}

void ConsentScript::No() {
    startAdverts(false);
    leave();
}

void ConsentScript::openPrivacyPolicy() {
    Browser::openAddress(PrivacyPolicyLink);
}

void ConsentScript::openTermPolicy() {
    Browser::openAddress(TermConditionsLink);
}

}  // namespace tobbin
