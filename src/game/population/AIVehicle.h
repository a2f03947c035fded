#pragma once
// The traffic side of every car and motorbike: who drives it (`vehicleStatus`), and while traffic
// drives it, the driver itself. Once per physics step the driver follows the road nodes, picks an
// exit at random at every junction, feels round the car with six rays, honks and backs up when it
// is stuck, brakes for the hero and hands throttle, steering and brake to the driving model, which
// writes the speed and the dashboard values back. It also drags a car the hero pulls with the rope.
//
// With `streetSense` on (the city's traffic templates) the driver also keeps the rules of the road
// the rays alone cannot see: it stops at the line of a red or amber light, keeps its distance
// behind whatever moves ahead of it in its lane, and waits at a junction while a car from another
// road is still crossing it.

#include <initializer_list>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"

namespace tobbin {

class AudioSource;
class Node;
class WaysControl;

enum class VehicleStatus : int32_t { EmptyOff = 0, EmptyOn = 1, AI = 2, Player = 3 };
// The car's direction along its chain: Center does not advance by itself, Right goes through each
// node's nextNode, Left through each node's previousNode.
enum class WayMove : int32_t { Center = 1, Right = 2, Left = 3 };

class AIVehicle : public Component {
public:
    // The driver's fixed numbers.
    static constexpr float kHeroBrakeDistance = 5.0f;
    static constexpr float kSlowDownSpeed = 10.0f;  // sensors slow the car only above this speed
    static constexpr float kStopTime = 3.0f;        // braking before backing up
    static constexpr float kClearTime = 1.0f;       // without contact, ends an episode
    static constexpr float kMinTwoWayOffset = 3.0f;
    static constexpr float kMaxTwoWayOffset = 20.0f;
    static constexpr float kDragStep = 1.0f;  // the rope drags a car this far per physics step
    // A car backing up that has hardly moved for this long gives the back-up phase up: something
    // behind it holds it, and reversing in place for ever would never free it.
    static constexpr float kBackUpGiveUp = 3.0f;
    static constexpr float kBackUpStillSpeed = 2.0f;
    // Rules of the road (streetSense): the stop line lies this far before a junction's centre,
    // the junction's box reaches this far, and the following gap kept at a standstill.
    static constexpr float kStopLine = 14.5f;
    static constexpr float kJunctionReach = 13.0f;
    static constexpr float kStandingGap = 6.5f;
    static constexpr float kGapPatience = 12.0f;
    // A car this near its line at a junction without lights joins the queue for its turn; an entry
    // older than kWaitForget seconds is dropped (its car stalled there).
    static constexpr float kWaitLine = 3.0f;
    // Within this distance of a junction's line a car goes no faster than kJunctionSpeed.
    static constexpr float kJunctionSlowing = 12.0f;
    static constexpr float kJunctionSpeed = 26.0f;
    // Metres per second backwards above which a car brakes rather than throttles down.
    static constexpr float kRollingBack = 0.5f;
    // The farthest a car backs away in one stuck episode, in metres.
    static constexpr float kBackUpReach = 5.0f;
    // The ball before the sensor point that a car keeps clear, in metres.
    static constexpr float kNoseReach = 0.9f;
    static constexpr double kWaitForget = 60.0;
    static constexpr float kSenseSteerLimit = 20.0f;
    // How far beyond its lane's outer offset the sensors may edge a car, in metres.
    static constexpr float kKerbRoom = 2.0f;
    // How far ahead along the road a car beyond the kerb aims to be back in its lane.
    static constexpr float kLaneReturnLead = 8.0f;
    static constexpr float kStallTime = 4.0f;
    static constexpr float kBackUpSpeed = 8.0f;
    // How much higher the ground behind the tail must stand than under the car to be a kerb (the
    // pavements stand a few centimetres above the road), in metres.
    static constexpr float kKerbStep = 0.03f;
    // The longest a car beyond the kerb waits for what blocks it to move before it backs off:
    // there it faces walls, posts and trees, which never do.
    static constexpr float kKerbWait = 1.0f;
    // Steering further than this, in degrees, a car feels for the kerb at its front wheels, half a
    // track (metres) either side of the nose, and backs off at most once in this many seconds.
    static constexpr float kKerbFeelAngle = 30.0f;
    static constexpr float kHalfTrack = 0.9f;
    static constexpr double kKerbBackOffPause = 6.0;

    void start() override;
    void fixedUpdate() override;

