// The city of the game scene as the player sees it: its ground is drawn with the city's own
// textures (never the test grid), varied by district, the water moves, and no street prop or
// level cover stands inside another prop, a building or a tree.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

// A box collider in the world, a little smaller than it is, so that props which only touch
// (a crate against a wall) do not count as one inside the other.
struct Solid {
    std::string name;
    vec3 centre{0.0f};
    vec3 axis[3];
    vec3 half{0.0f};
    vec3 lo{0.0f}, hi{0.0f};

    static Solid of(const BoxCollider& box) {
        Solid s;
        s.name = box.gameObject().name();
        glm::mat4 m = box.transform().localToWorldMatrix();
        s.centre = vec3(m * vec4(box.center(), 1.0f));
        vec3 extent(0.0f);
        for (int i = 0; i < 3; ++i) {
            vec3 column(m[i]);
            float length = glm::length(column);
            s.axis[i] = length > 0.0f ? column / length : vec3(i == 0, i == 1, i == 2);
            s.half[i] = std::max(0.0f, box.size()[i] * length * 0.5f - 0.02f);
            extent += glm::abs(s.axis[i]) * s.half[i];
        }
        s.lo = s.centre - extent;
        s.hi = s.centre + extent;
        return s;
    }

    bool contains(const vec3& p) const {
        vec3 d = p - centre;
        for (int i = 0; i < 3; ++i)
            if (std::abs(glm::dot(d, axis[i])) > half[i]) return false;
        return true;
    }

    // Separating axes: the faces of both boxes and the crossings of their edges.
    bool overlaps(const Solid& o) const {
        for (int i = 0; i < 3; ++i)
            if (lo[i] > o.hi[i] || o.lo[i] > hi[i]) return false;
        std::vector<vec3> axes(axis, axis + 3);
        axes.insert(axes.end(), o.axis, o.axis + 3);
        for (const vec3& a : axis)
            for (const vec3& b : o.axis)
                if (vec3 c = glm::cross(a, b); glm::length(c) > 1e-4f) axes.push_back(glm::normalize(c));
        vec3 d = o.centre - centre;
        for (const vec3& n : axes) {
            float ra = 0.0f, rb = 0.0f;
            for (int i = 0; i < 3; ++i) {
                ra += half[i] * std::abs(glm::dot(axis[i], n));
                rb += o.half[i] * std::abs(glm::dot(o.axis[i], n));
            }
            if (std::abs(glm::dot(d, n)) > ra + rb) return false;
        }
        return true;
    }
};

class CityLookTest : public testing::GameConsoleTest {
protected:
    void SetUp() override {
        GameConsoleTest::SetUp();
        ok("load GamePlay");
        ok("step 1");
    }
    static GameObject& object(const std::string& path) {
        GameObject* o = Runtime::get().scene().findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // The solids of the children of `path` (inactive ones too), those whose name starts with
    // `prefix`.
    static std::vector<Solid> solidsUnder(const std::string& path, const std::string& prefix = "") {
        std::vector<Solid> out;
        for (auto& child : object(path).children()) {
            if (child->name().rfind(prefix, 0) != 0) continue;
            if (auto* box = child->getComponent<BoxCollider>(); box && !box->isTrigger())
                out.push_back(Solid::of(*box));
        }
        return out;
    }
};

TEST_F(CityLookTest, TheGroundIsDrawnWithTheCitysTexturesVariedByDistrictNeverTheTestGrid) {
    // Every drawn surface of the city and the levels: no checkerboard anywhere.
    for (const char* root : {"City", "Levels"}) {
        for (MeshRenderer* r : object(root).getComponentsInChildren<MeshRenderer>(true)) {
            EXPECT_NE(r->currentMaterial().mainTexture.name, "Checker") << r->gameObject().name();
        }
    }
    // The ground itself: each surface names a picture that was found and read (a file that
    // cannot be read is drawn from one white pixel).
    std::set<std::string> pavements;
    for (const char* group : {"City/Ground", "City/Blocks", "City/Surfaces", "City/Waterfront"}) {
        for (auto& child : object(group).children()) {
            auto* r = child->getComponent<MeshRenderer>();
            if (!r) continue;
            const Material& m = r->currentMaterial();
            SCOPED_TRACE(std::string(group) + "/" + child->name());
            ASSERT_TRUE(m.mainTexture) << "drawn in plain colour";
            EXPECT_GE(m.mainTexture.get()->width(), 128) << m.mainTexture.name;
            if (std::string(group) == "City/Blocks") pavements.insert(m.mainTexture.name);
        }
    }
    EXPECT_GE(pavements.size(), 3u) << "the districts' pavements differ";

    // The water's ripples drift.
    auto* water = object("City/Waterfront/Water").getComponent<MeshRenderer>();
    ASSERT_TRUE(water);
    vec2 before = water->currentMaterial().mainTextureOffset;
    ok("advance 1");
    EXPECT_GT(glm::length(water->currentMaterial().mainTextureOffset - before), 0.005f);
}

TEST_F(CityLookTest, NoPropStandsInAnotherPropABuildingOrATree) {
    std::vector<Solid> streetProps = solidsUnder("City/StreetProps");
    ASSERT_GT(streetProps.size(), 200u);
    std::vector<Solid> scenery = solidsUnder("City/Buildings");
    std::vector<Solid> trees = solidsUnder("City/Trees");
    ASSERT_FALSE(scenery.empty());
    ASSERT_FALSE(trees.empty());
    scenery.insert(scenery.end(), trees.begin(), trees.end());

    auto expectClear = [](const std::vector<Solid>& props, const std::vector<Solid>& others, bool same) {
        for (size_t i = 0; i < props.size(); ++i)
            for (size_t j = same ? i + 1 : 0; j < others.size(); ++j)
                EXPECT_FALSE(props[i].overlaps(others[j])) << props[i].name << " stands in " << others[j].name;
    };
    expectClear(streetProps, streetProps, true);
    expectClear(streetProps, scenery, false);

    // Each level's cover, with the props of the city round it; its cover points are free ground.
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        std::string group = "Levels/lv" + std::to_string(n);
        std::vector<Solid> cover = solidsUnder(group, "Prop");
        // The race (level 3) and the delivery (level 8) are driven, not fought from cover.
        if (n != 3 && n != 8) {
            EXPECT_GE(cover.size(), 2u);
        }
        expectClear(cover, cover, true);
        expectClear(cover, streetProps, false);
        expectClear(cover, scenery, false);
        for (auto& child : object(group).children()) {
            if (child->tag() != "Cover") continue;
            for (const Solid& s : cover)
                EXPECT_FALSE(s.contains(child->transform().position() + vec3(0, 0.5f, 0)))
                    << child->name() << " is inside " << s.name;
        }
    }
}

}  // namespace
}  // namespace tobbin
