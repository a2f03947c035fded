// How a level opens in the game scene, entered the way a player enters it: under the loading
// screen until the level is set up, then with the camera behind the hero, and a city registry that
// measures from the on-foot camera with its debug overlay off.

#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "game/flow/LevelSelectionManager.h"
#include "game/flow/UIManager.h"
#include "game/population/AIContoller.h"
#include "platform/render/Camera.h"
#include "platform/shooter/FollowCamera.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

class LevelStartTest : public testing::GameTest {
protected:
    void enter(int level) {
        ASSERT_TRUE(Runtime::get().loadScene("LevelSelection"));
        frames(1);
        LevelSelectionManager::instance->selectedLevelNumber = level;
        ASSERT_TRUE(Runtime::get().loadScene("GamePlay"));
    }
    static bool up(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
};

TEST_F(LevelStartTest, EveryLevelOpensWithTheCameraBehindTheHeroLookingHisWay) {
    for (int level = 1; level <= 12; ++level) {
        SCOPED_TRACE(str("level ", level));
        enter(level);
        frames(2);
        GameManager* gm = GameManager::instance.get();
        ASSERT_NE(gm, nullptr);
        auto* cam = gm->CamersScript->getComponent<FollowCamera>();
        ASSERT_NE(cam, nullptr);
        const Transform& hero = gm->tobbin->transform();
        vec3 facing = projectOnPlane(hero.forward(), kUp);
        vec3 view = projectOnPlane(cam->transform().forward(), kUp);
        EXPECT_LT(angleBetween(facing, view), 5.0f) << "the camera looks the way he faces";
        vec3 toCamera = projectOnPlane(cam->transform().position() - hero.position(), kUp);
        EXPECT_LT(glm::dot(toCamera, facing), -1.0f) << "from behind him";
    }
}

TEST_F(LevelStartTest, TheLoadingScreenCoversEveryFrameUntilTheLevelIsSetUp) {
    // What each drawn frame would show, checked where the renderer draws it.
    struct Seen {
        bool loading, briefing;
    };
    std::vector<Seen> drawn;
    int hook = Runtime::get().addProbe(Slot::Render, [&] {
        UIManager* ui = UIManager::instance.get();
        if (!ui || !ui->isAttached() || Runtime::get().scene().name() != "GamePlay") return;
        Seen s{ui->LoadingDailog && ui->LoadingDailog->gameObject().activeInHierarchy(), false};
        for (auto& t : ui->landindText)
            s.briefing = s.briefing || up(t);
        drawn.push_back(s);
    });
    ASSERT_TRUE(Runtime::get().loadScene("LevelSelection"));
    frames(1);
    LevelSelectionManager::instance->SelectChapter(11);
    frames(400);
    Runtime::get().removeSystem(hook);
    ASSERT_EQ(Runtime::get().scene().name(), "GamePlay");
    ASSERT_GT(drawn.size(), 10u);
    // The first frame of the new scene comes before any of its components has started: the level
    // is not placed, the briefing is empty and the animated banners are not posed yet.
    EXPECT_TRUE(drawn.front().loading) << "the first frame of the new scene is the loading screen";
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].loading) continue;
        EXPECT_TRUE(drawn[i].briefing) << "frame " << i << " shows an empty briefing";
    }
    EXPECT_FALSE(drawn.back().loading) << "and it goes once the level is set up";
}

TEST_F(LevelStartTest, TheRegistryMeasuresFromTheOnFootCameraWithItsOverlayOff) {
    enter(1);
    frames(1);
    AIContoller* registry = AIContoller::manager.get();
    ASSERT_NE(registry, nullptr);
    FollowCamera* cam = registry->playerCamera.tryGet();
    ASSERT_NE(cam, nullptr) << "playerCamera is the third-person camera";
    EXPECT_EQ(cam, GameManager::instance->CamersScript->getComponent<FollowCamera>());
    EXPECT_EQ(registry->player.tryGet(), &cam->transform());
    EXPECT_FALSE(registry->showStatus);
}

}  // namespace
}  // namespace tobbin
