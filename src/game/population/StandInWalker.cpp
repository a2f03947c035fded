/*
 * Keeps a pedestrian walking from one random nearby point to another. The first destination is
 * picked at start. After that a half-second timer runs Think, which picks again on arrival, when
 * the path is lost or when the walk takes too long.
 */
#include "game/population/StandInWalker.h"

#include "game/population/Dice.h"
#include "platform/core/Registration.h"
#include "platform/nav/NavMeshAgent.h"

namespace tobbin {

TOBBIN_REGISTER(StandInWalker) {
    t.field("range", &StandInWalker::range, 0.0f, 1000.0f);
    t.field("arrived", &StandInWalker::arrived, 0.0f, 100.0f);
    t.op("Think", &StandInWalker::Think);
}

void StandInWalker::start() {
    pick();
    invokeRepeating("Think", 0.5f, 0.5f);
}

void StandInWalker::pick() {
    NavMeshAgent* agent = getComponent<NavMeshAgent>();
    if (!agent) return;
    const vec3 here = transform().position();
    // Along the pavement rather than across the block: mostly along one axis.
    const bool alongX = dice::between(0, 1) == 0;
    const float d = dice::range(-range, range);
    const vec3 goal = here + (alongX ? vec3(d, 0.0f, dice::range(-3.0f, 3.0f)) : vec3(dice::range(-3.0f, 3.0f), 0.0f, d));
    NavMeshHit hit;
    if (NavMesh::samplePosition(goal, hit, 4.0f)) agent->setDestination(hit.position);
}

void StandInWalker::Think() {
    NavMeshAgent* agent = getComponent<NavMeshAgent>();
    if (!agent || agent->pathPending()) return;
    const bool there = agent->remainingDistance() < arrived;
    const bool lost = !agent->hasPath();
    // A try is counted only while the agent is still on its way, as the earlier tests
    // short-circuit. The 61st such check, about 30 seconds on, gives the goal up.
    if (there || lost || ++tries_ > 60) {
        tries_ = 0;
        pick();
    }
}

}  // namespace tobbin
