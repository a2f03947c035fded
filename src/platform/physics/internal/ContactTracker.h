#pragma once
// Which collider pairs touch, step by step, and what changed since the last step. It knows
// nothing of Bullet: the world hands it the pair records a step found and gets back the enter,
// stay and exit events to deliver. The rules:
//  - one record per collider pair, kept as (a, b) with a before b by address; records of the
//    same pair (several manifolds) merge: their points up to the limit, their impulses added,
//    awake when any of them was;
//  - a pair found now and not in the last step enters; one found in both stays, but only while
//    one of its sides is awake (a pile of sleeping crates says nothing); one found in the last
//    step and not now exits, with no contact points;
//  - a pair that turned from trigger to solid (or back) exits as the old kind and enters as the
//    new one;
//  - a collider that leaves the world takes its pairs out at once; they are handed back so the
//    world can tell both sides.
// The colliders are compared, never read.

#include <array>
#include <cstddef>
#include <vector>

#include "platform/physics/Collision.h"

namespace tobbin {

struct ContactPair {
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool trigger = false;
    bool awake = false;
    vec3 relativeVelocity{0.0f};                                 // b's velocity relative to a's
    vec3 impulse{0.0f};                                          // on a
    std::array<ContactPoint, Collision::kMaxContacts> points{};  // normals towards a
    size_t count = 0;

    bool involves(const Collider* c) const { return a == c || b == c; }
    // The pair as it is told when it ends: who and which kind, no contact data.
    ContactPair emptied() const;
};

enum class ContactEventType { Enter, Stay, Exit };

struct ContactEvent {
    ContactEventType type;
    ContactPair pair;
};

class ContactTracker {
public:
    // Starts collecting the records of a step.
    void begin();
    // A record of this step, its colliders in either order: one with b before a is turned round
    // (normals, impulse and relative velocity change sign). Records of one collider with itself
    // are dropped.
    void add(ContactPair pair);
    // Ends the step: compares it with the last one. The events come in pair order and wait
    // until taken.
    void finish();
    // Hands the waiting events over (into `out`, which is emptied first) and forgets them, so
    // each is delivered once.
    void takeEvents(std::vector<ContactEvent>& out);

    // Takes every pair of `c` out of the touching set (its collider left the world) and returns
    // them emptied.
    std::vector<ContactPair> remove(const Collider* c);
    // The pairs touching as of the last finish(), in pair order.
    const std::vector<ContactPair>& touching() const { return touching_; }
    void clear();

private:
    std::vector<ContactPair> touching_;
    std::vector<ContactPair> found_;
    std::vector<ContactEvent> events_;
};

}  // namespace tobbin
