/*
 * Draws a place, a template, a heading and a few traits for each new walker from the shared
 * pedestrian sequence. CreateNPC takes its position from randomPointOnNavMesh, instantiates the
 * drawn template, makes sure it carries an npcIndividual, and then sets avoidance priority and
 * speed. The order of the draws is part of the result: changing it changes what a given seed
 * produces.
 */
#include "game/population/pedestrians/npcFactory.h"

#include <cmath>

#include "game/population/pedestrians/PedestrianRandom.h"
#include "game/population/pedestrians/npcIndividual.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"

namespace tobbin {

TOBBIN_REGISTER(npcFactory) {
    t.field("NPCModels", &npcFactory::NPCModels);
    t.field("center", &npcFactory::center);
    t.field("envRange", &npcFactory::envRange, 0.0f, 1e5f);
    t.field("seekFraction", &npcFactory::seekFraction, 0.0f, 1.0f);
    t.field("seekRange", &npcFactory::seekRange);
    t.field("NPCparent", &npcFactory::NPCparent);
    t.field("usualSpeed", &npcFactory::usualSpeed, 0.0f, 20.0f);
    t.field("usualSpeedVariation", &npcFactory::usualSpeedVariation, 0.0f, 20.0f);
    t.field("NPCAnimator", &npcFactory::NPCAnimator);
    t.field("maxDepth", &npcFactory::maxDepth, 0, 1000);
    t.op("AddNPCtemplate", &npcFactory::AddNPCtemplate);
    t.op("RemoveNPCtemplate", &npcFactory::RemoveNPCtemplate);
    t.op("randomPointOnNavMesh", &npcFactory::randomPointOnNavMesh);
    t.op("CreateNPC", &npcFactory::CreateNPCCommand);
}

void npcFactory::awake() {
    // Overwrites whatever seekRange was configured; the defaults give 1000 × 0.05 = 50. Later
    // changes to envRange or seekFraction do not reach it by themselves.
    seekRange = envRange * seekFraction;
}

// The new slot is empty, and CreateNPC returns nullptr if it draws the slot before a template is
// put in.
void npcFactory::AddNPCtemplate() {
    NPCModels.emplace_back();
}

void npcFactory::RemoveNPCtemplate(int index) {
    if (index < 0 || static_cast<size_t>(index) >= NPCModels.size()) {
        Log::error(str(describe(), ": RemoveNPCtemplate(", index, ") is outside the ", NPCModels.size(),
                       " template slots"));
        return;
    }
    // Later templates move down by one, so an index noted earlier may now mean another template.
    NPCModels.erase(NPCModels.begin() + index);
}

// A higher starting depth leaves fewer tries: with maxDepth 10, a depth of 8 allows three.
// Negative depths count as 0.
vec3 npcFactory::randomPointOnNavMesh(int depth) {
    const vec3 c = center ? center->position() : transform().position();
    // The draws one after another rather than nested: the same maxDepth + 1 tries at most.
    for (int d = std::max(depth, 0); d <= maxDepth; ++d) {
        // Uniform in the unit disc.
        float r = std::sqrt(pedestrians::randomRange(0.0f, 1.0f));
        float a = pedestrians::randomRange(0.0f, 2.0f * kPi);
        // The square root spreads points evenly by area: a draw of 0.25 gives r = 0.5, so a
        // quarter of the draws fall within half the radius, which holds a quarter of the disc.
        vec3 p = c + vec3(r * std::cos(a), 0.0f, r * std::sin(a)) * envRange;
        NavMeshHit hit;
        if (NavMesh::samplePosition(p, hit, seekRange, NavMesh::kAllAreas)) return hit.position;
    }
    return vec3(0.0f);
}

GameObject* npcFactory::CreateNPC() {
    vec3 position = randomPointOnNavMesh(0);
    if (NPCModels.empty()) {
        Log::error(describe() + ": NPCModels is empty; no walker can be made");
        return nullptr;
    }
    const TemplateRef& model = NPCModels[static_cast<size_t>(pedestrians::randomIndex(static_cast<int>(NPCModels.size())))];
    if (model.empty()) {
        Log::error(describe() + ": an NPCModels slot is empty");
        return nullptr;
    }
    quat rotation = angleAxis(pedestrians::randomRange(0.0f, 360.0f), kUp);
    GameObject* parent = NPCparent ? &NPCparent->gameObject() : nullptr;
    GameObject* npc = Runtime::get().instantiate(model.name, position, rotation, parent);
    if (!npc) return nullptr;
    auto& walker = npc->getComponent<npcIndividual>() ? *npc->getComponent<npcIndividual>()
                                                      : npc->addComponent<npcIndividual>();
    if (NavMeshAgent* agent = npc->getComponent<NavMeshAgent>())
        agent->avoidancePriority = static_cast<int>(std::floor(pedestrians::randomRange(0.0f, 99.0f)));
    else
        Log::error("New NPC does not have a NavMeshAgent.");
    // The variation only slows a walker: a usual speed of 1 with a variation of 0.2 gives 0.8 to
    // 1.
    walker.usualSpeed = usualSpeed + pedestrians::randomRange(-usualSpeedVariation, 0.0f);
    return npc;
}

}  // namespace tobbin
