/*
 * Sets up a junction's exits and runs its lights. On awake it writes the road mode into the nodes
 * of the exits in use; on start it resolves the exit nodes and, if the lights are active, shows
 * the first state. Each update then counts down a green timer and after it an amber timer, moves
 * on to the next group when both are spent, and has TrafficController write the result into the
 * nodes. Those nodes are how the lights reach the rest of the game.
 */
#include "game/population/WaysControl.h"

#include <algorithm>

#include "game/population/AIContoller.h"
#include "platform/core/Registration.h"
#include "platform/math/Math.h"

namespace tobbin {

TOBBIN_REGISTER(WaysControl) {
    t.field("ways", &WaysControl::ways);
    t.field("TCActive", &WaysControl::TCActive);
    t.field("TrafficNumber", &WaysControl::TrafficNumber);
    t.field("trafficNumbers", &WaysControl::trafficNumbers);
    t.field("TrafficTime", &WaysControl::TrafficTime);
    t.field("TrafficWays", &WaysControl::TrafficWays);
    t.field("way1", &WaysControl::way1);
    t.field("way2", &WaysControl::way2);
    t.field("way3", &WaysControl::way3);
    t.field("way4", &WaysControl::way4);
    t.field("way1Mode", &WaysControl::way1Mode);
    t.field("way2Mode", &WaysControl::way2Mode);
    t.field("way3Mode", &WaysControl::way3Mode);
    t.field("way4Mode", &WaysControl::way4Mode);
    t.field("trafficMode", &WaysControl::trafficMode);
    t.field("TrafficTimer", &WaysControl::TrafficTimer);
    t.field("TrafficWaitTimer", &WaysControl::TrafficWaitTimer);
    t.field("waysConnected", &WaysControl::waysConnected);
    t.op("TrafficController", &WaysControl::TrafficController);
}

// Exits are numbered from 1, and any number outside 1 to 3 gives the fourth.
Ref<Transform>& WaysControl::way(int i) {
    switch (i) {
        case 1:
            return way1;
        case 2:
            return way2;
        case 3:
            return way3;
        default:
            return way4;
    }
}

int WaysControl::wayMode(int i) const {
    switch (i) {
        case 1:
            return way1Mode;
        case 2:
            return way2Mode;
        case 3:
            return way3Mode;
        default:
            return way4Mode;
    }
}

void WaysControl::awake() {
    // Only the exits in use get a road mode; a spare exit keeps whatever its chain had.
    for (int i = 1; i <= 4; ++i) {
        if (!way(i) || ways < i) continue;
        Node* node = way(i)->gameObject().getComponent<Node>();
        if (!node) {
            Log::error(str("WaysControl ", gameObject().path(), ": way", i, " '", way(i)->gameObject().path(),
                           "' has no Node"));
            continue;
        }
        node->mode = wayMode(i) == 1 ? "TwoWay" : "OnWay";
    }
}

void WaysControl::start() {
    // One slot per exit, left empty where the exit is unset, so that slot 0 stays way1 and the
    // mask bits in trafficNumbers keep their meaning.
    waysConnected.assign(4, Ref<Node>());
    for (int i = 1; i <= 4; ++i)
        if (way(i))
            waysConnected[static_cast<size_t>(i - 1)] = Ref<Node>(way(i)->gameObject().getComponent<Node>());
    // This must be full before the first TrafficController call, which reads anything less as
    // amber.
    TrafficWaitTimer = kWaitTime;
    if (TCActive) {
        TrafficTimer = TrafficTime;
        TrafficController();
    }
}

bool WaysControl::heroWithinRange() const {
    AIContoller* registry = AIContoller::manager.get();
    Transform* hero = registry && registry->isAttached() ? registry->player.tryGet() : nullptr;
    if (!hero) {
        // Without a hero reference point no distance rule can hold; the lights stand still.
        if (!warnedNoHero_) {
            Log::error("WaysControl " + gameObject().path() +
                       ": no AIContoller player to measure from; lights stand still");
            warnedNoHero_ = true;
        }
        return false;
    }
    return glm::distance(hero->position(), transform().position()) <= kCycleRange;
}

void WaysControl::update() {
    // With the hero out of range both timers freeze, so the lights hold their state and resume
    // from it when he returns.
    if (!TCActive || !heroWithinRange()) return;
    const float dt = Time::deltaTime();
    // moveTowards stops exactly at its target, which is what makes the comparisons with zero
    // reliable. With TrafficTime 10 a group has about 10 seconds of green, then 3 of amber, which
    // starts in the very frame the green runs out.
    TrafficTimer = moveTowards(TrafficTimer, 0.0f, dt);
    if (TrafficTimer == 0.0f) {
        TrafficWaitTimer = moveTowards(TrafficWaitTimer, 0.0f, dt);
        if (TrafficWaitTimer == 0.0f) {
            // Groups take turns 1, 2, …, TrafficWays, then 1 again.
            if (TrafficNumber >= TrafficWays) TrafficNumber = 0;
            TrafficNumber += 1;
            TrafficTimer = TrafficTime;
            TrafficWaitTimer = kWaitTime;
        }
    }
    TrafficController();
}

void WaysControl::TrafficController() {
    // Each group's mask covers one bit per exit label, but there are only four exits to light.
    const size_t exits = std::min(trafficMode.size(), waysConnected.size());
    // Exact equality works because the timer is assigned this same constant and is lowered only
    // once the green time is spent.
    const bool green = TrafficWaitTimer == kWaitTime;
    for (size_t g = 0; g < trafficNumbers.size(); ++g) {
        // Stopping below 31 keeps the shift inside the positive range of an int.
        for (size_t w = 0; w < exits && w < 31; ++w) {
            // Bit 0 is way1, so a mask of 5 covers way1 and way3. With masks 5 and 10 and
            // TrafficNumber 1, way1 and way3 get Go while way2 and way4 get Stop. An exit in no
            // mask is left untouched, and one in several takes the last group's result.
            if ((trafficNumbers[g] & (1 << w)) == 0) continue;
            Node* node = waysConnected[w].tryGet();
            if (!node) continue;
            if (green)
                node->trafficMode =
                    static_cast<int>(g) == TrafficNumber - 1 ? TrafficMode::Go : TrafficMode::Stop;
            else
                node->trafficMode = TrafficMode::Wait;
            node->trafficNode = true;
        }
    }
}

}  // namespace tobbin
