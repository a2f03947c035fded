/*
 * Populates the surroundings of its own position with traffic cars and pedestrians. A repeating
 * pass can first move the object onto the hero, then places a pedestrian when the timer has run
 * down, and finally tries one car at each road node in reach. The registry supplies the templates
 * and the caps and holds the running totals, and each object spawned here is marked with a slot
 * that refers back to it. A new car also gets its heading, route and lateral place before the pass
 * goes on.
 */
#include "game/population/CreateAI.h"

#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "game/population/Dice.h"
#include "game/population/Node.h"
#include "game/population/PopulationSlot.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace tobbin {

TOBBIN_REGISTER(CreateAI) {
    t.field("nodeMask", &CreateAI::nodeMask);
    t.field("InstantiateTime", &CreateAI::InstantiateTime, 0.0f, 1e6f);
    t.field("humanTimer", &CreateAI::humanTimer, 0.0f, 1e6f);
    t.field("createVehicles", &CreateAI::createVehicles);
    t.field("createHumans", &CreateAI::createHumans);
    t.field("AIVehicle", &CreateAI::AIVehicle);
    t.field("AiVehicleCreated", &CreateAI::AiVehicleCreated);
    t.field("offsetDistance", &CreateAI::offsetDistance, 0.0f, 1000.0f);
    t.field("randomWay", &CreateAI::randomWay);
    t.field("followPlayer", &CreateAI::followPlayer);
    t.field("hiddenSpawn", &CreateAI::hiddenSpawn);
    // awake() schedules the pass by this same string, so the two have to change together.
    t.op("MoveTrafficCars", &CreateAI::MoveTrafficCars);
}

namespace {

AIContoller* liveRegistry() {
    AIContoller* r = AIContoller::manager.get();
    return r && r->isAttached() ? r : nullptr;
}

// Marks a new object as counted by the registry in the counters given.
void mark(GameObject& o, AIContoller& registry, bool human, bool vehicle) {
    auto& slot = o.addComponent<PopulationSlot>();
    slot.human = human;
    slot.vehicle = vehicle;
    slot.registry = Ref<AIContoller>(&registry);
}

// The tag is read from the object holding the collider, not from its root. An empty second tag is
// left out of the test.
bool anyTagged(const vec3& centre, float radius, std::string_view a, std::string_view b = {}) {
    for (Collider* c : Physics::overlapSphere(centre, radius)) {
        const GameObject& o = c->gameObject();
        if (o.compareTag(a) || (!b.empty() && o.compareTag(b))) return true;
    }
    return false;
}

}  // namespace

void CreateAI::awake() { invokeRepeating("MoveTrafficCars", kFirstPass, kPassPeriod); }

// Tests a box reaching kHiddenBox to each side of the point, since a car near the edge of the view
// could show while its centre does not.
bool CreateAI::seenByACamera(const vec3& point) const {
    const vec3 half(kHiddenBox);
    const Bounds box{point - half, point + half};
    for (Camera* c : Camera::allCameras())
        if (c->sees(box)) return true;
    return false;
}

void CreateAI::MoveTrafficCars() {
    AIContoller* registry = liveRegistry();
    if (!registry) {
        if (!warnedNoRegistry_) {
            warnedNoRegistry_ = true;
            Log::warning(describe() + ": no AIContoller in the scene; nothing is spawned");
        }
        return;
    }
    // Has to come before the spawning below, which measures from this position.
    if (followPlayer) {
        if (Transform* hero = registry->player.tryGet()) transform().setPosition(hero->position());
    }
    if (createHumans && !registry->humanTemplates.empty()) {
        // The exact comparison works because the countdown stops on zero. With InstantiateTime at
        // 3 the following passes leave 2, 1 and 0, and the fourth spawns again. The timer restarts
        // even when no pedestrian could be placed.
        if (humanTimer == 0.0f) {
            const auto& list = registry->humanTemplates;
            CeateAIHuman(list[static_cast<size_t>(dice::between(0, static_cast<int>(list.size()) - 1))].name);
            humanTimer = InstantiateTime;
        } else {
            // The pass comes once a second, so the timer loses a second per pass.
            humanTimer = moveTowards(humanTimer, 0.0f, kPassPeriod);
        }
    }
    if (!createVehicles || registry->vehicleTemplates.empty()) return;
    const vec3 centre = transform().position();
    // Copied first: a new car's colliders join the world while the list is walked.
    const std::vector<Collider*> found = Physics::overlapSphere(centre, kSearchRadius, nodeMask);
    std::vector<Ref<Node>> nodes;
    nodes.reserve(found.size());
    for (Collider* c : found) {
        GameObject& o = c->gameObject();
        const float d = glm::distance(centre, o.transform().position());
        // The sphere also finds colliders that only reach into it, so the distance to the object's
        // origin is checked separately. A node exactly at the centre is skipped.
        if (!(d > 0.0f && d < kNodeReach)) continue;
        if (Node* n = o.getComponent<Node>()) nodes.emplace_back(n);
    }
    for (auto& ref : nodes) {
        if (Node* n = ref.tryGet()) InstantiateVehicle(n);
    }
}

