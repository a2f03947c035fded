#pragma once
// A bystander's reaction to the hero: when the hero's body comes into the pedestrian's trigger
// volume, the pedestrian stops, waves, yells or gets angry and says something; when he leaves, it
// walks on. The hero's detector switches this component on and off with the walking, but the
// contacts reach it either way.

#include "platform/core/Component.h"

namespace tobbin {

class Animator;
class Collider;

class CivillianAI : public Component {
public:
    static constexpr const char* kReactions[3] = {"Waving", "Yelling", "Angry"};

    void awake() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    Ref<Animator> AnimationController;

    // The reaction drawn last (1 Waving, 2 Yelling, 3 Angry; 0 none yet), for the console.
    int lastReaction = 0;
};

// Switches a pedestrian's walking on or off: its navigation agent and whichever walking
// component it has (a wanderer has no npcIndividual, a killed one has lost its agent).
void setPedestrianWalking(GameObject& pedestrian, bool on);

}  // namespace tobbin
