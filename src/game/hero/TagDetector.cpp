#include "game/hero/TagDetector.h"

#include "game/flow/GameManager.h"
#include "game/flow/UIManager.h"
#include "game/population/pedestrians/CivillianAI.h"
#include "platform/anim/Animator.h"
#include "platform/core/Registration.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/SphereCollider.h"

namespace tobbin {
namespace {

// A pedestrian wakes or sleeps as a whole: its reaction, its walking and its "move" flag.
void setAwake(GameObject& pedestrian, bool awake) {
    if (auto* civilian = pedestrian.getComponent<CivillianAI>()) civilian->setEnabled(awake);
    setPedestrianWalking(pedestrian, awake);
    if (auto* animator = pedestrian.getComponent<Animator>(); animator && animator->hasParameter("move"))
        animator->setBool("move", awake);
}

// Taken without a word the case would just vanish under the hero: its banner says it is his.
void showBriefcaseBanner() {
    GameManager* gm = GameManager::instance.get();
    UIManager* ui = gm ? gm->uiManRef.tryGet() : nullptr;
    GameObject* banner = ui && TagDetector::kBriefcaseBanner < ui->pickUpText.size()
                             ? ui->pickUpText[TagDetector::kBriefcaseBanner].tryGet()
                             : nullptr;
    Animator* animator = banner ? banner->getComponent<Animator>() : nullptr;
    if (!animator) {
        static bool warned = false;
        if (!warned) Log::warning("TagDetector: no in-level banner for the briefcase");
        warned = true;
        return;
    }
    animator->setBool("pickup", true);
    ui->PickItemsEnableDisable();
}

}  // namespace

TOBBIN_REGISTER(TagDetector) {
    t.field("volumeRadius", &TagDetector::volumeRadius, 0.0f, 500.0f);
    t.field("volume", &TagDetector::volume);
}

void TagDetector::awake() {
    for (int layer : {kItemLayer, Ragdoll::kDefaultLayer, 0, 20, kVolumeLayer})
        Physics::ignoreLayerCollision(kVolumeLayer, layer);
    GameObject& v = Runtime::get().createObject(kVolumeName, &gameObject());
    v.setLayer(kVolumeLayer);
    v.transform().setLocalPosition(vec3(0, 1, 0));
    auto& sphere = v.addComponent<SphereCollider>();
    sphere.setRadius(volumeRadius);
    sphere.setIsTrigger(true);
    volume = Ref<GameObject>(&v);
}

void TagDetector::onEnable() {
    if (GameObject* v = volume.tryGet()) v->setActive(true);
}

void TagDetector::onDisable() {
    if (GameObject* v = volume.tryGet()) v->setActive(false);
}

void TagDetector::onDestroy() {
    // Taken off its object (the hero left the car): the volume goes too. When the whole object
    // goes, the volume goes with it as its child, and must not be asked for a second time.
    if (gameObject().isDestroyed()) return;
    if (GameObject* v = volume.tryGet(); v && !v->isDestroyed()) destroy(*v);
}

void leaveVehicleIfDriving() {
    // The vehicle manager is reached by name: boarding gives it the way out of a car.
    static bool warned = false;
    const TypeInfo* type = TypeInfo::find("GameControl");
    Value held = type && type->instance ? type->instance() : Value();
    Component* manager = held.is<ComponentValue>() ? held.as<ComponentValue>().component : nullptr;
    if (manager && manager->isAttached() && manager->callOperation("GetOutVehicle")) return;
    if (!warned) {
        warned = true;
        Log::warning("TagDetector: no vehicle manager with GetOutVehicle; the hero stays where he is");
    }
}

void TagDetector::onTriggerEnter(Collider& other) {
    GameObject& entering = other.gameObject();
    if (entering.layer() == kPedestrianLayer) setAwake(entering, true);
    if (entering.compareTag(kLevel8Tag)) {
        leaveVehicleIfDriving();
        entering.setActive(false);
        showBriefcaseBanner();
        if (GameManager* gm = GameManager::instance.get()) gm->Level8Pick();
    }
}

void TagDetector::onTriggerExit(Collider& other) {
    GameObject& leaving = other.gameObject();
    if (leaving.layer() == kPedestrianLayer) setAwake(leaving, false);
}

}  // namespace tobbin
