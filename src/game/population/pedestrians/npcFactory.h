#pragma once
// Creates waypoint walkers from a list of templates at random points of the navigation mesh round
// a centre. Its operations are called from the console or from controls, not by other game code.

#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Registration.h"

namespace tobbin {

class npcFactory : public Component {
public:
    void awake() override;

    void AddNPCtemplate();
    void RemoveNPCtemplate(int index);
    // A point of the mesh near a random point of the creation area; the zero vector when
    // maxDepth + 1 draws found none.
    vec3 randomPointOnNavMesh(int depth);
    // One walker of a random template at a random point and heading; nullptr when the template
    // could not be made.
    GameObject* CreateNPC();
    void CreateNPCCommand() { CreateNPC(); }

    std::vector<TemplateRef> NPCModels;
    Ref<Transform> center;
    float envRange = 1000.0f;
    float seekFraction = 0.05f;
    float seekRange = 50.0f;
    Ref<Transform> NPCparent;
    float usualSpeed = 1.0f;
    float usualSpeedVariation = 0.2f;
    ControllerRef NPCAnimator;
    int maxDepth = 10;
};

}  // namespace tobbin
