/*
 * Shows one node's traffic mode on three lamp objects, frame by frame, lighting the matching lamp
 * and switching the others off. The node component is looked up once at start; its mode is written
 * by WaysControl and only read here. Distance is tested before the mode, so distant lamps go dark
 * whatever the mode says.
 */
#include "game/population/TrafficLight.h"

#include "game/population/AIContoller.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(TrafficLight) {
    t.field("currentNode", &TrafficLight::currentNode);
    t.field("redLight", &TrafficLight::redLight);
    t.field("yellowLight", &TrafficLight::yellowLight);
    t.field("greenLight", &TrafficLight::greenLight);
    t.field("nodeComponent", &TrafficLight::nodeComponent);
}

void TrafficLight::start() {
    if (!currentNode) {
        Log::error("TrafficLight " + gameObject().path() + ": currentNode is not set");
        return;
    }
    nodeComponent = Ref<Node>(currentNode->gameObject().getComponent<Node>());
    if (!nodeComponent)
        Log::error("TrafficLight " + gameObject().path() + ": currentNode '" +
                   currentNode->gameObject().path() + "' has no Node");
}

// Passing null switches all the lamps off, because a lamp that exists never equals null.
void TrafficLight::show(GameObject* lit) {
    for (Ref<GameObject>* lamp : {&greenLight, &yellowLight, &redLight})
        if (GameObject* o = lamp->tryGet()) o->setActive(o == lit);
}

void TrafficLight::update() {
    Transform* node = currentNode.tryGet();
    if (!node) return;
    AIContoller* registry = AIContoller::manager.get();
    Transform* hero = registry && registry->isAttached() ? registry->player.tryGet() : nullptr;
    // Without a hero the lamps keep their last state, and the error is logged once rather than
    // every frame.
    if (!hero) {
        if (!warnedNoHero_) {
            Log::error("TrafficLight " + gameObject().path() + ": no AIContoller player to measure from");
            warnedNoHero_ = true;
        }
        return;
    }
    // At exactly 500 the lamps still follow the mode; at 501 they go out.
    if (glm::distance(hero->position(), node->position()) > kLampRange) {
        show(nullptr);
        return;
    }
    Node* n = nodeComponent.tryGet();
    if (!n) return;
    switch (n->trafficMode) {
        case TrafficMode::Go:
            show(greenLight.tryGet());
            break;
        case TrafficMode::Wait:
            show(yellowLight.tryGet());
            break;
        case TrafficMode::Stop:
            show(redLight.tryGet());
            break;
        default:
            break;  // an unknown value leaves the lamps as they are
    }
}

}  // namespace tobbin
