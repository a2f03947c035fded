// The menu's flight over the city: the loop through its points, and the camera that flies it,
// with the point lists a hand-edited scene may hold (repeats, a single point, an unreadable one).

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <algorithm>

#include "game/flow/FlightCamera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameFixture.h"

namespace tobbin::testing {
namespace {

bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(LoopPathTest, PassesEveryPointAtAnEvenSpeedAndRepeatsWhateverThePointsRepeat) {
    const vec3 a(0, 100, 0), b(200, 120, 0), c(200, 110, 150), d(0, 130, 150);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<vec3> points;
    };
    const Case cases[] = {
        {"plain", {a, b, c, d}},
        {"repeats one after another", {a, a, b, b, b, c, d, d}},
        {"the last equal to the first", {a, b, c, d, a}},
        {"an unreadable point", {a, b, vec3(nan, 0, 0), c, d}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LoopPath path(k.points);
        ASSERT_GT(path.length(), 400.0f);
        // Equal steps along the length are equal steps in space, and never NaN.
        const int n = 400;
        const float step = path.length() / n;
        float shortest = 1e9f, longest = 0.0f;
        std::vector<float> nearest(4, 1e9f);
        vec3 last = path.at(0.0f);
        for (int i = 1; i <= n; ++i) {
            vec3 p = path.at(step * i);
            ASSERT_TRUE(finite(p)) << "at " << step * i;
            float moved = glm::length(p - last);
            shortest = std::min(shortest, moved);
            longest = std::max(longest, moved);
            const vec3 corners[] = {a, b, c, d};
            for (int j = 0; j < 4; ++j)
                nearest[j] = std::min(nearest[j], glm::length(p - corners[j]));
            last = p;
        }
        EXPECT_GT(shortest, step * 0.9f);
        EXPECT_LT(longest, step * 1.05f);
        for (int j = 0; j < 4; ++j)
            EXPECT_LT(nearest[j], step) << "the loop runs through point " << j;
        // It closes: a whole loop further is the same place, and so is one before the start.
        EXPECT_LT(glm::length(path.at(12.5f) - path.at(12.5f + path.length())), 0.05f);
        EXPECT_LT(glm::length(path.at(-12.5f) - path.at(path.length() - 12.5f)), 0.05f);
    }
}

TEST(LoopPathTest, FewerThanTwoPlacesMakeNoLoopAndNoNaN) {
    const vec3 p(3, 4, 5);
    for (const auto& points : {std::vector<vec3>{}, std::vector<vec3>{p}, std::vector<vec3>{p, p, p}}) {
        LoopPath path(points);
        EXPECT_EQ(path.length(), 0.0f);
        EXPECT_TRUE(finite(path.at(10.0f)));
        if (!points.empty()) {
            EXPECT_EQ(path.at(10.0f), p);
        }
    }
    LoopPath two({vec3(0), vec3(10, 0, 0)});
    EXPECT_GT(two.length(), 19.0f) << "there and back";
    EXPECT_TRUE(finite(two.at(std::numeric_limits<float>::quiet_NaN())));
}

class FlightCameraTest : public GameConsoleTest {};

TEST_F(FlightCameraTest, TheMenusCameraFliesOverTheCityLookingDownAndAScenesRepeatedPointsDoNotStopIt) {
    ok("load Menu");
    ok("step 1");
    auto* flight = Runtime::get().scene().findByPath("Main Camera")->getComponent<FlightCamera>();
    ASSERT_NE(flight, nullptr);
    Transform& t = flight->transform();
    const vec3 start = t.position();
    ok("advance 2");
    const vec3 later = t.position();
    EXPECT_NEAR(glm::length(later - start), 2.0f * flight->speed, 1.0f) << "a slow, even flight";
    EXPECT_GT(later.y, 150.0f) << "above every roof";
    EXPECT_LT(t.forward().y, -0.2f) << "looking down at the streets";

    // The same flight with every point twice and the loop closed by hand.
    std::vector<vec3> doubled;
    for (const vec3& p : flight->points)
        doubled.insert(doubled.end(), {p, p});
    doubled.push_back(flight->points.front());
    flight->points = doubled;
    flight->awake();
    for (int i = 0; i < 40; ++i) {
        ok("advance 3");
        ASSERT_TRUE(finite(t.position()));
        ASSERT_TRUE(finite(t.forward()));
    }
}

}  // namespace
}  // namespace tobbin::testing

namespace tobbin::testing {
namespace {

// The menu's city is made from the game's: whenever the city changes, the scene generator must be
// run again, or the menu would fly over an older city.
class MenuCityTest : public GameTest {};

TEST_F(MenuCityTest, TheMenuShowsEveryDrawnPartOfTheGamesCityWhereTheGameDrawsIt) {
    auto drawn = [](const char* scene, const char* root) {
        EXPECT_TRUE(Runtime::get().loadScene(scene)) << scene;
        std::vector<std::string> parts;
        GameObject* city = Runtime::get().scene().findByPath(root);
        if (!city) return parts;
        for (MeshRenderer* r : city->getComponentsInChildren<MeshRenderer>(true)) {
            auto* f = r->getComponent<MeshFilter>();
            const vec3 p = r->transform().position();
            parts.push_back(str(r->gameObject().path().substr(std::string(root).size()), " ",
                                f && f->mesh() ? f->mesh()->name() : "-", " ", std::lround(p.x * 10), " ",
                                std::lround(p.y * 10), " ", std::lround(p.z * 10)));
        }
        std::sort(parts.begin(), parts.end());
        return parts;
    };
    const auto game = drawn("GamePlay", "City");
    const auto menu = drawn("Menu", "City");
    ASSERT_GT(game.size(), 1000u);
    EXPECT_EQ(menu.size(), game.size()) << "run tools/flow_scenes.py after tools/city/city.py";
    EXPECT_TRUE(menu == game) << "run tools/flow_scenes.py after tools/city/city.py";
}

}  // namespace
}  // namespace tobbin::testing
