/*
 * Answers trigger contacts from objects tagged Player. Entry draws a reaction, fires its animator
 * trigger, asks for a spoken remark and then stops the walk; exit fires the idle trigger and
 * starts the walk again. Both go through setPedestrianWalking, which looks up each walking
 * component and passes over those the pedestrian does not have.
 */
#include "game/population/pedestrians/CivillianAI.h"

#include "game/population/pedestrians/AICharacterControl.h"
#include "game/population/pedestrians/ExternalSoundManager.h"
#include "game/population/pedestrians/PedestrianRandom.h"
#include "game/population/pedestrians/ThirdPersonCharacter.h"
#include "game/population/pedestrians/npcIndividual.h"
#include "platform/anim/Animator.h"
#include "platform/core/Registration.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"

namespace tobbin {

TOBBIN_REGISTER(CivillianAI) {
    t.field("AnimationController", &CivillianAI::AnimationController);
    t.field("lastReaction", &CivillianAI::lastReaction);
}

void setPedestrianWalking(GameObject& pedestrian, bool on) {
    if (auto* agent = pedestrian.getComponent<NavMeshAgent>()) agent->setEnabled(on);
    if (auto* walker = pedestrian.getComponent<npcIndividual>()) walker->setEnabled(on);
    if (auto* wanderer = pedestrian.getComponent<AICharacterControl>()) wanderer->setEnabled(on);
    // Only stopping needs a word to the motor: when walking resumes, the next Move writes the
    // blend parameters afresh.
    if (!on) {
        if (auto* motor = pedestrian.getComponent<ThirdPersonCharacter>()) motor->stand();
    }
}

void CivillianAI::awake() {
    // Taken when the pedestrian is made, not when the detector first switches this on: the hero
    // may walk into it before that.
    AnimationController = Ref<Animator>(getComponent<Animator>());
    if (!AnimationController) Log::error(describe() + ": no Animator; the pedestrian cannot react");
}

void CivillianAI::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    // An index of 2 gives lastReaction 3 and the trigger kReactions[2], Angry; adding 1 keeps 0
    // free for no reaction yet.
    lastReaction = 1 + pedestrians::randomIndex(3);
    if (Animator* a = AnimationController.tryGet()) a->setTrigger(kReactions[lastReaction - 1]);
    if (ExternalSoundManager* speech = ExternalSoundManager::instance.get()) speech->PlayMaleCivillianSpeech();
    setPedestrianWalking(gameObject(), false);
}

void CivillianAI::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    if (Animator* a = AnimationController.tryGet()) a->setTrigger("HumanoidIdle");
    setPedestrianWalking(gameObject(), true);
}

}  // namespace tobbin
