/*
 * Decides each frame where an enemy walks, aims and fires, and passes it on as inputs to the
 * BodyMotor. update() first settles whom to look at, then refreshes a kept sight result at
 * intervals, and then runs the current state, which writes the motor's inputs. Hits and alerts
 * arrive between updates and change only the target, the last known position and the state, so the
 * next update acts on them. A nearby enemy is only a candidate until he is seen or heard; then
 * alertTo() makes him the target. Crowd avoidance comes last because it alters the movement the
 * state chose.
 */
#include "platform/shooter/EnemyBrain.h"

#include "platform/core/Registration.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/CharacterRoster.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Health.h"

namespace tobbin {

void EnemyBrain::awake() {
    static int brains = 0;
    // Successive brains get phases 0.2, 0.4, 0.6, 0.8 and 1.0, then 0.2 again, which staggers
    // their periodic work.
    sightPhase_ = static_cast<float>(brains++ % 5 + 1) / 5.0f;
    crowdLeft_ = kSightPeriod * sightPhase_;
    motor_ = getComponent<BodyMotor>();
    actor_ = getComponent<Combatant>();
    health_ = Health::of(gameObject());
    if (!motor_) Log::error(str(describe(), ": needs a BodyMotor on the same object"));
    if (health_) {
        // The listener captures a Ref instead of a bare this, so a hit arriving after the brain is
        // gone finds nothing and is ignored.
        Ref<EnemyBrain> self(this);
        health_->addHitListener([self](Health& h, const HitRecord& hit) {
            if (EnemyBrain* b = self.tryGet()) b->onHit(h, hit);
        });
    }
}

// A negative weaponIndex leaves him without a weapon request, and a state other than Idle set
// beforehand is kept even when he has a patrol route.
void EnemyBrain::start() {
    if (motor_ && weaponIndex >= 0) motor_->equipWeapon(weaponIndex);
    if (state == BrainState::Idle && !patrol.empty()) state = BrainState::Patrol;
}

// Noise from a friend is ignored. A known generator becomes the target at once, while a noise
// without one gives only a place to go. Cover and Shoot are not interrupted by either.
void EnemyBrain::hearAlert(const vec3& position, Combatant* generator) {
    if (generator && actor_ && !actor_->isEnemyOf(*generator)) return;
    if (generator && generator->isAttached()) {
        alertTo(generator->gameObject());
    } else {
        alerted = true;
        lastKnown = position;
        if (state == BrainState::Idle || state == BrainState::Patrol) state = BrainState::Chase;
    }
}

void EnemyBrain::alertTo(GameObject& who) {
    target = &who;
    lastKnown = who.transform().position();
    // The reaction time is charged only on the first alert; an alerted brain that switches targets
    // does not start it again.
    if (!alerted) reactionLeft_ = reactionTime;
    alerted = true;
    if (state == BrainState::Idle || state == BrainState::Patrol) state = BrainState::Chase;
}

void EnemyBrain::onHit(Health& h, const HitRecord& hit) {
    if (!h.isAlive()) return;
    if (Combatant* from = hit.attacker.tryGet())
        hearAlert(from->transform().position(), from);
    else
        alerted = true;
    if (tookCover_ || h.fraction() >= hurtFraction) return;
    // Hurt: the nearest cover point within reach, if there is one.
    Transform* best = nullptr;
    // Starting from the search radius means points at or beyond coverSearch can never win.
    float bestD = coverSearch;
    for (GameObject* o : Runtime::get().scene().findWithTag(coverTag)) {
        float d = glm::length(o->transform().position() - transform().position());
        if (d < bestD) bestD = d, best = &o->transform();
    }
    // Set even when no point was found, so later hits do not repeat the search.
    tookCover_ = true;
    if (!best) return;
    cover_ = best;
    coverLeft_ = coverTime;
    state = BrainState::Cover;
}

GameObject* EnemyBrain::pickTarget() const {
    return actor_ ? CharacterRoster::nearestEnemy(*actor_, transform().position(), &gameObject()) : nullptr;
}

bool EnemyBrain::canSee(const GameObject& who) const {
    return sightOf(who) == Sight::Clear;
}

// Tells three cases apart: Clear, Friend when a comrade stands in the line, and Blocked for
// everything else. Chase sidesteps on Friend but keeps closing in on Blocked.
EnemyBrain::Sight EnemyBrain::sightOf(const GameObject& who) const {
    vec3 eye = transform().position() + vec3(0, eyeHeight, 0);
    vec3 to = chestOf(who) - eye;
    float d = glm::length(to);
    if (d > viewRange) return Sight::Blocked;
    if (d < 1e-4f) return Sight::Clear;
    // Once alerted he keeps track all round; before that only what is ahead of him.
    if (!alerted) {
        vec3 flat = projectOnPlane(to, kUp);
        // viewAngle is the full width of the cone, so 120 allows 60 degrees to either side.
        // Someone straight above or below has no ground direction and skips this test.
        if (sqrMagnitude(flat) > 1e-6f && angleBetween(transform().forward(), flat) > viewAngle * 0.5f)
            return Sight::Blocked;
    }
    vec3 dir = to / d, from = eye;
    float left = d;
    // The ray starts inside his own body and may strike his own colliders, so each such hit is
    // stepped over and the cast goes on with the remaining length. After six of them the view
    // counts as Blocked.
    for (int i = 0; i < 6; ++i) {
        RaycastHit hit;
        if (!Physics::raycast(from, dir, hit, left, Physics::kDefaultRaycastLayers, QueryTriggers::Ignore))
            return Sight::Clear;
        const GameObject& o = hit.collider->gameObject();
        if (&o == &who || o.isDescendantOf(who)) return Sight::Clear;
        if (&o != &gameObject() && !o.isDescendantOf(gameObject())) {
            const Combatant* other = o.getComponentInParent<Combatant>();
            bool friendly = other && actor_ && other != actor_ && !actor_->isEnemyOf(*other);
            return friendly ? Sight::Friend : Sight::Blocked;
        }
        from += dir * (hit.distance + 0.01f);
        left -= hit.distance + 0.01f;
    }
    return Sight::Blocked;
}

void EnemyBrain::sidestep(const vec3& around) {
    vec3 to = around - transform().position();
    to.y = 0.0f;
    float d = glm::length(to);
    if (d < 1e-4f) {
        motor_->moveInput = vec3(0.0f);
        return;
    }
    if (!sideChosen_) {
        // The first way comes from where he stands round the target, so that neighbours in a
        // ring do not all set off the same way.
        float bearing = std::atan2(to.x, to.z) * (180.0f / kPi);
        // Seven-degree sectors alternate: a bearing of 90 gives 12, even, so -1; a bearing of 97
        // gives 13, odd, so 1.
        sideSign_ = (static_cast<int>(std::floor(bearing / 7.0f)) & 1) ? 1.0f : -1.0f;
        sideLeft_ = kSideTime;
        sideChosen_ = true;
    }
    sideLeft_ -= Time::deltaTime();
    if (sideLeft_ <= 0.0f) {
        // Each way for a while, then the other: a gap may open on either side.
        sideSign_ = -sideSign_;
        sideLeft_ = kSideTime;
    }
    vec3 side = vec3(to.z, 0.0f, -to.x) / d;
    motor_->moveInput = side * sideSign_;
}

// Writes exactly zero once within stopWithin on the ground. Patrol and Cover read that zero as
// having arrived, so nothing may change moveInput between this call and their check.
void EnemyBrain::steerTo(const vec3& point, float stopWithin) {
    vec3 to = point - transform().position();
    to.y = 0.0f;
    float d = glm::length(to);
    motor_->moveInput = d > stopWithin ? to / d : vec3(0.0f);
}

// The push is recomputed once per kSightPeriod but applied every frame from the kept value.
void EnemyBrain::keepApart(float dt) {
    crowdLeft_ -= dt;
    if (crowdLeft_ <= 0.0f) {
        crowdLeft_ = kSightPeriod;
        crowd_ = actor_ ? CharacterRoster::crowding(*actor_, transform().position(), &gameObject(), personalSpace)
                        : vec3(0.0f);
    }
    // The limit is squared: pushes shorter than 0.05 are ignored, so he does not creep about on a
    // faint one.
    if (sqrMagnitude(crowd_) < 0.0025f) return;
    // A push past a few friends is still one step's worth; the way he was going keeps its share.
    motor_->moveInput = clampMagnitude(motor_->moveInput + crowd_ * 1.5f, 1.0f);
}

void EnemyBrain::update() {
    // steerTo(), sidestep() and keepApart() use motor_ unchecked and rely on this return.
    if (!motor_) return;
    if (!motor_->isAlive()) {
        state = BrainState::Dead;
        motor_->moveInput = vec3(0.0f);
        motor_->aiming = false;
        return;
    }
    float dt = Time::deltaTime();
    GameObject* who = target.tryGet();
    // A target that has left the roster is dropped, which opens the search for another in the same
    // frame.
    if (who && !CharacterRoster::contains(*who)) who = nullptr, target.reset();
    if (!who) {
        retargetLeft_ -= dt;
        GameObject* c = candidate_.tryGet();
        if (c && !CharacterRoster::contains(*c)) c = nullptr;
        // The search walks the whole roster, so its result is kept until kRetarget runs out or the
        // candidate leaves the roster.
        if (!c || retargetLeft_ <= 0.0f) {
            c = pickTarget();
            candidate_ = c;
            retargetLeft_ = kRetarget;
        }
        who = c;
    }
    Sight sight = Sight::Blocked;
    if (who) {
        // A look is a few rays through the crowd; ten looks a second are plenty for a gangster,
        // and the gang's looks are spread over the frames.
        sightLeft_ -= dt;
        if (who != sightTarget_.tryGet() || sightLeft_ <= 0.0f) {
            // A new person is looked at immediately, and the wait for the second look is shortened
            // by the phase. That is where brains that spotted someone in the same frame drift
            // apart.
            sightLeft_ = who != sightTarget_.tryGet() ? kSightPeriod * sightPhase_ : kSightPeriod;
            sightTarget_ = who;
            lastSight_ = sightOf(*who);
        }
        sight = lastSight_;
    }
    bool sees = sight == Sight::Clear;
    if (sees) {
        if (!alerted || target.tryGet() != who) alertTo(*who);
        // Updated only while he is seen, so after losing sight the chase leads to where he last
        // was and not to where he is now.
        lastKnown = who->transform().position();
    }
    vec3 eye = transform().position() + vec3(0, eyeHeight, 0);
    motor_->aimOrigin = eye;
    motor_->extraSpread = accuracy;
    motor_->running = false;
    // A state change made inside a case takes effect in the next frame's switch.
    switch (state) {
        case BrainState::Idle:
            motor_->moveInput = vec3(0.0f);
            motor_->aiming = false;
            break;
        case BrainState::Patrol: {
            motor_->aiming = false;
            Transform* p = patrolIndex_ < patrol.size() ? patrol[patrolIndex_].tryGet() : nullptr;
            if (!p) break;
            steerTo(p->position(), 0.5f);
            if (motor_->moveInput == vec3(0.0f)) patrolIndex_ = (patrolIndex_ + 1) % patrol.size();
            break;
        }
        case BrainState::Chase: {
            // Turn toward where the target was last known and close in.
            motor_->aiming = true;
            motor_->aimTarget = lastKnown + vec3(0, 1.2f, 0);
            float d = glm::length(lastKnown - transform().position());
            // Shooting starts within fireDistance but ends only beyond 1.2 times it. With 10, he
            // stops at 10 and chases again past 12, so a target hovering at the limit does not
            // make him flicker between states. Beyond 15 he runs.
            if (sees && d <= fireDistance) {
                state = BrainState::Shoot;
                motor_->moveInput = vec3(0.0f);
            } else if (sight == Sight::Friend && d <= fireDistance) {
                sidestep(lastKnown);
            } else {
                motor_->running = d > fireDistance * 1.5f;
                // Never into the target's body: a fighting distance is kept even at close range.
                steerTo(lastKnown, std::max(sees ? fireDistance * 0.8f : 1.0f, keepDistance));
            }
            break;
        }
        case BrainState::Shoot: {
            motor_->moveInput = vec3(0.0f);
            if (!sees || !who) {
                state = BrainState::Chase;
                // Losing sight costs him a full reaction time again before the next shot.
                reactionLeft_ = reactionTime;
                break;
            }
            motor_->aiming = true;
            motor_->aimTarget = chestOf(*who);
            if (glm::length(who->transform().position() - transform().position()) > fireDistance * 1.2f) {
                state = BrainState::Chase;
                break;
            }
            reactionLeft_ -= dt;
            // Fire only once he has turned to face the target and his reaction time has passed.
            vec3 flat = projectOnPlane(motor_->aimTarget - transform().position(), kUp);
            if (reactionLeft_ <= 0.0f && angleBetween(transform().forward(), flat) < 20.0f) motor_->fire();
            break;
        }
        case BrainState::Cover: {
            Transform* c = cover_.tryGet();
            motor_->aiming = false;
            if (!c) {
                state = BrainState::Chase;
                break;
            }
            steerTo(c->position(), 0.6f);
            // The cover time runs only while he is at the point, so the walk there does not use it
            // up. toggleCrouch() flips the stance, hence the check of crouching before each call.
            if (motor_->moveInput == vec3(0.0f)) {
                if (!motor_->crouching) motor_->toggleCrouch();
                coverLeft_ -= dt;
                if (coverLeft_ <= 0.0f) {
                    if (motor_->crouching) motor_->toggleCrouch();
                    state = BrainState::Chase;
                    reactionLeft_ = reactionTime;
                }
            }
            break;
        }
        case BrainState::Dead:
            break;
    }
    // Left out in Cover, where a push from friends would shove him off his point, and in Dead.
    if (state != BrainState::Cover && state != BrainState::Dead) keepApart(dt);
}

TOBBIN_REGISTER_ENUM(BrainState,
                     {{"Idle", 0}, {"Patrol", 1}, {"Chase", 2}, {"Shoot", 3}, {"Cover", 4}, {"Dead", 5}});

// The timers, the candidate and the kept sight result are not registered; update() works them out
// again as it runs.
TOBBIN_REGISTER(EnemyBrain) {
    t.field("state", &EnemyBrain::state);
    t.field("alerted", &EnemyBrain::alerted);
    t.field("target", &EnemyBrain::target);
    t.field("lastKnown", &EnemyBrain::lastKnown);
    t.field("patrol", &EnemyBrain::patrol);
    t.field("viewRange", &EnemyBrain::viewRange);
    t.field("viewAngle", &EnemyBrain::viewAngle);
    t.field("fireDistance", &EnemyBrain::fireDistance);
    t.field("reactionTime", &EnemyBrain::reactionTime);
    t.field("accuracy", &EnemyBrain::accuracy);
    t.field("hurtFraction", &EnemyBrain::hurtFraction);
    t.field("coverTime", &EnemyBrain::coverTime);
    t.field("coverSearch", &EnemyBrain::coverSearch);
    t.field("coverTag", &EnemyBrain::coverTag);
    t.field("eyeHeight", &EnemyBrain::eyeHeight);
    t.field("keepDistance", &EnemyBrain::keepDistance);
    t.field("personalSpace", &EnemyBrain::personalSpace);
    t.field("weaponIndex", &EnemyBrain::weaponIndex);
}

}  // namespace tobbin
