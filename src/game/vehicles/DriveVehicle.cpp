/*
 * Takes the hero from the street into a car or onto a bike and back again. The trigger callbacks
 * only remember a handle. The physics step then checks reach and the player's wish, fills in the
 * vehicle references and raises gettingOnCar or gettingOnBike. From there update steps one of two
 * state machines each frame. Their first stage ends when he reaches the handle, the later ones by
 * the animator's normalized time, which is set back to zero at each change of stage. The
 * references must stay set until the last stage has used them, and forgetVehicle then clears them.
 * If the vehicle vanishes on the way, backOnFoot ends the ride from whatever stage it is in.
 */
#include "game/vehicles/DriveVehicle.h"

#include <algorithm>
#include <cmath>

#include "game/flow/GameManager.h"
#include "game/flow/UIManager.h"
#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/GameControl.h"
#include "game/vehicles/VehicleControl.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/shooter/AlertEmitter.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/CharacterEffects.h"
#include "platform/shooter/CharacterSounds.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/DeathReset.h"
#include "platform/shooter/EscapeHandler.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/shooter/Health.h"
#include "platform/shooter/Loadout.h"
#include "platform/shooter/PlatformRider.h"
#include "platform/shooter/PlayerControls.h"
#include "platform/shooter/ThirdPersonRig.h"

namespace tobbin {

// On entering any stage but Idle, GetinCar writes that stage's number to the animator's CarStatus:
// Sit is 4 and is entered with 4.0. Renumbering a stage therefore means changing the matching
// setFloat too.
TOBBIN_REGISTER_ENUM(PlayerCarStatus, {{"Idle", 0}, {"OpenDoor", 1}, {"inCar", 2}, {"RollDoor", 3}, {"Sit", 4},
                                       {"OutCar", 5}, {"CloseDoor", 6}});
TOBBIN_REGISTER_ENUM(PlayerBikeStatus, {{"Idle", 0}, {"GettingOn", 1}, {"Sit", 2}, {"GettingOff", 3}});

// tagDetector is not registered here; awake finds it by component name when it is unset.
TOBBIN_REGISTER(CharacterComponents) {
    t.field("myRigidbody", &CharacterComponents::myRigidbody);
    t.field("mySounds", &CharacterComponents::mySounds);
    t.field("myCollider", &CharacterComponents::myCollider);
    t.field("myInput", &CharacterComponents::myInput);
    t.field("myEffects", &CharacterComponents::myEffects);
    t.field("myInventory", &CharacterComponents::myInventory);
    t.field("myActor", &CharacterComponents::myActor);
    t.field("myAlerts", &CharacterComponents::myAlerts);
    t.field("myDeath", &CharacterComponents::myDeath);
    t.field("myHealth", &CharacterComponents::myHealth);
    t.field("myPlateforum", &CharacterComponents::myPlateforum);
    t.field("myEscape", &CharacterComponents::myEscape);
    t.field("myMotor", &CharacterComponents::myMotor);
    t.field("myTpc", &CharacterComponents::myTpc);
}

TOBBIN_REGISTER(DriveVehicle) {
    t.field("characterComponents", &DriveVehicle::characterComponents);
    t.field("playerCarStatus", &DriveVehicle::playerCarStatus);
    t.field("playerBikeStatus", &DriveVehicle::playerBikeStatus);
    t.field("gettingOnCar", &DriveVehicle::gettingOnCar);
    t.field("gettingOnBike", &DriveVehicle::gettingOnBike);
    t.field("carComponents", &DriveVehicle::carComponents);
    t.field("bikeComponents", &DriveVehicle::bikeComponents);
    t.field("m_AIVehicle", &DriveVehicle::m_AIVehicle);
    t.field("m_VehicleControl", &DriveVehicle::m_VehicleControl);
    t.field("m_BikeControl", &DriveVehicle::m_BikeControl);
    t.field("handleTrigger", &DriveVehicle::handleTrigger);
    t.field("door", &DriveVehicle::door);
    t.field("sitPoint", &DriveVehicle::sitPoint);
    t.op("ComponentsStatus", &DriveVehicle::ComponentsStatus);
}

namespace {
// The trigger callbacks ignore colliders whose object does not carry this tag.
constexpr const char* kHandleTag = "HandleTrigger";

// An unset reference is passed over, so callers need not check whether the button exists.
void showObject(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.tryGet()) g->setActive(on);
}

// Accepts null, which lets ComponentsStatus pass each tryGet result straight in, whether or not
// the hero has that part.
void switchOn(Component* c, bool on) {
    if (c) c->setEnabled(on);
}

// A camera controller and the camera it drives, switched together.
void switchCamera(Component* controller, bool on) {
    if (!controller) return;
    controller->setEnabled(on);
    // A controller without a Camera beside it is still switched, on its own.
    if (Camera* camera = controller->getComponent<Camera>()) camera->setEnabled(on);
}

}  // namespace

