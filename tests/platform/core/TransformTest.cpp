// World poses read through the transform's cache: whatever was moved, turned, scaled or
// re-parented, and in whatever order things were read, every world value equals the one composed
// afresh from the local values up the chain; and the world stamp moves exactly with the chain.

#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

class TransformTest : public testing::RuntimeTest {};

// The world matrix composed from the local values, parent first, without any cache.
glm::mat4 composed(const Transform& t) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                      glm::scale(glm::mat4(1.0f), t.localScale());
    return t.parent() ? composed(*t.parent()) * local : local;
}
quat composedRotation(const Transform& t) {
    return t.parent() ? composedRotation(*t.parent()) * t.localRotation() : t.localRotation();
}
vec3 composedScale(const Transform& t) {
    return t.parent() ? composedScale(*t.parent()) * t.localScale() : t.localScale();
}
vec3 composedPosition(const Transform& t) {
    return t.parent() ? vec3(composed(*t.parent()) * vec4(t.localPosition(), 1.0f)) : t.localPosition();
}

// A random walk of edits and reads over a small tree: a stale entry anywhere in the cache (a
// child not marked when its grandparent moved, a subtree re-parented without being marked, an
// inverse kept from an older matrix) shows as a difference from the fresh composition.
TEST_F(TransformTest, CachedWorldPosesEqualTheFreshCompositionAfterAnyEditsAndReads) {
    auto& rt = Runtime::get();
    std::vector<Transform*> nodes;
    GameObject& root = rt.createObject("Root");
    nodes.push_back(&root.transform());
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
        GameObject* parent = &nodes[(nodes.size() - 1) / 2]->gameObject();
        nodes.push_back(&rt.createObject(name, parent).transform());
    }
    std::mt19937 rng(7);
    auto pick = [&] { return nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(rng)]; };
    auto number = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto point = [&] { return vec3(number(-3, 3), number(-3, 3), number(-3, 3)); };

    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        Transform& t = *pick();
        switch (std::uniform_int_distribution<int>(0, 7)(rng)) {
            case 0: t.setLocalPosition(point()); break;
            case 1: t.setLocalEulerAngles(point() * 30.0f); break;
            case 2: t.setLocalScale(vec3(number(0.5f, 2.0f), number(0.5f, 2.0f), number(0.5f, 2.0f))); break;
            case 3: t.setPosition(point()); break;
            case 4: t.setRotation(eulerToQuat(point() * 30.0f)); break;
            case 5: {
                Transform& to = *pick();
                // Sometimes to the scene root; a parent below the node itself is refused.
                if (&to == &t || to.isChildOf(t)) {
                    t.setParent(nullptr, step % 2 == 0);
                } else {
                    t.setParent(&to, step % 2 == 0);
                }
                break;
            }
            default: {
                // Reads, of one node or of its whole subtree.
                EXPECT_EQ(t.localToWorldMatrix(), composed(t));
                EXPECT_EQ(t.position(), composedPosition(t));
                EXPECT_EQ(t.rotation(), composedRotation(t));
                EXPECT_EQ(t.lossyScale(), composedScale(t));
                EXPECT_EQ(t.worldToLocalMatrix(), glm::inverse(composed(t)));
                break;
            }
        }
    }
    for (Transform* t : nodes) {
        EXPECT_EQ(t->localToWorldMatrix(), composed(*t)) << t->gameObject().path();
        EXPECT_EQ(t->position(), composedPosition(*t)) << t->gameObject().path();
    }
}

// The physics world and the renderers keep poses until the stamp moves: it must move when
// anything above changes, and stay when only a sibling or a child does.
TEST_F(TransformTest, TheWorldStampMovesWithTheChainAboveAndOnlyWithIt) {
    auto& rt = Runtime::get();
    GameObject& top = rt.createObject("Top");
    GameObject& middle = rt.createObject("Middle", &top);
    GameObject& leaf = rt.createObject("Leaf", &middle);
    GameObject& sibling = rt.createObject("Sibling", &top);
    GameObject& below = rt.createObject("Below", &leaf);
    GameObject& other = rt.createObject("Other");
    Transform& t = leaf.transform();

    uint64_t s = t.worldStamp();
    t.localToWorldMatrix();
    EXPECT_EQ(t.worldStamp(), s) << "reading changes nothing";
    sibling.transform().setLocalPosition({1, 0, 0});
    below.transform().setLocalPosition({1, 0, 0});
    EXPECT_EQ(t.worldStamp(), s) << "a sibling or a child moved, not the chain";

    struct Edit {
        const char* what;
        std::function<void()> apply;
    };
    std::vector<Edit> edits = {
        {"the top moved", [&] { top.transform().setLocalPosition({0, 2, 0}); }},
        {"the middle turned", [&] { middle.transform().setLocalEulerAngles({0, 45, 0}); }},
        {"the top scaled", [&] { top.transform().setLocalScale(vec3(2)); }},
        {"the leaf moved", [&] { t.setPosition({5, 0, 0}); }},
        {"the middle re-parented", [&] { middle.setParent(&other); }},
        {"the new parent moved", [&] { other.transform().setLocalPosition({0, 0, 3}); }},
    };
    for (auto& e : edits) {
        t.localToWorldMatrix();  // read between edits, so each edit meets a clean cache
        e.apply();
        uint64_t now = t.worldStamp();
        EXPECT_GT(now, s) << e.what;
        s = now;
        EXPECT_EQ(t.localToWorldMatrix(), composed(t)) << e.what;
    }
}

}  // namespace
}  // namespace tobbin
