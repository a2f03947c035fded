/*
 * Handles a collectable from first touch to removal. The trigger marks it taken, shows a banner
 * for each flag set, starts the sound, hides the model and reports one step to the level, then a
 * delayed sequence destroys the object. A missing UI or controller is logged and does not stop the
 * removal.
 */
#include "game/hero/PickUpItems.h"

#include "game/flow/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Registration.h"
#include "platform/physics/Collider.h"

namespace tobbin {

TOBBIN_REGISTER(PickUpItems) {
    t.field("isGrenade", &PickUpItems::isGrenade);
    t.field("isPistol", &PickUpItems::isPistol);
    t.field("isPullPower", &PickUpItems::isPullPower);
    t.field("isBat", &PickUpItems::isBat);
    t.field("isPower", &PickUpItems::isPower);
    t.field("picked", &PickUpItems::picked);
}

void PickUpItems::onTriggerEnter(Collider& other) {
    if (picked || other.gameObject().layer() != kCollectorLayer) return;
    // Marked first: whatever enters in the second before the item goes finds it taken.
    picked = true;
    // The order is the index into the UI's pickUpText: isBat, fourth here, shows banner 3.
    // Reordering either list alone would show the wrong banner.
    const bool flags[] = {isGrenade, isPistol, isPullPower, isBat, isPower};
    UIManager* ui = nullptr;
    if (GameManager* gm = GameManager::instance.get()) ui = gm->uiManRef.tryGet();
    if (!ui) ui = UIManager::instance.get();
    for (size_t i = 0; i < std::size(flags); ++i) {
        if (!flags[i]) continue;
        if (!ui) {
            Log::warning(describe() + ": no in-level UI for the item's banner");
            // One warning is enough, as no other flag could find a UI either; the item still
            // counts below.
            break;
        }
        GameObject* banner = i < ui->pickUpText.size() ? ui->pickUpText[i].tryGet() : nullptr;
        Animator* animator = banner ? banner->getComponent<Animator>() : nullptr;
        if (animator)
            animator->setBool("pickup", true);
        else
            Log::warning(str(describe(), ": the in-level UI has no banner ", i, " to show"));
        ui->PickItemsEnableDisable();
    }
    if (auto* sound = getComponent<AudioSource>()) sound->setEnabled(true);
    // Only the first child is hidden. The item's own object stays active, as it carries the sound
    // and the sequence that removes it.
    if (GameObject* model = gameObject().child(0)) model->setActive(false);
    if (GameManager* gm = GameManager::instance.get())
        gm->killingGangstarCount();
    else
        Log::warning(describe() + ": no level controller to count the item");
    startSequence(DestoryThisAndComplete());
}

Sequence PickUpItems::DestoryThisAndComplete() {
    co_await waitSeconds(kRemoveDelay);
    destroy(gameObject());
}

}  // namespace tobbin
