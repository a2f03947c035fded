#include "game/population/AIVehicle.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>

#include "game/population/AIContoller.h"
#include "game/population/Dice.h"
#include "game/population/Node.h"
#include "game/population/WaysControl.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/math/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace tobbin {

TOBBIN_REGISTER_ENUM(VehicleStatus, {{"EmptyOff", 0}, {"EmptyOn", 1}, {"AI", 2}, {"Player", 3}});
TOBBIN_REGISTER_ENUM(WayMove, {{"Center", 1}, {"Right", 2}, {"Left", 3}});

TOBBIN_REGISTER(AIVehicle) {
    t.field("vehicleStatus", &AIVehicle::vehicleStatus);
    t.field("forwardSpeed", &AIVehicle::forwardSpeed, -1000.0f, 1000.0f);
    t.field("steerSpeed", &AIVehicle::steerSpeed, 0.0f, 1000.0f);
    t.field("nextNodeDistance", &AIVehicle::nextNodeDistance, 0.0f, 1000.0f);
    t.field("rayCastLentgh", &AIVehicle::rayCastLentgh, 0.0f, 100.0f);
    t.field("rayCastBackLentgh", &AIVehicle::rayCastBackLentgh, 0.0f, 100.0f);
    t.field("rayCastAngle", &AIVehicle::rayCastAngle, -100.0f, 100.0f);
    t.field("raycastPoint", &AIVehicle::raycastPoint);
    t.field("layerMask", &AIVehicle::layerMask);
    t.field("drawGozmos", &AIVehicle::drawGozmos);
    t.field("horn", &AIVehicle::horn);
    t.field("streetSense", &AIVehicle::streetSense);
    t.field("followMask", &AIVehicle::followMask);
    t.field("cruiseSpeed", &AIVehicle::cruiseSpeed, 0.0f, 1000.0f);
    t.field("currentNode", &AIVehicle::currentNode);
    t.field("nextNode", &AIVehicle::nextNode);
    t.field("lastNode", &AIVehicle::lastNode);
    t.field("wayMove", &AIVehicle::wayMove);
    t.field("oneWay", &AIVehicle::oneWay);
    t.field("nodeComponenet", &AIVehicle::nodeComponenet);
    t.field("myStatue", &AIVehicle::myStatue);
    t.field("waysActive", &AIVehicle::waysActive);
    t.field("wayActive", &AIVehicle::wayActive);
    t.field("randomWays", &AIVehicle::randomWays);
    t.field("widthDistance", &AIVehicle::widthDistance);
    t.field("minWidthDistance", &AIVehicle::minWidthDistance);
    t.field("maxWidthDistance", &AIVehicle::maxWidthDistance);
    t.field("AIAccel", &AIVehicle::AIAccel);
    t.field("AISteer", &AIVehicle::AISteer);
    t.field("AIBrake", &AIVehicle::AIBrake);
    t.field("vehicleSpeed", &AIVehicle::vehicleSpeed);
    t.field("automaticGear", &AIVehicle::automaticGear);
    t.field("neutralGear", &AIVehicle::neutralGear);
    t.field("currentGear", &AIVehicle::currentGear);
    t.field("motorRPM", &AIVehicle::motorRPM);
    t.field("powerShift", &AIVehicle::powerShift);
    t.field("AIActive", &AIVehicle::AIActive);
    t.field("currentFwdSpeed", &AIVehicle::currentFwdSpeed);
    t.field("raycastSteer", &AIVehicle::raycastSteer);
    t.field("targetAngle", &AIVehicle::targetAngle);
    t.field("RearGear", &AIVehicle::RearGear);
    t.field("waitingTime", &AIVehicle::waitingTime);
    t.field("stopTimer", &AIVehicle::stopTimer);
    t.field("hittingTimer", &AIVehicle::hittingTimer);
    t.field("player", &AIVehicle::player);
    t.field("move", &AIVehicle::move);
    t.field("ShouldMovePos", &AIVehicle::ShouldMovePos);
    t.field("backUpStill", &AIVehicle::backUpStill);
    t.field("holdReason", &AIVehicle::holdReason);
    t.field("insideJunction", &AIVehicle::insideJunction);
    t.field("enteredFrom", &AIVehicle::enteredFrom);
    t.op("AIControl", &AIVehicle::AIControl);
}

