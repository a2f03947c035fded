#include "game/hero/PullCarScript.h"

#include "game/population/AIVehicle.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/render/LineRenderer.h"

namespace tobbin {

TOBBIN_REGISTER(PullCarScript) {
    t.instance(&PullCarScript::instance);
    t.field("player", &PullCarScript::player);
    t.field("lineOne", &PullCarScript::lineOne);
    t.field("pullOrigin", &PullCarScript::pullOrigin);
    t.op("CatchCarAndKillCivilian", &PullCarScript::CatchCarAndKillCivilian);
    t.op("hideLine", &PullCarScript::hideLine);
}

void PullCarScript::start() {
    instance.set(this);
    GameObject* hero = player.tryGet();
    if (!lineOne && hero) lineOne = hero->getComponent<LineRenderer>();
    if (LineRenderer* rope = lineOne.tryGet()) {
        rope->setEnabled(false);
        rope->setPositionCount(2);
        rope->setWidth(0.1f, 0.25f);
    }
}

void PullCarScript::CatchCarAndKillCivilian() {
    hit = RaycastHit{};
    if (!Physics::raycast(transform().position(), transform().forward(), hit, kReach)) return;
    GameObject& struck = hit.collider->gameObject();
    if (struck.tag() != "Vehicle") return;
    // The tagged collider hangs below the car's root, which carries the traffic component (a
    // tagged root is its own car). Cars stand in groups in our city, so the car is the nearest
    // object above the collider with that component, not the top of the hierarchy.
    AIVehicle* car = struck.getComponentInParent<AIVehicle>();
    if (!car) return;
    car->move = true;
    firelaserDelay(hit.point);
}

void PullCarScript::firelaserDelay(const vec3& hitPoint) {
    Ref<PullCarScript> self(this);
    Runtime::get().scheduler().callLater(
        kRopeDelay,
        [self, hitPoint] {
            if (PullCarScript* me = self.tryGet()) {
                Transform* origin = me->pullOrigin.tryGet();
                me->HideRope(origin ? origin->position() : me->transform().position(), hitPoint);
            }
        },
        lifeToken());
}

void PullCarScript::HideRope(const vec3& origin, const vec3& hitPoint) {
    if (LineRenderer* rope = lineOne.tryGet()) {
        rope->setPositionCount(2);
        rope->setPosition(0, origin);
        rope->setPosition(1, hitPoint);
        rope->setEnabled(true);
    }
    invoke("hideLine", kRopeTime);
}

void PullCarScript::hideLine() {
    if (LineRenderer* rope = lineOne.tryGet()) rope->setEnabled(false);
}

}  // namespace tobbin