namespace {
// Held by reference, not by pointer: a world reset may free a hero without tearing it down.
std::vector<Ref<DriveVehicle>>& heroes() {
    // One list for all heroes, built on first use, so it exists whenever the first awake asks for
    // it.
    static std::vector<Ref<DriveVehicle>> list;
    return list;
}
}  // namespace

// Dead references are pruned first, so every pointer handed out is non-null at that moment. The
// result is a copy: a caller can loop over it while heroes join or leave the list, but should not
// keep the pointers for later.
std::vector<DriveVehicle*> DriveVehicle::all() {
    std::vector<DriveVehicle*> out;
    auto& list = heroes();
    std::erase_if(list, [](const Ref<DriveVehicle>& r) { return !r; });
    for (const auto& r : list)
        out.push_back(r.tryGet());
    return out;
}

void DriveVehicle::onDestroy() {
    std::erase_if(heroes(), [this](const Ref<DriveVehicle>& r) { return !r || r.tryGet() == this; });
}

void DriveVehicle::awake() {
    auto& list = heroes();
    // Guards against a second entry if awake runs again for the same hero; a duplicate would make
    // all() return him twice.
    if (std::none_of(list.begin(), list.end(), [this](const Ref<DriveVehicle>& r) { return r.tryGet() == this; }))
        list.push_back(Ref<DriveVehicle>(this));
    if (!characterComponents.tagDetector) {
        if (Component* detector = gameObject().getComponent(std::string_view("TagDetector")))
            characterComponents.tagDetector = Ref<Component>(detector);
    }
}

void DriveVehicle::onEnable() {
    if (!animator_) animator_ = getComponent<Animator>();
}

// In simple mode the F key is the wish. In the other modes the shared flag GameControl::driving
// is: true asks to get in, and wantsOut reads false as asking to get out.
bool DriveVehicle::wantsIn() const {
    GameControl* control = GameControl::manager.get();
    if (!control) return false;
    if (control->controlMode == ControlMode::simple) return Input::getKey("F");
    return GameControl::driving;
}

// Simple mode uses the same key for both directions. The Sit stages ask this only once their clip
// has run through, so the press that got him in does not take him out the moment he sits.
bool DriveVehicle::wantsOut() const {
    GameControl* control = GameControl::manager.get();
    if (!control) return false;
    if (control->controlMode == ControlMode::simple) return Input::getKey("F");
    return !GameControl::driving;
}

void DriveVehicle::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() == kHandleTag) handle_ = Ref<Collider>(&other);
}

// Repeats what the enter callback does, because handle_ may have been cleared while he still
// stands in a trigger: with two handles overlapping, leaving the remembered one empties it and the
// other then fills it again.
void DriveVehicle::onTriggerStay(Collider& other) {
    if (other.gameObject().tag() == kHandleTag) handle_ = Ref<Collider>(&other);
}