    // Node following: the current node, the next one, the junction choice.
    void AIControl();
    // The exit to steer to at the junction that is currentNode, drawn among its set exits other
    // than lastNode; none to draw from keeps `node`.
    Ref<Transform> RandomWay(Ref<Transform> node, int maxWays);
    // A new lateral offset whenever the road band changes.
    void widthDistanceRefrash(Node* node);

    // The rope: the car whose collider was hit (the collider may sit on the root itself or
    // anywhere below it) is dragged to the pull destination. Nullptr when that root drives no
    // traffic component.
    static AIVehicle* pullFrom(GameObject& hit);

    // Configuration.
    VehicleStatus vehicleStatus = VehicleStatus::Player;
    float forwardSpeed = 1.0f;
    float steerSpeed = 1.0f;
    float nextNodeDistance = 10.0f;
    float rayCastLentgh = 1.0f;
    float rayCastBackLentgh = 1.0f;
    float rayCastAngle = 1.0f;
    Ref<Transform> raycastPoint;
    int layerMask = -1;
    bool drawGozmos = true;
    Ref<AudioSource> horn;
    bool streetSense = false;
    // What the following gap looks for (moving things: cars, characters, pedestrians).
    int followMask = 0;
    // The cruising speed the rules of the road hold the car to, in the speed unit.
    float cruiseSpeed = 45.0f;

    // Route state, set by the spawner before the car first runs.
    Ref<Transform> currentNode;
    Ref<Transform> nextNode;
    Ref<Transform> lastNode;
    WayMove wayMove = WayMove::Center;
    bool oneWay = false;
    Ref<Node> nodeComponenet;
    std::string myStatue;
    bool waysActive = false;
    bool wayActive = false;
    int randomWays = 0;
    float widthDistance = 0.0f;
    float minWidthDistance = 0.0f;
    float maxWidthDistance = 0.0f;

    // Controls for the driving model, read while the status is AI.
    float AIAccel = 0.0f;
    float AISteer = 0.0f;
    bool AIBrake = false;

    // Written by the driving model: speed every physics step, the rest while the player drives.
    float vehicleSpeed = 0.0f;
    bool automaticGear = true;
    bool neutralGear = false;
    int currentGear = 0;
    float motorRPM = 0.0f;
    float powerShift = 0.0f;

    // Driving state.
    bool AIActive = true;
    float currentFwdSpeed = 0.0f;
    float raycastSteer = 0.0f;
    float targetAngle = 0.0f;
    bool RearGear = false;
    float waitingTime = 0.0f;
    float stopTimer = 0.0f;
    float hittingTimer = 0.0f;
    Ref<Transform> player;
    bool move = false;
    Ref<GameObject> ShouldMovePos;
    // Seconds of the back-up phase spent all but still.
    float backUpStill = 0.0f;
    // Why the rules of the road hold the car this step ("" when they do not): "light", "gap",
    // "junction", "hero".
    std::string holdReason;
    // The junction this car has entered and not yet left, and the chain end it came from.
    Ref<WaysControl> insideJunction;
    Ref<Transform> enteredFrom;

private:
    void drag();
    void sense(float& left, float& right, bool& contact);
    void stuck(float minWait, float maxWait);
    void slowDown();
    bool roadRules();
    float lightAhead(WaysControl& junction, Transform& from) const;
    void leaveJunction();
    // Whether any of the points stands on a kerb (ground higher than under the car) or on no
    // ground at all; one ray under the car serves them all.
    bool kerbAt(std::initializer_list<vec3> points) const;
    bool kerbBehind() const;
    vec3 lastPosition_{0.0f};
    bool hasLastPosition_ = false;
    float forwardMotion_ = 0.0f;
    vec3 backUpFrom_{0.0f};
    bool backingUp_ = false;
    bool beyondKerb_ = false;
    double kerbBackOffAfter_ = 0.0;
    bool yieldsToEarlierWaiter(WaysControl& junction, Transform& from, float toLine, double now);
    void stopWaiting(WaysControl& junction);
    void warnOnce(bool& flag, const std::string& message);

    float gapStill_ = 0.0f;
    float stalled_ = 0.0f;
    double gapFreeUntil_ = 0.0;
    bool warnedNoPoint_ = false;
    bool warnedNoPull_ = false;
    bool warnedName_ = false;
    bool warnedNoNext_ = false;
};

}  // namespace tobbin
