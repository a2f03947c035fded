// The small scene effects on real objects, run through the frame loop.

#include <gtest/gtest.h>

#include "game/combat/ObjectRotation.h"
#include "game/combat/UvScroll.h"
#include "platform/core/Assets.h"
#include "platform/core/Time.h"
#include "platform/render/MeshRenderer.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Each case sets up objects in the running scene, or loads a shop's scene, steps a fixed number of
// frames and reads the result back from the material or the transform. Expected values are speed
// multiplied by elapsed time, so the checks depend on the frame step as well as on the components.
// The runtime's scene, the time scale and the asset root are shared state reached through static
// calls.
class SceneEffectsTest : public testing::RuntimeTest {
protected:
    // The object stays inactive while it is put together, so the material and both speeds are in
    // place before the component first runs.
    UvScroll& scrolled(const char* name, std::shared_ptr<Material> shared, float u, float v) {
        auto& o = Runtime::get().createObject(name);
        o.setActive(false);
        o.addComponent<MeshRenderer>().setSharedMaterial(std::move(shared));
        auto& s = o.addComponent<UvScroll>();
        s.scrollSpeed_u = u;
        s.scrollSpeed_v = v;
        o.setActive(true);
        return s;
    }
};

TEST_F(SceneEffectsTest, ScrollOffsetIsAbsoluteOnEachObjectsOwnMaterial) {
    // All three objects get this one template, so a scroll that wrote to it would disturb the
    // others as well as fail the template check below.
    auto shared = std::make_shared<Material>();
    struct Case {
        float u, v;
    };
    const Case cases[] = {{0.5f, 0.5f}, {-0.25f, 0.0f}, {0.0f, 2.0f}};
    std::vector<UvScroll*> scrolls;
    for (const Case& c : cases)
        scrolls.push_back(&scrolled("Scrolled", shared, c.u, c.v));
    frames(30);
    float t = static_cast<float>(Time::time());
    // Near time zero every expected offset would be close to zero, and a scroll that did nothing
    // would pass.
    ASSERT_GT(t, 0.4f);
    for (size_t i = 0; i < scrolls.size(); ++i) {
        // The offset runs against the speed and is not wrapped: at t = 0.5 the cases expect
        // (-0.25, -0.25), (0.125, 0) and (0, -1).
        vec2 offset = scrolls[i]->rend->currentMaterial().getTextureOffset("_MainTex");
        EXPECT_NEAR(offset.x, -t * cases[i].u, 1e-4f) << "case " << i;
        EXPECT_NEAR(offset.y, -t * cases[i].v, 1e-4f) << "case " << i;
    }
    // The template itself is never scrolled.
    EXPECT_EQ(shared->getTextureOffset("_MainTex"), vec2(0.0f));

    // Paused, the texture stands still.
    vec2 before = scrolls[0]->rend->currentMaterial().getTextureOffset("_MainTex");
    Time::setTimeScale(0.0f);
    // Frames still run at time scale 0 but the clock does not advance, so the offset must match
    // exactly, without a tolerance.
    frames(10);
    Time::setTimeScale(1.0f);
    EXPECT_EQ(scrolls[0]->rend->currentMaterial().getTextureOffset("_MainTex"), before);
}

TEST_F(SceneEffectsTest, ScrollWithoutRendererLogsAndGoesOn) {
    auto& o = Runtime::get().createObject("Bare");
    o.addComponent<UvScroll>();
    frames(3);
    EXPECT_TRUE(Log::contains("no renderer to scroll"));
}

TEST_F(SceneEffectsTest, RotationTurnsAboutTheObjectsOwnUpAtSeventyTwoDegreesPerSecond) {
    auto& model = Runtime::get().createObject("Model");
    // Tilted, so a turn about the world's up axis would show.
    quat tilt = glm::angleAxis(glm::radians(30.0f), vec3(1, 0, 0));
    model.transform().setLocalRotation(tilt);
    auto& spinner = Runtime::get().createObject("Spinner");
    spinner.addComponent<ObjectRotation>().Object = Ref<GameObject>(&model);
    frames(1);  // the first frame starts the component
    quat start = model.transform().localRotation();
    vec3 upBefore = start * vec3(0, 1, 0);
    frames(60);  // one second
    quat now = model.transform().localRotation();
    EXPECT_NEAR(glm::length(now * vec3(0, 1, 0) - upBefore), 0.0f, 1e-4f);
    // The relative turn's angle says nothing about its axis; the unmoved up vector above pins that
    // down.
    float degrees = glm::degrees(glm::angle(glm::inverse(start) * now));
    EXPECT_NEAR(degrees, 72.0f, 0.05f);
}

TEST_F(SceneEffectsTest, TheShopsModelsTurnOnAnObjectRotation) {
    Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
    for (const char* shop : {"Character Selection", "Gun Selection"}) {
        ASSERT_TRUE(Runtime::get().loadScene(shop)) << shop;
        frames(1);
        GameObject* table = Runtime::get().scene().findByPath("Turntable");
        ASSERT_NE(table, nullptr) << shop;
        auto* spin = table->getComponent<ObjectRotation>();
        ASSERT_NE(spin, nullptr) << shop;
        // The turntable is its own target, so its own rotation is the one to measure.
        EXPECT_EQ(spin->Object.tryGet(), table) << shop;
        quat before = table->transform().localRotation();
        // Half a second at 72 degrees per second gives the 36 expected.
        frames(30);
        EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(before) * table->transform().localRotation())),
                    36.0f, 0.05f)
            << shop;
    }
}

}  // namespace
}  // namespace tobbin
