#include "game/population/pedestrians/AICharacterControl.h"

#include <cmath>
#include <limits>

#include "game/population/pedestrians/CivillianAI.h"
#include "game/population/pedestrians/PedestrianRandom.h"
#include "game/population/pedestrians/ThirdPersonCharacter.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Registration.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/Rigidbody.h"

namespace tobbin {
namespace {

// As the walkers: the path is never shorter than the straight line, so far from the goal the
// exact path length need not be measured.
constexpr float kNearMargin = 5.0f;
// How strongly the move bends towards the leading agent, per metre of gap.
constexpr float kCatchUp = 1.0f;
constexpr int kWalkableAreaMask = 1;

}  // namespace

TOBBIN_REGISTER(AICharacterControl) {
    t.field("agent", &AICharacterControl::agent);
    t.field("character", &AICharacterControl::character);
    t.field("playerRoot", &AICharacterControl::playerRoot);
    t.field("deathSoundClips", &AICharacterControl::deathSoundClips);
    t.field("minBoundsPoint", &AICharacterControl::minBoundsPoint);
    t.field("maxBoundsPoint", &AICharacterControl::maxBoundsPoint);
    t.field("boundsSize", &AICharacterControl::boundsSize);
    t.op("MuckAbout", &AICharacterControl::MuckAbout);
    t.op("GetRandomTargetPoint", &AICharacterControl::GetRandomTargetPointCommand);
    t.op("DisableRagdoll", &AICharacterControl::DisableRagdoll);
    t.op("killByVehicle", &AICharacterControl::killByVehicle);
}

void AICharacterControl::start() {
    agent = Ref<NavMeshAgent>(gameObject().getComponentInChildren<NavMeshAgent>(true));
    character = Ref<ThirdPersonCharacter>(getComponent<ThirdPersonCharacter>());
    if (NavMeshAgent* a = agent.tryGet()) {
        a->updateRotation = false;
        // The body is moved by the physics; the agent keeps its own simulated position.
        a->updatePosition = false;
    } else {
        Log::error(describe() + ": no NavMeshAgent on the object or below it; the wanderer stands");
    }
    if (!character) Log::error(describe() + ": no ThirdPersonCharacter; the wanderer cannot walk");
    started_ = true;
}

void AICharacterControl::update() {
    NavMeshAgent* a = agent.tryGet();
    if (!a || !a->isActiveAndEnabled()) return;
    if (a->pathPending()) return;
    if (!a->isStopped()) MuckAbout();

    const vec3 body = transform().position();
    vec3 lead = a->nextPosition() - body;
    lead.y = 0.0f;
    const float gap = glm::length(lead);
    a->setIsStopped(gap > kLeadDistance);

    const float stop = a->stoppingDistance;
    bool going = gap > 0.3f;
    if (!going) {
        going = a->hasPath() && glm::distance(a->nextPosition(), a->destination()) > stop + kNearMargin;
        if (!going) going = a->remainingDistance() > stop;
    }
    vec3 move = going ? (a->desiredVelocity() + lead * kCatchUp) * 0.5f : vec3(0.0f);
    if (ThirdPersonCharacter* c = character.tryGet()) c->Move(move, false, false);
}

void AICharacterControl::MuckAbout() {
    NavMeshAgent* a = agent.tryGet();
    if (!a || glm::length(a->desiredVelocity()) >= 0.1f) return;
    bool found = false;
    vec3 target = GetRandomTargetPoint(found);
    // A search that found nothing has no place to give: the next frame draws again.
    if (found) a->setDestination(target);
}

vec3 AICharacterControl::GetRandomTargetPoint(bool& found) {
    found = false;
    if (boundsSize < 0.0f) {
        const float inf = std::numeric_limits<float>::infinity();
        minBoundsPoint = vec3(inf);
        maxBoundsPoint = vec3(-inf);
        for (const vec3& v : NavMesh::calculateTriangulation().vertices) {
            minBoundsPoint = glm::min(minBoundsPoint, v);
            maxBoundsPoint = glm::max(maxBoundsPoint, v);
        }
        float size = glm::distance(minBoundsPoint, maxBoundsPoint);
        // An empty mesh has infinite corners: nothing to draw from, and asked again next time.
        if (!std::isfinite(size)) return transform().position();
        boundsSize = size;
    }
    vec3 p(pedestrians::randomRange(minBoundsPoint.x, maxBoundsPoint.x),
           pedestrians::randomRange(minBoundsPoint.y, maxBoundsPoint.y),
           pedestrians::randomRange(minBoundsPoint.z, maxBoundsPoint.z));
    NavMeshHit hit;
    found = NavMesh::samplePosition(p, hit, boundsSize / 100.0f, kWalkableAreaMask);
    return hit.position;
}

int AICharacterControl::DisableRagdoll(bool active) {
    Transform* root = playerRoot.tryGet();
    if (!root) return 0;
    // A rig with its own limp body lets that go as one (its joints and their limits included).
    if (Ragdoll* ragdoll = root->gameObject().getComponentInChildren<Ragdoll>(true)) {
        if (active && glm::length(blow_) > 0.0f) ragdoll->fallTowards(blow_);
        ragdoll->DisableRagdoll(active);
        if (active && glm::length(blow_) > 0.0f) ragdoll->addVelocity(blow_ * kBlowShare);
        return 1;
    }
    int count = 0;
    for (Rigidbody* rb : root->gameObject().getComponentsInChildren<Rigidbody>(true)) {
        rb->setIsKinematic(!active);
        ++count;
    }
    for (Collider* c : root->gameObject().getComponentsInChildren<Collider>(true))
        c->setEnabled(active);
    return count;
}

void AICharacterControl::onCollisionEnter(const Collision& collision) {
    if (killed_ || !collision.collider || !collision.collider->gameObject().compareTag("Vehicle")) return;
    const Rigidbody* other = collision.rigidbody ? collision.rigidbody : collision.collider->attachedRigidbody();
    if (!other || !(glm::length(other->velocity()) > kKillSpeed)) return;
    blow_ = other->velocity();
    killByVehicle();
}

void AICharacterControl::killByVehicle() {
    if (killed_) return;
    killed_ = true;
    GameObject& self = gameObject();
    destroy(*this);
    if (auto* rb = self.getComponent<Rigidbody>()) rb->setIsKinematic(true);
    if (auto* c = self.getComponent<Collider>()) c->setIsTrigger(true);
    if (auto* a = self.getComponent<NavMeshAgent>()) destroy(*a);
    if (auto* c = self.getComponent<ThirdPersonCharacter>()) c->setEnabled(false);
    // The dead do not wave at the hero.
    if (auto* c = self.getComponent<CivillianAI>()) destroy(*c);
    // The rig falls as a ragdoll where it has one; a rig without one plays the characters' death.
    Animator* animator = self.getComponent<Animator>();
    if (DisableRagdoll(true) > 0) {
        if (animator) animator->setEnabled(false);
    } else if (animator) {
        animator->setBool("Dead", true);
    }
    if (!deathSoundClips.empty()) {
        if (auto* source = self.getComponent<AudioSource>()) {
            source->setClip(deathSoundClips[static_cast<size_t>(pedestrians::randomIndex(static_cast<int>(deathSoundClips.size())))]);
            source->play();
        }
    }
    // The whole object goes, and with it whatever counted it: once, whoever removes it first.
    destroy(self, kRemoveDelay);
}

}  // namespace tobbin