void DriveVehicle::fixedUpdate() {
    Collider* handle = handle_.tryGet();
    if (!handle) return;
    // A handle that has been switched off is dropped, so he cannot board through it.
    if (!handle->isActiveAndEnabled()) {
        handle_.reset();
        return;
    }
    atHandle(*handle);
}

// Runs on every physics step while a handle is remembered. The order matters: reach first, then
// the button, then the wish, and only then are the vehicle's references taken over.
void DriveVehicle::atHandle(Collider& other) {
    if (inVehicle()) return;
    vec3 to = other.transform().position() - transform().position();
    // Squared lengths are compared, which saves the root: a handle 3 along x and 4 along z away
    // gives 25, not 5. The trigger may be larger than this reach.
    if (glm::dot(to, to) >= kHandleReachSquared) return;
    GameControl* control = GameControl::manager.get();
    if (control) showObject(control->getInVehicle, true);
    if (!wantsIn()) return;
    // The vehicle is the nearest object above the handle that carries the vehicle's parts: in our
    // city cars stand in groups (the parked cars, the traffic), so the top of the hierarchy is the
    // group, not the car.
    auto* car = other.gameObject().getComponentInParent<CarComponents>();
    // A car takes precedence, so at most one of the two pointers is set and the branches below
    // cannot both apply.
    auto* bike = car ? nullptr : other.gameObject().getComponentInParent<BikeComponents>();
    GameObject& root = car ? car->gameObject() : bike ? bike->gameObject() : other.gameObject();
    if (car) {
        // Each branch fills its own kind of vehicle and clears the other's, so exactly one
        // boarding flag is up and nothing of an earlier ride is mixed in. A bike leaves
        // m_VehicleControl empty, which is also what keeps it silent in playDoorSound.
        carComponents = car;
        bikeComponents.reset();
        m_AIVehicle = root.getComponent<AIVehicle>();
        m_VehicleControl = root.getComponent<VehicleControl>();
        m_BikeControl.reset();
        door = car->door;
        handleTrigger = car->handleTrigger;
        sitPoint = car->sitPoint;
        gettingOnCar = true;
        gettingOnBike = false;
    } else if (bike) {
        bikeComponents = bike;
        carComponents.reset();
        m_AIVehicle = root.getComponent<AIVehicle>();
        m_VehicleControl.reset();
        m_BikeControl = root.getComponent<BikeControl>();
        handleTrigger = bike->handleTrigger;
        sitPoint = bike->sitPoint;
        gettingOnBike = true;
        gettingOnCar = false;
    } else {
        return;  // a handle on something that is no vehicle: the button stays
    }
    // Both are targets for slideTo, which counts a missing target as reached. Without this check
    // he would skip the walk and play the boarding where he stands. The flags were raised above,
    // so they come down again before update can act on them.
    if (!sitPoint || !handleTrigger) {
        Log::error(str(describe(), ": ", root.name(), " has no seat or no handle; the hero stays on foot"));
        gettingOnCar = gettingOnBike = false;
        return;
    }
    if (control) showObject(control->getInVehicle, false);
}

void DriveVehicle::onTriggerExit(Collider& other) {
    if (other.gameObject().tag() != kHandleTag) return;
    // Only the remembered handle is cleared: leaving one trigger must not forget another he has
    // entered since.
    if (handle_.tryGet() == &other) handle_.reset();
    if (GameControl* control = GameControl::manager.get()) showObject(control->getInVehicle, false);
}

void DriveVehicle::update() {
    if (gettingOnCar)
        GetinCar();
    else if (gettingOnBike)
        GetinBike();
    // Comes after the state machine, so a switch of cameras made in this frame already counts.
    if (inVehicle()) keepOnFootCameraAlong();
}

