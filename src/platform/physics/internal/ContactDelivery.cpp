// Contacts after each step: Bullet's manifolds become pair records for the tracker, and the
// tracker's events become the callbacks of both sides' components.

#include <functional>

#include "platform/core/Runtime.h"
#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/ObjectTags.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {
namespace {

// Receivers of one side's callback usually fit here; more spill into a list.
constexpr size_t kUsualReceivers = 32;

bool awake(const ObjectTag& tag) {
    return tag.body && PhysicsWorld::state(*tag.body).inWorld &&
           PhysicsWorld::state(*tag.body).body->isActive();
}

}  // namespace

vec3 PhysicsWorld::velocityAt(const ObjectTag& tag, const btVector3& point) const {
    if (!tag.body) return vec3(0.0f);
    const BodyState& s = state(*tag.body);
    if (!s.inWorld) return vec3(0.0f);
    btVector3 arm = point - s.body->getCenterOfMassPosition();
    return toVec(s.preLinear + s.preAngular.cross(arm));
}

// One record per manifold with points, in Bullet's order of the two objects; the tracker puts
// each pair in its own order and merges the records of one pair.
void PhysicsWorld::collectContacts() {
    contacts_.begin();
    int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0) continue;
        const ObjectTag* t0 = tagOf(m->getBody0());
        const ObjectTag* t1 = tagOf(m->getBody1());
        if (!t0 || !t1) continue;
        const btManifoldPoint& first = m->getContactPoint(0);
        ContactPair pair;
        pair.a = colliderOf(*t0, first.m_index0);
        pair.b = colliderOf(*t1, first.m_index1);
        if (!pair.a || !pair.b) continue;
        pair.trigger = t0->trigger || t1->trigger;
        pair.awake = awake(*t0) || awake(*t1);
        btVector3 mid = (first.getPositionWorldOnA() + first.getPositionWorldOnB()) * 0.5f;
        pair.relativeVelocity = velocityAt(*t1, mid) - velocityAt(*t0, mid);
        for (int j = 0; j < n && pair.count < Collision::kMaxContacts; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            // Bullet's normal points from body1 to body0: towards a.
            vec3 normal = toVec(p.m_normalWorldOnB);
            pair.points[pair.count++] =
                ContactPoint{toVec((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f), normal,
                             p.getDistance(), pair.a, pair.b};
            pair.impulse += normal * p.getAppliedImpulse();
        }
        contacts_.add(pair);
    }
    contacts_.finish();
}

void PhysicsWorld::deliverContacts() {
    std::vector<ContactEvent>& events = delivering_;
    contacts_.takeEvents(events);
    // Exits of colliders switched off since the last step come first.
    std::vector<HeldExit> held;
    held.swap(heldExits_);
    for (const HeldExit& h : held) {
        ContactPair t;
        t.a = static_cast<Collider*>(h.a.get());
        t.b = static_cast<Collider*>(h.b.get());
        t.trigger = h.trigger;
        deliver(ContactEventType::Exit, t);
    }
    // A callback may switch colliders off (which takes pairs out of the tracker), never free
    // them: destruction waits for the end of the frame. The events stay until the next step.
    for (size_t k = 0; k < events.size(); ++k) {
        ContactEvent e = events[k];
        deliver(e.type, e.pair);
    }
    events.clear();
}

void PhysicsWorld::wakeTouching(Collider& c) {
    for (const ContactPair& t : contacts_.touching()) {
        if (!t.involves(&c)) continue;
        Rigidbody* other = state(t.a == &c ? *t.b : *t.a).owner;
        if (other && state(*other).inWorld) state(*other).body->activate(true);
    }
}

void PhysicsWorld::endContacts(Collider& c) {
    // Whatever rested on it must notice it is gone.
    wakeTouching(c);
    std::vector<ContactPair> ended = contacts_.remove(&c);
    if (ended.empty() || Runtime::get().unloadingScene()) return;
    bool leaving = c.isAttached() && c.gameObject().isDestroyed();
    for (const ContactPair& t : ended) {
        if (leaving) {
            // The object goes away at the end of this frame: tell the other side while it is
            // still whole.
            deliver(ContactEventType::Exit, t);
        } else {
            heldExits_.push_back({t.a->shared_from_this(), t.b->shared_from_this(), t.trigger});
        }
    }
}

void PhysicsWorld::deliver(ContactEventType type, const ContactPair& t) {
    deliverSide(type, t, true);
    deliverSide(type, t, false);
}

void PhysicsWorld::deliverSide(ContactEventType type, const ContactPair& t, bool sideA) {
    Collider& self = sideA ? *t.a : *t.b;
    Collider& other = sideA ? *t.b : *t.a;
    if (!self.isAttached() || !other.isAttached()) return;
    GameObject& object = self.gameObject();
    if (object.isDestroyed()) return;
    // The receivers are gathered first: a callback may add components to the object.
    std::array<Component*, kUsualReceivers> usual;
    std::vector<Component*> more;
    size_t count = 0;
    auto gather = [&](GameObject& o) {
        for (const auto& c : o.components()) {
            if (count < usual.size()) {
                usual[count] = c.get();
            } else {
                more.push_back(c.get());
            }
            count++;
        }
    };
    gather(object);
    Rigidbody* body = state(self).owner;
    if (body && body->isAttached() && &body->gameObject() != &object) gather(body->gameObject());
    auto receiver = [&](size_t i) { return i < usual.size() ? usual[i] : more[i - usual.size()]; };

    // Each enabled receiver hears the event under its callback's name; a throw ends only its own.
    auto each = [&](const char* const(&names)[3], auto&& call) {
        const char* name = names[static_cast<int>(type)];
        for (size_t i = 0; i < count; ++i) {
            Component* c = receiver(i);
            if (c->isActiveAndEnabled()) Runtime::callSafely(*c, name, [&] { call(*c); });
        }
    };
    if (t.trigger) {
        static constexpr const char* names[] = {"onTriggerEnter", "onTriggerStay", "onTriggerExit"};
        each(names, [&](Component& c) {
            if (type == ContactEventType::Enter) {
                c.onTriggerEnter(other);
            } else if (type == ContactEventType::Stay) {
                c.onTriggerStay(other);
            } else {
                c.onTriggerExit(other);
            }
        });
        return;
    }
    Collision collision;
    collision.collider = &other;
    collision.rigidbody = state(other).owner;
    collision.gameObject = &other.gameObject();
    collision.transform = &other.transform();
    float sign = sideA ? 1.0f : -1.0f;
    collision.relativeVelocity = t.relativeVelocity * sign;
    collision.impulse = t.impulse * sign;
    collision.contactCount = t.count;
    for (size_t i = 0; i < t.count; ++i) {
        ContactPoint p = t.points[i];
        p.normal *= sign;
        p.thisCollider = &self;
        p.otherCollider = &other;
        collision.contacts[i] = p;
    }
    static constexpr const char* names[] = {"onCollisionEnter", "onCollisionStay", "onCollisionExit"};
    each(names, [&](Component& c) {
        if (type == ContactEventType::Enter) {
            c.onCollisionEnter(collision);
        } else if (type == ContactEventType::Stay) {
            c.onCollisionStay(collision);
        } else {
            c.onCollisionExit(collision);
        }
    });
}

}  // namespace tobbin