void CreateAI::InstantiateVehicle(Node* CurrentNode) {
    AIContoller* registry = liveRegistry();
    if (!CurrentNode || !registry) return;
    const vec3 at = CurrentNode->transform().position();
    const bool free = !anyTagged(at, offsetDistance, "Vehicle");
    const auto& list = registry->vehicleTemplates;
    AIVehicle = list.empty() ? TemplateRef{}
                             : list[static_cast<size_t>(dice::between(0, static_cast<int>(list.size()) - 1))];
    if (!free || AIVehicle.empty()) return;
    if (registry->currentVehicles >= registry->maxVehicles) return;

    // The direction is drawn first: a node without the link it would drive to gets no car, and
    // nothing is counted for it.
    const bool twoWay = CurrentNode->mode == "TwoWay";
    // 1 drives towards previousNode, 2 towards nextNode; any mode other than "TwoWay" keeps 2.
    int way = 2;
    if (twoWay) way = randomWay = dice::between(1, 2);
    Transform* target = way == 1 ? CurrentNode->previousNode.tryGet() : CurrentNode->nextNode.tryGet();
    if (!target) return;
    if (hiddenSpawn && seenByACamera(at)) return;

    RaycastHit ground;
    if (!Physics::raycast(at, vec3(0.0f, -1.0f, 0.0f), ground)) return;
    GameObject* car = Runtime::get().instantiate(AIVehicle.name, ground.point + vec3(0.0f, kLift, 0.0f), quat(1, 0, 0, 0));
    if (!car) return;
    // Counted before the driver is looked up, so a car without one still takes a place under
    // maxVehicles.
    registry->currentVehicles = saturatingAdd(registry->currentVehicles, 1);
    mark(*car, *registry, false, true);
    AiVehicleCreated = Ref<GameObject>(car);
    car->setName("AIVehicle");
    // The `class` keyword is needed because the member AIVehicle hides the type of that name here.
    class AIVehicle* driver = car->getComponent<class AIVehicle>();
    if (!driver) return;

    Transform& t = car->transform();
    vec3 look = target->position() - t.position();
    // Flattened so that a slope does not pitch the car; a zero vector cannot be normalized, hence
    // the check.
    look.y = 0.0f;
    if (sqrMagnitude(look) > 0.0f) t.setRotation(lookRotation(glm::normalize(look), kUp));
    driver->currentNode = Ref<Transform>(&CurrentNode->transform());
    driver->nextNode = Ref<Transform>(target);
    const float w = CurrentNode->widthDistance;
    if (twoWay) {
        // Must agree with the target chosen above: Left keeps following previousNode links.
        driver->wayMove = way == 1 ? WayMove::Left : WayMove::Right;
        driver->myStatue = way == 1 ? "NextPoint" : "PreviousPoint";
        // The offset is along the car's own x axis, so the rotation must be set first. With w = 4,
        // cars facing opposite ways stand 4 to opposite sides of the node.
        t.setPosition(t.transformPoint(vec3(w, 0.0f, 0.0f)));
    } else {
        driver->wayMove = WayMove::Right;
        driver->myStatue = "PreviousPoint";
        // With w = 4 the draw from -4 to 4 is halved, leaving the car within 2 of the node's
        // centre line.
        t.setPosition(t.transformPoint(vec3(dice::range(-w, w) * 0.5f, 0.0f, 0.0f)));
    }
}

void CreateAI::CeateAIHuman(const std::string& AIHuman) {
    AIContoller* registry = liveRegistry();
    if (!registry || AIHuman.empty()) return;
    vec3 r;
    dice::inBall(kSearchRadius, r.x, r.y, r.z);
    NavMeshHit hit;
    if (!NavMesh::samplePosition(transform().position() + r, hit, kSearchRadius)) return;
    // Checked at the snapped position, which can lie well away from the point drawn. A refusal is
    // not retried within this call.
    if (anyTagged(hit.position, kHumanClearance, "Human", "Vehicle")) return;
    if (registry->currentHumans >= registry->maxHumans) return;
    GameObject* human = Runtime::get().instantiate(AIHuman, hit.position, quat(1, 0, 0, 0));
    if (!human) return;
    registry->currentHumans = saturatingAdd(registry->currentHumans, 1);
    mark(*human, *registry, true, false);
}

}  // namespace tobbin