// The on-foot camera is the point the city measures its distances from (the population
// registry's hero reference) and carries the listener. Switched off while he drives, it would
// stay where he got in: the traffic and the pedestrians would come and go round that spot, not
// round the car, and the car's sounds would be heard from there. So it rides along at the chase
// camera until it takes over again.
void DriveVehicle::keepOnFootCameraAlong() {
    AIContoller* registry = AIContoller::manager.get();
    FollowCamera* onFoot = registry ? registry->playerCamera.tryGet() : nullptr;
    VehicleCamera* chase = registry ? registry->vehicleCamera.tryGet() : nullptr;
    // Acts only while the on-foot controller is off and the chase camera is on. During the walk in
    // and the walk out the on-foot camera is enabled and steers itself, and moving it here would
    // fight that.
    if (!onFoot || onFoot->enabled() || !chase || !chase->enabled()) return;
    onFoot->transform().setPositionAndRotation(chase->transform().position(), chase->transform().rotation());
}

// Called with false on every frame of the Idle stage, so repeating it must do no harm. Each call
// with false needs a later one with true, which standUp makes on both the normal way out and the
// early one.
void DriveVehicle::ComponentsStatus(bool active) {
    CharacterComponents& c = characterComponents;
    if (Rigidbody* body = c.myRigidbody.tryGet()) {
        // While he is carried, his pose comes from slideTo and from the seat he is a child of; a
        // simulated body would pull against both.
        body->setIsKinematic(!active);
        if (!active) body->setVelocity(vec3(0.0f));
    }
    switchOn(c.myCollider.tryGet(), active);
    switchOn(c.mySounds.tryGet(), active);
    switchOn(c.myInput.tryGet(), active);
    switchOn(c.myEffects.tryGet(), active);
    switchOn(c.myInventory.tryGet(), active);
    switchOn(c.myActor.tryGet(), active);
    switchOn(c.myAlerts.tryGet(), active);
    switchOn(c.myDeath.tryGet(), active);
    switchOn(c.myHealth.tryGet(), active);
    switchOn(c.myPlateforum.tryGet(), active);
    switchOn(c.myEscape.tryGet(), active);
    switchOn(c.myMotor.tryGet(), active);
    switchOn(c.myTpc.tryGet(), active);
    switchOn(c.tagDetector.tryGet(), active);
}

// Without an animator every clip counts as finished. OpenDoor, inCar and RollDoor then take one
// frame each and boarding does not hang.
float DriveVehicle::stateTime() const {
    return animator_ ? animator_->normalizedTime() : 1.0f;
}

// Every stage measures its own clip from zero. Without this the next stage would still read a time
// of 1 or more and end at once.
void DriveVehicle::restart() {
    if (animator_) animator_->setNormalizedTime(0.0f);
}

// Moves one frame's step and returns true on arrival. Position and turn advance at their own
// speeds, and both must be within tolerance. No target counts as arrived, so a stage waiting on it
// goes on.
bool DriveVehicle::slideTo(const Transform* to, float dt) {
    if (!to) return true;
    Transform& me = transform();
    me.setPosition(moveTowards(me.position(), to->position(), kSlideSpeed * dt));
    me.setRotation(rotateTowards(me.rotation(), to->rotation(), kTurnSpeed * dt));
    // Within a centimetre and a degree he is there: a car with its engine running shivers on its
    // springs, and a target that moves a hair every step is never reached exactly.
    if (glm::distance(me.position(), to->position()) > kArriveDistance ||
        std::abs(glm::dot(me.rotation(), to->rotation())) < kArriveTurnCos)
        return false;
    // The rest of the way is closed outright, so no small offset is left in his pose.
    me.setPosition(to->position());
    me.setRotation(to->rotation());
    return true;
}

void DriveVehicle::straightenInSeat(float dt) {
    // The identity in local terms means facing as the parent does, so this relies on rideOnSeat
    // having made the seat his parent.
    transform().setLocalRotation(rotateTowards(transform().localRotation(), quat(1, 0, 0, 0), kStraightenSpeed * dt));
}

// The angle is the target yaw about the hinge in the door's local frame, not an amount to add, and
// 0 is shut. One call covers only part of the way: at a speed of 90 and a frame of 0.02 s, at most
// 1.8°.
void DriveVehicle::turnDoor(float degrees, float speed, float dt) {
    Transform* d = door.tryGet();
    if (!d) return;
    d->setLocalRotation(rotateTowards(d->localRotation(), angleAxis(degrees, kUp), speed * dt));
}

