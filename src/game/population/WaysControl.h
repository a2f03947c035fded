#pragma once
// A junction where up to four chains meet. It gives each exit's node its road mode (one-way or
// two-way) and, when its lights run, cycles its light groups: one group on green while the
// others stand on red, then three seconds of amber for all, then the next group's green.

#include <string>
#include <vector>

#include "game/population/AIVehicle.h"
#include "game/population/Node.h"

namespace tobbin {

class WaysControl : public Component {
public:
    // The cycle only runs while the hero reference point is this close (inclusive).
    static constexpr float kCycleRange = 300.0f;
    static constexpr float kWaitTime = 3.0f;

    void awake() override;
    void start() override;
    void update() override;

    void TrafficController();

    int ways = 1;
    bool TCActive = false;
    int TrafficNumber = 1;
    std::vector<int> trafficNumbers{0, 0, 0};
    float TrafficTime = 0.0f;
    int TrafficWays = 2;
    Ref<Transform> way1, way2, way3, way4;
    int way1Mode = 0, way2Mode = 0, way3Mode = 0, way4Mode = 1;
    std::vector<std::string> trafficMode{"Way1", "Way2", "Way3", "Way4"};
    float TrafficTimer = 0.0f;
    float TrafficWaitTimer = kWaitTime;
    std::vector<Ref<Node>> waysConnected{4};

    // The traffic cars crossing the junction now, each with the chain end it came from and when
    // it went in: a car from another road waits at its line while one of them is inside. Run-time
    // state, not data.
    struct Crossing {
        Ref<AIVehicle> car;
        Ref<Transform> from;
        double since = 0.0;
    };
    std::vector<Crossing> crossing;
    // The cars held at its lines, with when each began to wait: at a junction without lights the
    // one that has waited longest goes first, so a steady stream on one road never starves
    // another. Run-time state, not data.
    std::vector<Crossing> waiting;

private:
    Ref<Transform>& way(int i);
    int wayMode(int i) const;
    bool heroWithinRange() const;
    mutable bool warnedNoHero_ = false;
};

}  // namespace tobbin
