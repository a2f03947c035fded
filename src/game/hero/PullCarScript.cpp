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
    t.field("aimTolerance", &PullCarScript::aimTolerance, 0.0f, 10.0f);
    t.field("aimToleranceLayers", &PullCarScript::aimToleranceLayers);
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
    const vec3 origin = transform().position();
    const vec3 direction = transform().forward();
    const bool struck = Physics::raycast(origin, direction, hit, kReach);
    if (!struck || hit.collider->gameObject().tag() != "Vehicle") {
        RaycastHit near;
        if (!nearMiss(origin, direction, struck ? hit.distance : kReach, near)) return;
        hit = near;
    }
    if (!AIVehicle::pullFrom(hit.collider->gameObject())) return;
    firelaserDelay(hit.point);
}

bool PullCarScript::nearMiss(const vec3& origin, const vec3& direction, float within, RaycastHit& out) const {
    // Only the cars' layer is swept: the road under the line would stop a wide sweep at once.
    // What the sweep finds beyond the ray's own hit lies behind that. Narrow sweeps go first, so
    // that of two cars near the line the nearer to it is taken; and only a car that drives
    // counts, for a car standing still has not moved off the line (and the one pulled a moment
    // ago stands by the hero, across the line to the next).
    for (float share : {1.0f / 3.0f, 2.0f / 3.0f, 1.0f}) {
        const float radius = aimTolerance * share;
        if (radius <= 0.0f) return false;
        if (!Physics::sphereCast(origin, radius, direction, out, within, aimToleranceLayers, QueryTriggers::Ignore))
            continue;
        if (!out.collider || out.collider->gameObject().tag() != "Vehicle") continue;
        const AIVehicle* car = out.collider->gameObject().getComponentInParent<AIVehicle>();
        if (!car || car->vehicleStatus != VehicleStatus::AI) continue;
        // A bike is a rider's narrow frame, and one riding past a yard off the line is not what
        // the player aimed at: only a car is caught by the margin, a bike by the ray alone.
        // (The bikes' seat is known here by its registered name: the hero's code stands below the
        // vehicles' in the build.)
        static const TypeInfo* bikeSeat = TypeInfo::find("BikeComponents");
        if (bikeSeat && car->gameObject().getComponent(*bikeSeat)) continue;
        // In clear sight: a straight line to the point it touched meets nothing else first.
        const vec3 to = out.point - origin;
        const float length = glm::length(to);
        if (length <= 1e-4f) return true;
        RaycastHit first;
        if (!Physics::raycast(origin, to / length, first, length - 0.05f, Physics::kDefaultRaycastLayers,
                              QueryTriggers::Ignore))
            return true;
        if (first.collider && first.collider->gameObject().getComponentInParent<AIVehicle>() == car) return true;
    }
    return false;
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