void DriveVehicle::playDoorSound(bool open) {
    VehicleControl* car = m_VehicleControl.tryGet();
    if (!car) return;
    if (AudioSource* s = (open ? car->carSounds.openDoor : car->carSounds.closeDoor).tryGet()) s->play();
}

// Done from the first boarding frame, before he walks to the handle, so a vehicle that moves takes
// him along. The parent check makes it cheap to call each frame.
void DriveVehicle::rideOnSeat() {
    Transform* seat = sitPoint.tryGet();
    if (seat && transform().parent() != seat) transform().setParent(seat, true);
}

// Returns the yaw, in degrees, of a view from the handle towards the vehicle, with 0 along +z and
// 90 along +x. For a vehicle at the origin with its handle at (-1, 0, 0) the result is atan2(1,
// 0), or 90°: looking along +x, at the vehicle.
float DriveVehicle::doorSideYaw(const vec3& centre, const vec3& handle, const vec3& right) {
    vec3 out = handle - centre;
    out.y = 0.0f;
    // A handle right at the centre gives no direction, so the vehicle's left side stands in for
    // it. If the vehicle lies on its side, that too has no level part, and the next line settles
    // for 0.
    if (glm::dot(out, out) < 1e-6f) out = vec3(-right.x, 0.0f, -right.z);
    if (glm::dot(out, out) < 1e-6f) return 0.0f;
    // Looking back at the vehicle from the handle's side.
    return glm::degrees(std::atan2(-out.x, -out.z));
}

// The camera is left where the player turned it on foot: boarding from the far side, it would
// look through the car at a hero who vanishes into it, and after the walk out it would stand
// across the car from him, or inside its body. So for the walk in it turns to the door side,
// and the walk out starts from there.
void DriveVehicle::lookAtDoor(float maxDegrees) {
    // A limit of zero or more is the most the view may turn in this call; a negative one means
    // jump there at once. The walk in uses the first, the switch back from the chase camera the
    // second.
    AIContoller* registry = AIContoller::manager.get();
    FollowCamera* cam = registry ? registry->playerCamera.tryGet() : nullptr;
    Transform* handle = handleTrigger.tryGet();
    VehicleSeat* seat = carComponents.tryGet();
    if (!seat) seat = bikeComponents.tryGet();
    if (!cam || !handle || !seat) return;
    const Transform& vehicle = seat->transform();
    const float want = doorSideYaw(vehicle.position(), handle->position(), vehicle.right());
    if (maxDegrees < 0.0f) {
        cam->yaw = want;
        cam->pitch = kDoorViewPitch;
        cam->snap();
        return;
    }
    // The remainder picks the shorter way round, between -180 and 180. From yaw 10 to 350 the
    // plain difference is 340, which becomes -20: a small turn back instead of nearly a full
    // circle.
    const float turn = std::remainder(want - cam->yaw, 360.0f);
    // Adding 360 before fmod keeps the yaw from going negative: 5 with a step of -10 ends at 355.
    cam->yaw = std::fmod(cam->yaw + std::clamp(turn, -maxDegrees, maxDegrees) + 360.0f, 360.0f);
    cam->pitch = moveTowards(cam->pitch, kDoorViewPitch, maxDegrees * 0.5f);
}

// The two cameras are switched in opposite directions, so one takes over as the other stops. The
// last stage of each ride calls this every frame.
void DriveVehicle::onFootCamera(bool on) {
    AIContoller* registry = AIContoller::manager.get();
    if (!registry) return;
    switchCamera(registry->playerCamera.tryGet(), on);
    switchCamera(registry->vehicleCamera.tryGet(), !on);
}