namespace {

// The sensors: origin x on the sensor point's x axis, direction factors a (sideways) and b
// (forwards, also the length), cast in this order.
struct Sensor {
    float x, a, b;
};
constexpr Sensor kSensors[6] = {{-1, -1, 7}, {0, 0, 10}, {1, 1, 7}, {-1, -3, 6}, {0, 0, 0}, {1, 3, 6}};
constexpr int kRearSensor = 4;

bool parseWholeNumber(const std::string& s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

Ref<Transform> wayOf(WaysControl& j, int i) {
    switch (i) {
        case 1:
            return j.way1;
        case 2:
            return j.way2;
        case 3:
            return j.way3;
        default:
            return j.way4;
    }
}

int wayModeOf(const WaysControl& j, int i) {
    switch (i) {
        case 1:
            return j.way1Mode;
        case 2:
            return j.way2Mode;
        case 3:
            return j.way3Mode;
        default:
            return j.way4Mode;
    }
}

vec3 flat(const vec3& v) {
    return {v.x, 0.0f, v.z};
}

}  // namespace

void AIVehicle::warnOnce(bool& flag, const std::string& message) {
    if (flag) return;
    flag = true;
    Log::warning(describe() + ": " + message);
}

AIVehicle* AIVehicle::pullFrom(GameObject& hit) {
    // The car is the nearest object above the collider that drives a traffic component: cars
    // stand in groups in the city (the parked ones), so the top of the hierarchy may be the group.
    AIVehicle* car = hit.getComponentInParent<AIVehicle>();
    if (car) car->move = true;
    return car;
}

void AIVehicle::start() {
    if (AIContoller* registry = AIContoller::manager.get(); registry && registry->isAttached())
        player = registry->player;
    currentFwdSpeed = forwardSpeed;
    if (vehicleStatus == VehicleStatus::AI) {
        AIActive = true;
        if (Transform* node = currentNode.tryGet()) {
            if (Node* n = node->gameObject().getComponent<Node>(); n && n->mode == "OnWay") oneWay = true;
        }
    } else {
        AIActive = false;
    }
    GameObject* target = nullptr;
    if (Scene* scene = gameObject().scene()) target = scene->find("ShouldMovePos");
    ShouldMovePos = Ref<GameObject>(target);
}

void AIVehicle::drag() {
    GameObject* destination = ShouldMovePos.tryGet();
    if (!destination) {
        // Without a destination there is nowhere to drag the car to: the pull does not start.
        move = false;
        warnOnce(warnedNoPull_, "the rope pulled this car but the scene has no \"ShouldMovePos\"; it stays");
        return;
    }
    const vec3 to = destination->transform().position();
    const vec3 at = moveTowards(transform().position(), to, kDragStep);
    transform().setPosition(at);
    if (at == to) {
        move = false;
        vehicleStatus = VehicleStatus::EmptyOn;
    }
}

void AIVehicle::slowDown() {
    if (vehicleSpeed > kSlowDownSpeed) currentFwdSpeed -= 1.0f;
}

void AIVehicle::stuck(float minWait, float maxWait) {
    if (waitingTime == 0.0f && !RearGear) {
        waitingTime = dice::range(minWait, maxWait);
        if (beyondKerb_) waitingTime = std::min(waitingTime, kKerbWait);
        if (AudioSource* h = horn.tryGet()) h->play();
    }
    RearGear = true;
}

void AIVehicle::sense(float& left, float& right, bool& contact) {
    Transform* eye = raycastPoint.tryGet();
    if (!eye) {
        warnOnce(warnedNoPoint_, "raycastPoint is not set; the sensors look from the car's own origin");
        eye = &transform();
    }
    for (int k = 0; k < 6; ++k) {
        const Sensor& s = kSensors[k];
        const float b = k == kRearSensor ? -rayCastBackLentgh : s.b;
        const float length = b * rayCastLentgh;
        // The rear ray's length is negative, so it never finds anything: left so on purpose.
        if (!(length > 0.0f)) continue;
        const vec3 origin = eye->transformPoint(vec3(s.x, 0.0f, 0.0f));
        const vec3 dir = eye->transformDirection(vec3(s.a * rayCastAngle, 0.0f, length));
        if (sqrMagnitude(dir) == 0.0f) continue;
        RaycastHit hit;
        if (!Physics::raycast(origin, glm::normalize(dir), hit, length, layerMask, QueryTriggers::Ignore))
            continue;
        const float d = hit.distance;
        switch (k) {
            case 0:
            case 3:
                slowDown();
                left = 10.0f - d;
                if (d < 0.5f) stuck(2.0f, 5.0f);
                break;
            case 1:
                left = 5.0f;
                if (d < 5.0f) stuck(5.0f, 10.0f);
                break;
            case 2:
            case 5:
                slowDown();
                right = d - 10.0f;
                if (d < 0.5f) stuck(2.5f, 5.0f);
                break;
            default:
                break;
        }
        contact = true;
    }
    // Someone pressed against the bumper is inside the rays' first point, where they see
    // nothing: a car that touches whatever moves waits, then backs off, as for anything close
    // ahead, and gives a pedestrian room to walk on.
    if (followMask != 0) {
        const vec3 nose = eye->position() + eye->forward() * kNoseReach;
        // A few at the bumper are plenty, and a buffer on the stack costs no allocation a step.
        std::array<Collider*, 16> touching{};
        const int count =
            Physics::overlapSphere(nose, kNoseReach, touching, followMask, QueryTriggers::Ignore);
        for (int i = 0; i < count; ++i) {
            GameObject* root = &touching[static_cast<size_t>(i)]->gameObject();
            while (root->parent())
                root = root->parent();
            if (root == &gameObject()) continue;
            stuck(2.0f, 4.0f);
            contact = true;
            break;
        }
    }
}

bool AIVehicle::kerbAt(std::initializer_list<vec3> points) const {
    // The ground is what the sensors see that moves nowhere: the ray skips the car's own layer
    // and whatever the bumper check watches (cars, characters, pedestrians).
    const int groundMask = layerMask & ~followMask & ~(1 << gameObject().layer());
    constexpr float kAbove = 1.5f, kReach = 3.0f;
    const vec3 centre = transform().position();
    RaycastHit under;
    if (!Physics::raycast(centre + vec3(0, kAbove, 0), vec3(0, -1, 0), under, kReach, groundMask,
                          QueryTriggers::Ignore))
        return false;  // nothing under the car to measure from (a ramp, a drop): no opinion
    for (const vec3& point : points) {
        RaycastHit there;
        // No ground there at all is an edge (the quay, the end of the map): no place to drive onto.
        if (!Physics::raycast(vec3(point.x, centre.y + kAbove, point.z), vec3(0, -1, 0), there, kReach,
                              groundMask, QueryTriggers::Ignore) ||
            there.point.y > under.point.y + kKerbStep)
            return true;
    }
    return false;
}

bool AIVehicle::kerbBehind() const {
    const Transform* eye = raycastPoint.tryGet();
    // The sensor point sits just before the nose: as far behind the centre lies just past the tail.
    const float tail = eye ? std::abs(transform().inverseTransformPoint(eye->position()).z) : 2.5f;
    return kerbAt({transform().position() - flat(transform().forward()) * tail});
}

void AIVehicle::fixedUpdate() {
    const float dt = Time::deltaTime();
    if (move) drag();
    if (!AIActive) return;

    // Which way the car rolls: its speed reads the same forwards and backwards.
    const vec3 here = transform().position();
    forwardMotion_ =
        dt > 0.0f && hasLastPosition_ ? glm::dot(here - lastPosition_, transform().forward()) / dt : 0.0f;
    lastPosition_ = here;
    hasLastPosition_ = true;

    AIBrake = false;
    currentFwdSpeed = forwardSpeed;
    if (raycastSteer != 0.0f) raycastSteer = smoothStep(raycastSteer, 0.0f, dt * 10.0f);
    // The decay never reaches zero by itself, and its tail of tiny values is slow arithmetic.
    if (std::abs(raycastSteer) < 1e-4f) raycastSteer = 0.0f;

    float left = 0.0f, right = 0.0f;
    bool contact = false;
    sense(left, right, contact);

    Transform* eye = raycastPoint.tryGet();
    const vec3 eyePos = eye ? eye->position() : transform().position();
    if (Transform* hero = player.tryGet();
        hero && glm::distance(eyePos, hero->position()) < kHeroBrakeDistance)
        AIBrake = true;

    if (RearGear) {
        if (waitingTime != 0.0f) {
            waitingTime = moveTowards(waitingTime, 0.0f, dt);
            // On the street a car that has found something close ahead stops while it waits:
            // coasting on at speed it ran a few car lengths on, over the kerb at a corner.
            if (streetSense) AIBrake = true;
        } else if (contact) {
            if (stopTimer != kStopTime) {
                stopTimer = moveTowards(stopTimer, kStopTime, dt);
                AIBrake = true;
            }
            hittingTimer = 0.0f;
        } else {
            hittingTimer = moveTowards(hittingTimer, kClearTime, dt);
            if (hittingTimer == kClearTime) {
                stopTimer = 0.0f;
                RearGear = false;
            }
        }
        // Backing up against something behind: after a few still seconds the phase is given up.
        if (RearGear && stopTimer == kStopTime) {
            if (!backingUp_) backUpFrom_ = here;
            backingUp_ = true;
            backUpStill = std::abs(vehicleSpeed) < kBackUpStillSpeed ? backUpStill + dt : 0.0f;
            // A car length back is room enough to steer round: backing on would cross the
            // pavement or the junction behind.
            // Nor onto the pavement: a car backed over the kerb stands among the pedestrians, and
            // a corner behind it is no room to steer round.
            if (backUpStill >= kBackUpGiveUp || glm::distance(flat(here), flat(backUpFrom_)) > kBackUpReach ||
                (streetSense && kerbBehind())) {
                backUpStill = 0.0f;
                stopTimer = 0.0f;
                hittingTimer = 0.0f;
                RearGear = false;
            }
        } else {
            backUpStill = 0.0f;
            backingUp_ = false;
        }
    } else {
        backingUp_ = false;
    }

    if (!AIBrake && !RearGear)
        AIAccel = currentFwdSpeed / 50.0f;
    else if (stopTimer == kStopTime)
        AIAccel = currentFwdSpeed / -100.0f;
    else
        AIAccel = 0.0f;

    raycastSteer = smoothStep(raycastSteer, (left + right) * 50.0f, dt * 5.0f);
    const float divisor = stopTimer == 0.0f ? 60.0f : -40.0f;

    AIControl();

    Transform* next = nextNode.tryGet();
    if (!next) {
        // Nowhere to go: brake and hold the wheel where it was.
        warnOnce(warnedNoNext_, "no next node to drive to; the car stops");
        AIBrake = true;
        AIAccel = 0.0f;
        return;
    }
    AISteer = smoothStep(AISteer, targetAngle / divisor, steerSpeed / 3.0f);
    float angle;
    Transform* from =
        currentNode.tryGet() && currentNode.tryGet() != next ? currentNode.tryGet() : lastNode.tryGet();
    // Keeping to the street, the sensors nudge the wheel rather than throw it: a glimpse of
    // something at the kerb must not send the car over the pavement.
    float nudge = streetSense ? std::clamp(raycastSteer, -kSenseSteerLimit, kSenseSteerLimit) : raycastSteer;
    beyondKerb_ = false;
    if (streetSense && from && from != next) {
        // The lane lies to the right of the road, not of the car: through a turn the car aims
        // into the lane it turns into instead of cutting across the corner.
        const vec3 along = normalizedOrZero(flat(next->position() - from->position()));
        const vec3 right(along.z, 0.0f, -along.x);
        vec3 aim = next->position() + right * widthDistance;
        // Nor past the kerb: a car edged over by what it sees beside it in a queue, or shoved
        // there, turns back into its lane a few metres on instead of at the next node, and the
        // sensors may not edge it further out.
        const vec3 offset = flat(transform().position() - from->position());
        const float lateral = glm::dot(offset, right);
        const float kerb = std::max(maxWidthDistance, widthDistance) + kKerbRoom;
        // Beyond the far kerb is out too: a car that swung wide through a turn onto the pavement
        // across the road.
        const bool outside = lateral > kerb || lateral < -kerb;
        beyondKerb_ = outside;
        if (outside) {
            const float ahead = std::min(glm::dot(offset, along) + kLaneReturnLead,
                                         glm::length(flat(next->position() - from->position())));
            aim = from->position() + along * ahead + right * widthDistance;
            nudge = lateral > 0.0f ? std::min(nudge, 0.0f) : std::max(nudge, 0.0f);
        }
        const vec3 local = transform().inverseTransformPoint(aim);
        angle = std::atan2(local.x, local.z) * 57.29578f;
        // Backing away, the turned wheels swing the tail further out: beyond the kerb it backs
        // straight.
        if (outside && RearGear) angle = nudge = 0.0f;
    } else {
        const vec3 local = transform().inverseTransformPoint(next->position());
        angle = std::atan2(local.x + widthDistance, local.z) * 57.29578f;
    }
    targetAngle = std::clamp(angle + nudge, -65.0f, 65.0f);
    // Turning hard on the street, the front wheels feel for the kerb: one there, the turn is too
    // tight from where the car is (it came into the junction wide, or was shoved) and it backs off
    // a little to take it again rather than drive over the pavement. Once in a while only: a car
    // wedged at a corner would otherwise back off for ever without moving.
    const double now = Time::timeSinceLevelLoad();
    if (streetSense && !RearGear && std::abs(targetAngle) > kKerbFeelAngle && forwardMotion_ > kRollingBack &&
        now >= kerbBackOffAfter_) {
        const Transform* nose = raycastPoint.tryGet();
        auto wheel = [&](float x) {
            return nose ? nose->transformPoint(vec3(x, 0.0f, 0.0f))
                        : transform().transformPoint(vec3(x, 0.0f, 2.5f));
        };
        if (kerbAt({wheel(kHalfTrack), wheel(-kHalfTrack)})) {
            kerbBackOffAfter_ = now + kKerbBackOffPause;
            stuck(0.5f, 1.0f);
            stopTimer = kStopTime;
        }
    }

    holdReason.clear();
    if (!streetSense) return;
    // Backing away is done at a walking pace: a car in reverse with its throttle held would race
    // backwards over the pavement.
    if (RearGear && AIAccel < 0.0f && vehicleSpeed > kBackUpSpeed) AIAccel = 0.0f;
    if (!RearGear && AIAccel >= 0.0f) roadRules();
    // Throttle on and going nowhere with nothing in sight: the nose is pressed into something the
    // rays cannot see from inside it. Honk and back away as a stuck car does.
    const bool stalled = !RearGear && AIAccel > 0.0f && holdReason.empty() && std::abs(vehicleSpeed) < 1.0f;
    stalled_ = stalled ? stalled_ + dt : 0.0f;
    if (stalled_ > kStallTime) {
        stalled_ = 0.0f;
        stuck(1.0f, 2.0f);
        stopTimer = kStopTime;
    }
}

void AIVehicle::AIControl() {
    Transform* eye = raycastPoint.tryGet();
    const vec3 eyePos = eye ? eye->position() : transform().position();
    if (Transform* next = nextNode.tryGet();
        next && glm::distance(eyePos, next->position()) < nextNodeDistance && currentNode.tryGet() != next)
        currentNode = nextNode;
    Transform* current = currentNode.tryGet();
    if (!current) return;
    if (WaysControl* junction = current->gameObject().getComponent<WaysControl>()) {
        if (!waysActive) {
            nextNode = RandomWay(nextNode, junction->ways);
            waysActive = true;
        }
        return;
    }
    Node* node = current->gameObject().getComponent<Node>();
    nodeComponenet = Ref<Node>(node);
    widthDistanceRefrash(node);
    if (node && wayMove == WayMove::Left) {
        lastNode = currentNode;
        nextNode = node->previousNode;
    } else if (node && wayMove == WayMove::Right) {
        lastNode = currentNode;
        nextNode = node->nextNode;
    }
    waysActive = false;
}

Ref<Transform> AIVehicle::RandomWay(Ref<Transform> node, int maxWays) {
    Transform* current = currentNode.tryGet();
    WaysControl* junction = current ? current->gameObject().getComponent<WaysControl>() : nullptr;
    Ref<Transform> result = node;
    // Only exits that are set, lead elsewhere than back where the car came from, and are among
    // the first min(ways, 4) take part: the draw always ends.
    int candidates[4];
    int count = 0;
    if (junction && maxWays > 1) {
        for (int i = 1; i <= std::min(maxWays, 4); ++i) {
            Ref<Transform> way = wayOf(*junction, i);
            if (way && way.tryGet() != lastNode.tryGet()) candidates[count++] = i;
        }
    }
    if (count == 0) {
        randomWays = 1;
    } else {
        const int r = candidates[dice::between(0, count - 1)];
        randomWays = r;
        Ref<Transform> exit = wayOf(*junction, r);
        Transform& e = *exit.tryGet();
        oneWay = wayModeOf(*junction, r) == 0;
        int number = 0;
        if (parseWholeNumber(e.gameObject().name(), number)) {
            wayMove = number > 1 ? WayMove::Left : WayMove::Right;
        } else {
            Node* exitNode = e.gameObject().getComponent<Node>();
            warnOnce(warnedName_, "exit '" + e.gameObject().path() +
                                      "' is not named with a whole number; its links decide the direction");
            wayMove = exitNode && exitNode->nextNode.tryGet() == current ? WayMove::Left : WayMove::Right;
        }
        Node* exitNode = e.gameObject().getComponent<Node>();
        myStatue = exitNode ? exitNode->nodeState : std::string();
        result = exit;
    }
    maxWidthDistance -= 0.1f;
    if (Transform* last = lastNode.tryGet()) widthDistanceRefrash(last->gameObject().getComponent<Node>());
    return result;
}

void AIVehicle::widthDistanceRefrash(Node* node) {
    if (!node) return;
    const float w = node->widthDistance;
    if (oneWay) {
        if (maxWidthDistance == w) return;
        maxWidthDistance = w;
        widthDistance = dice::range(-w, w);
    } else {
        minWidthDistance = kMinTwoWayOffset;
        if (maxWidthDistance == w) return;
        maxWidthDistance = std::clamp(w, kMinTwoWayOffset, kMaxTwoWayOffset);
        widthDistance = dice::range(kMinTwoWayOffset, maxWidthDistance);
    }
}

// ---- The rules of the road ----

float AIVehicle::lightAhead(WaysControl& junction, Transform& from) const {
    // The lamp a car sees is the one of the chain end it arrives by; a one-way street's arrival
    // end has none of its own and goes by the exit across the junction on the same line.
    // Beyond the cycle's range the lights stand still and nobody sees them: they hold nobody.
    AIContoller* registry = AIContoller::manager.get();
    Transform* hero = registry && registry->isAttached() ? registry->player.tryGet() : nullptr;
    if (!hero || glm::distance(hero->position(), junction.transform().position()) > WaysControl::kCycleRange)
        return static_cast<float>(TrafficMode::Go);
    Node* own = from.gameObject().getComponent<Node>();
    if (own && own->trafficNode) return static_cast<float>(own->trafficMode);
    const vec3 centre = junction.transform().position();
    const vec3 in = normalizedOrZero(flat(from.position() - centre));
    for (auto& ref : junction.waysConnected) {
        Node* n = ref.tryGet();
        if (!n || !n->trafficNode) continue;
        const vec3 out = normalizedOrZero(flat(n->transform().position() - centre));
        if (std::abs(glm::dot(in, out)) > 0.9f) return static_cast<float>(n->trafficMode);
    }
    return static_cast<float>(TrafficMode::Go);
}

void AIVehicle::leaveJunction() {
    if (WaysControl* j = insideJunction.tryGet()) {
        auto& list = j->crossing;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const WaysControl::Crossing& c) {
                                      AIVehicle* car = c.car.tryGet();
                                      return !car || car == this;
                                  }),
                   list.end());
    }
    insideJunction = Ref<WaysControl>();
    enteredFrom = Ref<Transform>();
}

