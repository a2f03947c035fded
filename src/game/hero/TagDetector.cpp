#include "game/hero/TagDetector.h"

#include "game/flow/GameManager.h"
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
        if (GameManager* gm = GameManager::instance.get()) gm->Level8Pick();
    }
}

void TagDetector::onTriggerExit(Collider& other) {
    GameObject& leaving = other.gameObject();
    if (leaving.layer() == kPedestrianLayer) setAwake(leaving, false);
}

}  // namespace tobbin