// Seated: the player's controls and the chase camera take the vehicle.
void DriveVehicle::sitDown(const VehicleSeat& seat) {
    // Runs on every frame of the Sit stage, not just the first. A distance, height or angle set on
    // the chase camera from elsewhere is therefore overwritten with the seat's settings on the
    // next frame.
    AIContoller* registry = AIContoller::manager.get();
    if (registry) {
        switchCamera(registry->playerCamera.tryGet(), false);
        if (VehicleCamera* chase = registry->vehicleCamera.tryGet()) {
            const CameraViewSetting& views = seat.cameraViewSetting;
            chase->setSwitchViews(views.cameraViews);
            chase->distance = views.distance;
            chase->height = views.height;
            chase->Angle = views.Angle;
            chase->target = Ref<Transform>(&seat.transform());
            switchCamera(chase, true);
        }
    }
    if (AIVehicle* vehicle = m_AIVehicle.tryGet()) vehicle->vehicleStatus = VehicleStatus::Player;
}

void DriveVehicle::heroIsThePlayerAgain() {
    // The closing stages call this each frame, so the detector may already be gone from the
    // vehicle.
    if (AIVehicle* vehicle = m_AIVehicle.tryGet()) {
        if (Component* detector = vehicle->gameObject().getComponent(std::string_view("TagDetector")))
            Runtime::get().destroy(*detector);
    }
    if (GameManager* gm = GameManager::instance.get()) gm->tobbin = Ref<GameObject>(&gameObject());
}

// Off the seat and on his feet, upright, facing the way he faced.
void DriveVehicle::standUp() {
    // He leaves the seat first, so the vehicle's tilt no longer adds to his own rotation. Then
    // only the yaw is kept: angles of (12, 90, 5) become (0, 90, 0).
    transform().setParent(nullptr, true);
    ComponentsStatus(true);
    vec3 e = transform().eulerAngles();
    transform().setEulerAngles(vec3(0.0f, e.y, 0.0f));
}

// Once he has left, nothing of the vehicle is held: a later take-over, or a timed one still on
// its way, finds no vehicle to act on.
void DriveVehicle::forgetVehicle() {
    carComponents.reset();
    bikeComponents.reset();
    m_AIVehicle.reset();
    m_VehicleControl.reset();
    m_BikeControl.reset();
    handleTrigger.reset();
    door.reset();
    sitPoint.reset();
}

// Does in one go what the closing stages spread over time, and works from any stage.
// heroIsThePlayerAgain still reads m_AIVehicle, so forgetVehicle has to come last.
void DriveVehicle::backOnFoot() {
    gettingOnCar = gettingOnBike = false;
    playerCarStatus = PlayerCarStatus::Idle;
    playerBikeStatus = PlayerBikeStatus::Idle;
    // Outside simple mode this flag is the wish to get in. Left true, it would make him board
    // again at the next handle in reach.
    GameControl::driving = false;
    onFootCamera(true);
    heroIsThePlayerAgain();
    standUp();
    if (animator_) {
        animator_->setBool("DriveCar", false);
        animator_->setBool("DriveBike", false);
        animator_->setFloat("CarStatus", 0.0f);
        animator_->setFloat("BikeStatus", 0.0f);
    }
    if (GameManager* gm = GameManager::instance.get()) {
        if (UIManager* ui = gm->uiManRef.tryGet()) {
            if (GameObject* cross = ui->pullCrossHair.tryGet()) cross->setActive(true);
        }
    }
    forgetVehicle();
}

void DriveVehicle::leaveDestroyedVehicle(const VehicleSeat& vehicle) {
    if (!inVehicle()) return;
    // Beside the vehicle, by its handle where there is one, else a step to its left, on the ground.
    vec3 at = vehicle.transform().position() - vehicle.transform().right() * 2.0f;
    // Has to happen before backOnFoot, which clears handleTrigger. Only x and z of the handle are
    // used: with the handle 1 m up and the vehicle's origin at 0, he is put down at 0.
    if (Transform* handle = handleTrigger.tryGet()) at = handle->position();
    // He is a child of the seat, so he must be detached before the vehicle's objects go, or he
    // would go with them.
    transform().setParent(nullptr, true);
    transform().setPosition(vec3(at.x, vehicle.transform().position().y, at.z));
    backOnFoot();
}