bool AIVehicle::yieldsToEarlierWaiter(WaysControl& junction, Transform& from, float toLine, double now) {
    auto& list = junction.waiting;
    // Cars that went, went elsewhere or went away leave the list.
    std::erase_if(list, [&](const WaysControl::Crossing& w) {
        const AIVehicle* car = w.car.tryGet();
        if (!car || now - w.since > kWaitForget) return true;
        const Transform* next = car->nextNode.tryGet();
        return !next || &next->gameObject() != &junction.gameObject() ||
               car->insideJunction.tryGet() == &junction;
    });
    auto mine = std::find_if(list.begin(), list.end(),
                             [this](const WaysControl::Crossing& w) { return w.car.tryGet() == this; });
    if (mine == list.end()) {
        // Only a car at its line waits its turn; one still on the way is not yet in the queue.
        if (toLine > kWaitLine) return false;
        list.push_back({Ref<AIVehicle>(this), Ref<Transform>(&from), now});
        mine = std::prev(list.end());
    }
    const double since = mine->since;
    const vec3 centre = junction.transform().position();
    const vec3 in = normalizedOrZero(flat(from.position() - centre));
    for (const auto& w : list) {
        const AIVehicle* car = w.car.tryGet();
        const Transform* cameFrom = w.from.tryGet();
        if (car == this || !cameFrom) continue;
        // The same road queues behind its first car, and the road opposite goes with this one.
        if (std::abs(glm::dot(in, normalizedOrZero(flat(cameFrom->position() - centre)))) > 0.5f) continue;
        // One backing out of a scrape or stuck behind another is not waiting its turn.
        if (car->holdReason != "junction") continue;
        if (w.since < since || (w.since == since && std::less<const AIVehicle*>()(car, this))) return true;
    }
    return false;
}

