#pragma once
// What a gangster thinks: he stands or walks his patrol until he is alerted — by seeing the hero
// inside his view cone and range with nothing in between, by an alert nearby, or by being hit —
// then chases to his firing distance and shoots once his reaction time has passed, never quite on
// target. Hurt below `hurtFraction`, he runs to the nearest cover point (an object tagged
// `coverTag`) if there is one and crouches there a while. He stops when he dies. The difficulty of
// an enemy template lives in these fields (reaction time, accuracy, ranges).
//
// He steers straight at where he last saw his target; a street-level navigation mesh is not
// needed for the open levels the gangs hold. A gang does not pile onto one man: a gangster whose
// line of fire is blocked by one of his own side, once within firing distance, steps sideways
// round the target to find a clear line instead of pushing into the back of the man in front.
// Nor does it bunch: a gangster with a friend nearer than `personalSpace` steps away from him,
// on patrol, chasing and firing alike, so a gang spreads out rather than standing shoulder to
// shoulder.

#include <vector>

#include "platform/core/Component.h"

namespace tobbin {

class BodyMotor;
class Combatant;
class Health;
struct HitRecord;

enum class BrainState { Idle = 0, Patrol = 1, Chase = 2, Shoot = 3, Cover = 4, Dead = 5 };

class EnemyBrain : public Component {
public:
    void awake() override;
    void start() override;
    void update() override;

    // An alert heard at a position, made by `generator` (who may be unknown).
    void hearAlert(const vec3& position, Combatant* generator);
    // Becomes aware of a target (a character of another side).
    void alertTo(GameObject& target);
    bool canSee(const GameObject& target) const;

    BrainState state = BrainState::Idle;
    bool alerted = false;
    Ref<GameObject> target;
    vec3 lastKnown{0.0f};
    std::vector<Ref<Transform>> patrol;
    float viewRange = 25.0f;
    float viewAngle = 110.0f;  // the whole cone, degrees
    float fireDistance = 14.0f;
    float reactionTime = 0.6f;
    float accuracy = 3.0f;  // degrees of spread added to the gun's own
    float hurtFraction = 0.5f;
    float coverTime = 2.5f;
    float coverSearch = 15.0f;
    std::string coverTag = "Cover";
    float eyeHeight = 1.5f;
    // How near he comes to the one he fights, centre to centre: two bodies and a step between.
    float keepDistance = 1.6f;
    // How far apart friends keep, centre to centre.
    float personalSpace = 2.4f;
    int weaponIndex = 0;  // the Loadout position he fights with; -1 unarmed

private:
    void onHit(Health& health, const HitRecord& hit);
    GameObject* pickTarget() const;
    // What blocks the line from his eyes to `who`'s chest: Clear, a wall, or a friend.
    enum class Sight { Clear, Blocked, Friend };
    Sight sightOf(const GameObject& who) const;
    void sidestep(const vec3& around);
    void steerTo(const vec3& point, float stopWithin);
    // Adds the step away from crowding friends to the motor's move, looked at ten times a second.
    void keepApart(float dt);
    vec3 chestOf(const GameObject& o) const { return o.transform().position() + vec3(0, 1.2f, 0); }

    BodyMotor* motor_ = nullptr;
    Combatant* actor_ = nullptr;
    Health* health_ = nullptr;
    float reactionLeft_ = 0.0f;
    float coverLeft_ = 0.0f;
    bool tookCover_ = false;
    Ref<Transform> cover_;
    size_t patrolIndex_ = 0;
    // Whom he would fight when he has no target yet, re-chosen every `kRetarget` seconds: the
    // nearest enemy costs a look at every character, too much to ask of each gangster each frame.
    Ref<GameObject> candidate_;
    float retargetLeft_ = 0.0f;
    // Which way he steps round the target while a friend blocks his line, and for how long more.
    float sideSign_ = 1.0f;
    float sideLeft_ = 0.0f;
    bool sideChosen_ = false;
    // His last look at `sightTarget_`, kept for `kSightPeriod`; the first wait after a new
    // target is a share of it so that a gang spawned together does not look on the same frame.
    Ref<GameObject> sightTarget_;
    Sight lastSight_ = Sight::Blocked;
    float sightLeft_ = 0.0f;
    float sightPhase_ = 1.0f;
    vec3 crowd_{0.0f};
    float crowdLeft_ = 0.0f;
    static constexpr float kRetarget = 0.5f;
    static constexpr float kSightPeriod = 0.1f;
    static constexpr float kSideTime = 2.0f;
};

}  // namespace tobbin