// The clip time is read once at the top. A restart below does not change it for this frame, so at
// most one stage change happens per call.
void DriveVehicle::GetinCar() {
    float dt = Time::deltaTime();
    float t = stateTime();
    CarComponents* car = carComponents.tryGet();
    // m_AIVehicle is checked as well because the Sit stage dereferences it without a further test.
    if (!car || !m_AIVehicle) {
        Log::warning(str(describe(), ": the car being boarded is gone; the hero is back on his feet"));
        backOnFoot();
        return;
    }
    switch (playerCarStatus) {
        case PlayerCarStatus::Idle:
            rideOnSeat();
            // The hero's own controls go off before the slide starts, otherwise his motor and the
            // player's input would work against it.
            ComponentsStatus(false);
            lookAtDoor(kDoorViewTurnSpeed * dt);
            // This stage waits for him to arrive and ignores the clip time, since the boarding
            // clip starts only below.
            if (slideTo(handleTrigger.tryGet(), dt)) {
                restart();
                if (animator_) {
                    animator_->setFloat("CarStatus", 1.0f);
                    animator_->setBool("DriveCar", true);
                    animator_->play("Drive Car");
                }
                playDoorSound(true);
                playerCarStatus = PlayerCarStatus::OpenDoor;
            }
            break;
        case PlayerCarStatus::OpenDoor:
            lookAtDoor(kDoorViewTurnSpeed * dt);
            // The door moves only in the last part of the clip and stops wherever it has got to
            // when the stage ends.
            if (t > 0.6f && t < 1.0f) turnDoor(kDoorOpenAngle, kDoorOpenSpeed, dt);
            if (t >= 1.0f) {
                if (animator_) animator_->setFloat("CarStatus", 2.0f);
                restart();
                playerCarStatus = PlayerCarStatus::inCar;
            }
            break;
        case PlayerCarStatus::inCar:
            // This makes VehicleSeat::update throw out the computer driver, if there is one. It is
            // set from the start of the stage, while the hero slides into the seat only after 0.3
            // of the clip, so the seat is cleared first.
            car->driving = false;
            if (t > 0.3f)
                slideTo(sitPoint.tryGet(), dt);
            else
                straightenInSeat(dt);
            if (t >= 1.0f) {
                if (animator_) animator_->setFloat("CarStatus", 3.0f);
                restart();
                playerCarStatus = PlayerCarStatus::RollDoor;
            }
            break;
        case PlayerCarStatus::RollDoor:
            if (t > 0.5f && t < 1.0f) turnDoor(0.0f, kTurnSpeed, dt);
            if (t >= 1.0f) {
                if (animator_) animator_->setFloat("CarStatus", 4.0f);
                restart();
                playDoorSound(false);
                playerCarStatus = PlayerCarStatus::Sit;
            }
            break;
        case PlayerCarStatus::Sit:
            sitDown(*car);
            // sitDown has to run before this test. It writes the status Player each frame, and the
            // EmptyOn set below must be the last word. The change of stage then keeps sitDown from
            // running again.
            if (t >= 1.0f && wantsOut()) {
                if (animator_) animator_->setFloat("CarStatus", 5.0f);
                restart();
                m_AIVehicle->vehicleStatus = VehicleStatus::EmptyOn;
                playDoorSound(true);
                playerCarStatus = PlayerCarStatus::OutCar;
            }
            break;
        case PlayerCarStatus::OutCar:
            // The order in time is the reverse of the order in code. At 0.2 the first test fails
            // and the door swings open; at 0.5 it holds and he slides out to the handle.
            if (t > 0.3f && t < 1.0f)
                slideTo(handleTrigger.tryGet(), dt);
            else if (t > 0.1f)
                turnDoor(kDoorOpenAngle, kTurnSpeed, dt);
            if (t >= 1.0f) {
                if (animator_) animator_->setFloat("CarStatus", 6.0f);
                restart();
                onFootCamera(true);
                // The on-foot camera has just come back on, so the view jumps to the door side
                // instead of swinging there while he is already outside.
                lookAtDoor(-1.0f);
                playerCarStatus = PlayerCarStatus::CloseDoor;
            }
            break;
        case PlayerCarStatus::CloseDoor:
            onFootCamera(true);
            if (t <= 0.5f && t > 0.2f) {
                turnDoor(0.0f, kTurnSpeed, dt);
                if (animator_) animator_->setBool("DriveCar", false);
            }
            heroIsThePlayerAgain();
            if (t > 0.5f) {
                // The closing sound needs m_VehicleControl, so forgetVehicle comes last. With the
                // flag down and the stage back at Idle, the next boarding starts from the
                // beginning.
                gettingOnCar = false;
                standUp();
                playDoorSound(false);
                playerCarStatus = PlayerCarStatus::Idle;
                forgetVehicle();
            }
            break;
    }
}