void AIVehicle::stopWaiting(WaysControl& junction) {
    std::erase_if(junction.waiting, [this](const WaysControl::Crossing& w) {
        const AIVehicle* car = w.car.tryGet();
        return !car || car == this;
    });
}

bool AIVehicle::roadRules() {
    Transform* eye = raycastPoint.tryGet();
    Transform& at = eye ? *eye : transform();
    const vec3 eyePos = at.position();
    const float speed = vehicleSpeed;  // display unit: metres per second × 2.7
    float wanted = cruiseSpeed;

    // Corners: slow down as the wheel turns.
    wanted = std::min(wanted, cruiseSpeed * std::max(0.35f, 1.0f - std::abs(targetAngle) / 70.0f));

    // The gap to whatever moves ahead in the lane. A parked car and a car coming the other way
    // are left to the sensors (they steer round it or back away); a car standing across the lane
    // is waited for a few seconds only; and a wait that lasts far too long lets go for a moment, so two cars
    // never hold each other for ever.
    const double now = Time::timeSinceLevelLoad();
    if (followMask != 0 && now >= gapFreeUntil_) {
        const float reach = kStandingGap + std::max(speed, 0.0f) / 2.7f * 1.6f + 4.0f;
        RaycastHit hit;
        if (Physics::sphereCast(eyePos, 0.8f, transform().forward(), hit, reach, followMask,
                                QueryTriggers::Ignore) &&
            hit.collider) {
            GameObject* root = &hit.collider->gameObject();
            while (root->parent())
                root = root->parent();
            const AIVehicle* other = root->getComponent<AIVehicle>();
            bool follow = true;
            // A car nobody drives stands where it stands: the sensors steer round it.
            if (other && other != this && other->vehicleStatus != VehicleStatus::AI &&
                other->vehicleSpeed < 3.0f)
                follow = false;
            if (follow && other && other != this) {
                const float facing = glm::dot(transform().forward(), other->transform().forward());
                if (facing < -0.3f) follow = false;
                if (std::abs(facing) <= 0.3f && other->vehicleSpeed < 3.0f && gapStill_ > 4.0f)
                    follow = false;
            }
            const float room = hit.distance - kStandingGap;
            const float gapSpeed = std::max(0.0f, room) * 3.0f;
            if (follow && gapSpeed < wanted) {
                wanted = gapSpeed;
                holdReason = "gap";
            }
        }
    }
    gapStill_ = holdReason == "gap" && speed < 2.0f ? gapStill_ + Time::deltaTime() : 0.0f;
    // Beyond the kerb a car does not stand behind someone on the pavement for long: it backs off
    // into the road.
    if (gapStill_ > (beyondKerb_ ? kKerbWait : kGapPatience)) {
        gapStill_ = 0.0f;
        gapFreeUntil_ = now + 3.0;
    }

    // The junction ahead: its light, and whether a car from another road is still crossing.
    Transform* current = currentNode.tryGet();
    Transform* next = nextNode.tryGet();
    WaysControl* inside = insideJunction.tryGet();
    if (inside && (!current || &current->gameObject() != &inside->gameObject()) &&
        glm::distance(flat(eyePos), flat(inside->transform().position())) > kJunctionReach + 2.0f)
        leaveJunction();
    WaysControl* ahead = next ? next->gameObject().getComponent<WaysControl>() : nullptr;
    Transform* from = lastNode.tryGet();
    if (ahead && from && insideJunction.tryGet() != ahead) {
        const float toLine = glm::distance(flat(eyePos), flat(ahead->transform().position())) - kStopLine;
        // Whichever way it will take, a car comes up to a junction at a turning pace: one that
        // arrived at full speed and then turned would run over the corner.
        if (toLine < kJunctionSlowing) wanted = std::min(wanted, kJunctionSpeed);
        const auto light = static_cast<TrafficMode>(static_cast<int>(lightAhead(*ahead, *from)));
        // Amber: stop if there is still room to, else clear the junction.
        const bool red = light == TrafficMode::Stop || (light == TrafficMode::Wait && toLine > 2.0f);
        bool busy = false;
        const vec3 centre = ahead->transform().position();
        const vec3 in = normalizedOrZero(flat(from->position() - centre));
        for (auto& c : ahead->crossing) {
            AIVehicle* car = c.car.tryGet();
            Transform* cameFrom = c.from.tryGet();
            if (!car || car == this || !cameFrom || cameFrom == from) continue;
            if (now - c.since > 10.0) continue;  // one that stalls inside holds nobody for ever
            // Only the road across matters: a car coming the other way passes beside, and under
            // lights the crossing road stands on red, so only a late car across holds this one.
            const vec3 other = normalizedOrZero(flat(cameFrom->position() - centre));
            if (std::abs(glm::dot(in, other)) > 0.5f) continue;
            busy = true;
            break;
        }
        if (!ahead->TCActive) busy = busy || yieldsToEarlierWaiter(*ahead, *from, toLine, now);
        if ((red || busy) && toLine > -1.5f) {
            const float lineSpeed = std::max(0.0f, toLine) * 2.5f;
            if (lineSpeed < wanted) {
                wanted = lineSpeed;
                holdReason = red ? "light" : "junction";
            }
        } else if (toLine < 0.0f) {
            stopWaiting(*ahead);
            leaveJunction();
            insideJunction = Ref<WaysControl>(ahead);
            enteredFrom = lastNode;
            ahead->crossing.push_back({Ref<AIVehicle>(this), lastNode, now});
        }
    }

    // Brake with all four wheels while rolling; a negative throttle near rest would select
    // reverse, so the last metres are the driving model's hold brake (no throttle).
    const bool standStill = wanted < 0.5f;
    if (!standStill && speed <= wanted) return false;
    if (forwardMotion_ < -kRollingBack) {
        // Still rolling backwards from backing away: a negative throttle would drive it on in
        // reverse, so the brakes stop it.
        AIAccel = 0.0f;
        AIBrake = true;
        return true;
    }
    AIAccel = speed > wanted + 4.0f && speed > 6.0f ? -0.35f : 0.0f;
    return true;
}

}  // namespace tobbin
