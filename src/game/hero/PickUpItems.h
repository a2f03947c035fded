#pragma once
// A collectable item of a level: the first character body that reaches it shows the item's
// banners, plays its sound, hides its model and counts one step towards the level's goal; the
// item goes a second later. It counts once: later entries in that second do nothing.

#include "platform/core/Component.h"

namespace tobbin {

class Collider;

class PickUpItems : public Component {
public:
    static constexpr int kCollectorLayer = 10;
    static constexpr float kRemoveDelay = 1.0f;

    void onTriggerEnter(Collider& other) override;
    // Waits a second, then takes the item out of the scene.
    Sequence DestoryThisAndComplete();

    bool isGrenade = false;
    bool isPistol = false;
    bool isPullPower = false;
    bool isBat = false;
    bool isPower = false;
    bool picked = false;
};

}  // namespace tobbin