// Follows the same pattern as GetinCar with four stages instead of seven, as there is no door to
// open, shut or hear.
void DriveVehicle::GetinBike() {
    float dt = Time::deltaTime();
    float t = stateTime();
    BikeComponents* bike = bikeComponents.tryGet();
    if (!bike || !m_AIVehicle) {
        Log::warning(str(describe(), ": the bike being boarded is gone; the hero is back on his feet"));
        backOnFoot();
        return;
    }
    switch (playerBikeStatus) {
        case PlayerBikeStatus::Idle:
            rideOnSeat();
            ComponentsStatus(false);
            lookAtDoor(kDoorViewTurnSpeed * dt);
            if (slideTo(handleTrigger.tryGet(), dt)) {
                restart();
                if (animator_) {
                    animator_->setFloat("BikeStatus", 1.0f);
                    animator_->setBool("DriveBike", true);
                    animator_->play("Drive Bike");
                }
                playerBikeStatus = PlayerBikeStatus::GettingOn;
            }
            break;
        case PlayerBikeStatus::GettingOn:
            // The computer rider is turned off the bike as this stage begins; the hero starts
            // towards the seat only at 0.4 of the clip.
            bike->driving = false;
            if (t > 0.4f && t < 1.0f) slideTo(sitPoint.tryGet(), dt);
            if (t >= 1.0f) {
                if (animator_) animator_->setFloat("BikeStatus", 2.0f);
                restart();
                playerBikeStatus = PlayerBikeStatus::Sit;
            }
            break;
        case PlayerBikeStatus::Sit:
            sitDown(*bike);
            if (t >= 1.0f && wantsOut()) {
                if (animator_) animator_->setFloat("BikeStatus", 3.0f);
                restart();
                // As with the car, this must follow sitDown, which has written Player earlier in
                // the same frame.
                m_AIVehicle->vehicleStatus = VehicleStatus::EmptyOn;
                // The view changes as soon as he starts to get off. A car waits until he is out,
                // because its OutCar stage comes in between.
                onFootCamera(true);
                lookAtDoor(-1.0f);
                playerBikeStatus = PlayerBikeStatus::GettingOff;
            }
            break;
        case PlayerBikeStatus::GettingOff:
            onFootCamera(true);
            // He steps down to the handle between 0.4 and 0.8 of the clip. Past 0.8 the ride is
            // over and he has his controls back, without waiting for the clip to end.
            if (t <= 0.8f && t > 0.4f) {
                slideTo(handleTrigger.tryGet(), dt);
                if (animator_) animator_->setBool("DriveBike", false);
            }
            heroIsThePlayerAgain();
            if (t > 0.8f) {
                gettingOnBike = false;
                standUp();
                playerBikeStatus = PlayerBikeStatus::Idle;
                forgetVehicle();
            }
            break;
    }
}

}  // namespace tobbin
