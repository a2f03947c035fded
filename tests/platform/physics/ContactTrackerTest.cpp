// The contact rules on made-up pair records, without Bullet: the colliders are only addresses.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/internal/ContactTracker.h"

namespace tobbin::testing {
namespace {

class ContactTrackerTest : public ::testing::Test {
protected:
    // Four colliders A < B < C < D by address; never read.
    static Collider* c(char name) {
        return reinterpret_cast<Collider*>(static_cast<uintptr_t>(0x10000 + 0x100 * (name - 'A')));
    }
    static char nameOf(const Collider* c) {
        return static_cast<char>('A' + (reinterpret_cast<uintptr_t>(c) - 0x10000) / 0x100);
    }
    static ContactPair pair(char a, char b, bool awake = true, bool trigger = false) {
        ContactPair p;
        p.a = c(a);
        p.b = c(b);
        p.awake = awake;
        p.trigger = trigger;
        return p;
    }
    // Runs one step of these records and tells its events as "enter A-B", "stay C-D", ...
    std::vector<std::string> step(const std::vector<ContactPair>& records) {
        tracker.begin();
        for (const ContactPair& p : records)
            tracker.add(p);
        tracker.finish();
        std::vector<ContactEvent> events;
        tracker.takeEvents(events);
        last = events;
        std::vector<std::string> out;
        static const char* names[] = {"enter", "stay", "exit"};
        for (const ContactEvent& e : events) {
            out.push_back(str(names[static_cast<int>(e.type)], " ", nameOf(e.pair.a), "-", nameOf(e.pair.b),
                              e.pair.trigger ? " trigger" : ""));
        }
        return out;
    }
    using Events = std::vector<std::string>;

    ContactTracker tracker;
    std::vector<ContactEvent> last;
};

TEST_F(ContactTrackerTest, PairsEnterStayWhileAwakeAndExitOnce) {
    struct Step {
        std::vector<ContactPair> records;
        Events expected;
    };
    const std::vector<Step> steps = {
        {{pair('A', 'B')}, {"enter A-B"}},
        {{pair('A', 'B')}, {"stay A-B"}},
        // Both sides asleep: the pair still touches but says nothing; a new pair enters.
        {{pair('A', 'B', false), pair('C', 'D', false)}, {"enter C-D"}},
        {{pair('A', 'B', false), pair('C', 'D', false)}, {}},
        {{pair('A', 'B', true), pair('C', 'D', false)}, {"stay A-B"}},
        {{pair('C', 'D', true)}, {"exit A-B", "stay C-D"}},
        {{}, {"exit C-D"}},
        {{}, {}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(step(steps[i].records), steps[i].expected);
    }
}

TEST_F(ContactTrackerTest, ExitsCarryNoContactData) {
    ContactPair touching = pair('A', 'B');
    touching.count = 1;
    touching.impulse = {0, 3, 0};
    touching.relativeVelocity = {1, 0, 0};
    step({touching});
    step({});
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].type, ContactEventType::Exit);
    EXPECT_EQ(last[0].pair.count, 0u);
    EXPECT_EQ(last[0].pair.impulse, vec3(0.0f));
    EXPECT_EQ(last[0].pair.relativeVelocity, vec3(0.0f));
}

// Bullet may report one pair in several manifolds and in either order: one record comes out,
// in the pair's own order, its numbers turned round where the record was the other way.
TEST_F(ContactTrackerTest, RecordsOfOnePairMergeIntoOneInThePairsOrder) {
    ContactPair forward = pair('A', 'B', false);
    forward.count = 3;
    for (size_t i = 0; i < 3; ++i)
        forward.points[i] = ContactPoint{vec3(float(i), 0, 0), vec3(0, 1, 0), -0.01f, c('A'), c('B')};
    forward.impulse = {0, 2, 0};
    forward.relativeVelocity = {0, -4, 0};
    ContactPair backward = pair('B', 'A', true);
    backward.count = 2;
    for (size_t i = 0; i < 2; ++i)
        backward.points[i] = ContactPoint{vec3(10 + float(i), 0, 0), vec3(0, -1, 0), -0.02f, c('B'), c('A')};
    backward.impulse = {0, -5, 0};

    EXPECT_EQ(step({backward, pair('C', 'C'), forward}), (Events{"enter A-B"}))
        << "a collider never touches itself";
    const ContactPair& merged = last[0].pair;
    EXPECT_TRUE(merged.awake) << "awake when any record is";
    ASSERT_EQ(merged.count, Collision::kMaxContacts) << "points up to the limit";
    EXPECT_EQ(merged.impulse, vec3(0, 7, 0)) << "impulses on A add up";
    for (size_t i = 0; i < merged.count; ++i) {
        EXPECT_EQ(merged.points[i].normal, vec3(0, 1, 0)) << "every normal points towards A, point " << i;
        EXPECT_EQ(merged.points[i].thisCollider, c('A'));
    }
    step({backward});
    EXPECT_EQ(last[0].pair.relativeVelocity, vec3(0.0f));
    ContactPair turned = pair('D', 'C');
    turned.relativeVelocity = {3, 0, 0};
    step({turned});
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1].pair.a, c('C'));
    EXPECT_EQ(last[1].pair.relativeVelocity, vec3(-3, 0, 0)) << "D's velocity relative to C's";
}

TEST_F(ContactTrackerTest, APairTurnedIntoATriggerExitsAsSolidAndEntersAsTrigger) {
    step({pair('A', 'B')});
    EXPECT_EQ(step({pair('A', 'B', true, true)}), (Events{"exit A-B", "enter A-B trigger"}));
    EXPECT_EQ(step({pair('A', 'B', true, true)}), (Events{"stay A-B trigger"}));
    EXPECT_EQ(step({pair('A', 'B')}), (Events{"exit A-B trigger", "enter A-B"}));
}

// A collider switched off leaves at once: its pairs come back from remove() (for the world to
// tell both sides), and the next step neither exits them again nor mixes them with others.
TEST_F(ContactTrackerTest, ARemovedColliderHandsBackItsPairsOnce) {
    step({pair('A', 'B'), pair('A', 'C'), pair('B', 'C')});
    std::vector<ContactPair> ended = tracker.remove(c('A'));
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(nameOf(ended[0].b), 'B');
    EXPECT_EQ(nameOf(ended[1].b), 'C');
    EXPECT_EQ(ended[0].count, 0u);
    EXPECT_TRUE(tracker.remove(c('A')).empty());
    EXPECT_EQ(tracker.touching().size(), 1u);
    EXPECT_EQ(step({pair('B', 'C')}), (Events{"stay B-C"}));
    // Switched on again and still touching: a new enter.
    EXPECT_EQ(step({pair('A', 'B'), pair('B', 'C')}), (Events{"enter A-B", "stay B-C"}));
}

TEST_F(ContactTrackerTest, EventsAreTakenOnce) {
    step({pair('A', 'B')});
    std::vector<ContactEvent> again;
    tracker.takeEvents(again);
    EXPECT_TRUE(again.empty()) << "a step whose events were taken has none left";
}

}  // namespace
}  // namespace tobbin::testing
