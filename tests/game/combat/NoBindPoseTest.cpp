// No character is ever drawn in the pose its rig was built in (stiff, every bone straight): in
// every scene of the game, each level's content included, every figure on screen after its first
// second has a pose of its own, whether an animation, a ragdoll or a held pose gave it.

#include <gtest/gtest.h>

#include "game/flow/LevelSelectionManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/SceneLoader.h"
#include "platform/render/MeshRenderer.h"
#include "platform/shooter/Health.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

const char* const kBones[] = {"spine", "head", "upperArmL", "lowerArmL", "upperArmR", "lowerArmR",
                              "upperLegL", "lowerLegL", "upperLegR", "lowerLegR"};

// A bone counts as posed once it has turned this far from the rig's straight rest (the rig's
// bones carry no rotation at rest).
constexpr float kPosedDegrees = 0.5f;

bool drawn(const GameObject& o) {
    if (!o.activeInHierarchy()) return false;
    for (auto* r : o.getComponentsInChildren<MeshRenderer>()) {
        if (r->enabled()) return true;
    }
    return false;
}

const GameObject* below(const GameObject& o, std::string_view name) {
    for (auto& c : o.children()) {
        if (c->name() == name) return c.get();
        if (const GameObject* found = below(*c, name)) return found;
    }
    return nullptr;
}

bool inBindPose(const GameObject& hips) {
    for (const char* name : kBones) {
        const GameObject* bone = below(hips, name);
        if (!bone) return false;  // not the humanoid rig
        quat q = bone->transform().localRotation();
        if (angleBetween(q, quat(1, 0, 0, 0)) > kPosedDegrees) return false;
    }
    return true;
}

std::string pathOf(const GameObject& o) {
    std::string path = o.name();
    for (const GameObject* p = o.parent(); p; p = p->parent())
        path = p->name() + "/" + path;
    return path;
}

// The figures of the scene drawn in their rig's rest pose, by path; `seen` counts the figures drawn.
std::vector<std::string> figuresInBindPose(int* seen = nullptr) {
    std::vector<std::string> out;
    std::vector<GameObject*> pending;
    for (auto& root : Runtime::get().scene().roots())
        pending.push_back(root.get());
    while (!pending.empty()) {
        GameObject& o = *pending.back();
        pending.pop_back();
        if (!o.activeInHierarchy()) continue;
        if (o.name() == "hips" && o.parent() && drawn(*o.parent())) {
            if (seen) ++*seen;
            if (inBindPose(o)) out.push_back(pathOf(*o.parent()));
            continue;
        }
        for (auto& c : o.children())
            pending.push_back(c.get());
    }
    return out;
}

class NoBindPoseTest : public testing::GameTest {
protected:
    // The number of figures drawn.
    static int expectNoneInBindPose(const std::string& where) {
        int seen = 0;
        for (const std::string& figure : figuresInBindPose(&seen))
            ADD_FAILURE() << where << ": " << figure << " is drawn in its bind pose";
        return seen;
    }
};

// The check itself: a figure nothing animates is found; the same figure animated is not.
TEST_F(NoBindPoseTest, TheCheckFindsAFigureNothingAnimates) {
    auto scene = std::make_unique<Scene>("Test");
    Runtime::get().setScene(std::move(scene));
    // Made under a switched-off parent and its animator switched off before it first wakes, so
    // nothing ever poses it.
    GameObject& shelf = Runtime::get().createObject("Shelf");
    shelf.setActive(false);
    GameObject* still = Runtime::get().instantiate("Character2", {0, 0, 0}, quat(1, 0, 0, 0), &shelf);
    GameObject* alive = Runtime::get().instantiate("Character3", {2, 0, 0}, quat(1, 0, 0, 0));
    ASSERT_TRUE(still && alive);
    still->getComponent<Animator>()->setEnabled(false);
    shelf.setActive(true);
    frames(60);
    EXPECT_EQ(figuresInBindPose(), std::vector<std::string>{"Shelf/Character2"});
    still->setActive(false);
    EXPECT_TRUE(figuresInBindPose().empty()) << "a figure not drawn does not count";
}

TEST_F(NoBindPoseTest, NoSceneDrawsAFigureInItsBindPose) {
    std::vector<std::string> scenes = Runtime::get().buildOrder();
    for (const char* showcase : {"ShooterArena", "ModelLineup", "RigPoses"})
        scenes.push_back(showcase);
    for (const std::string& name : scenes) {
        if (name == "GamePlay") continue;  // below, level by level
        SCOPED_TRACE(name);
        ASSERT_TRUE(Runtime::get().loadScene(name));
        frames(60);
        int seen = expectNoneInBindPose(name);
        if (name == "Character Selection" || name == "ShooterArena") {
            EXPECT_GT(seen, 0) << "its figures";
        }
    }
}

TEST_F(NoBindPoseTest, NoLevelDrawsAFigureInItsBindPoseAliveOrDead) {
    for (int level = 1; level <= 12; ++level) {
        SCOPED_TRACE(str("level ", level));
        ASSERT_TRUE(Runtime::get().loadScene("LevelSelection"));
        frames(1);
        LevelSelectionManager::instance->selectedLevelNumber = level;
        ASSERT_TRUE(Runtime::get().loadScene("GamePlay"));
        frames(60);
        EXPECT_GT(expectNoneInBindPose(str("level ", level)), 4) << "the hero and the gangsters";
        // And once the fight is on: the gangsters have seen him and come with their guns.
        frames(240);
        expectNoneInBindPose(str("level ", level, ", 5 s in"));
        if (level != 1) continue;
        // The fallen too: every gangster of the level killed, a second later.
        for (auto* h : Runtime::get().scene().findObjectsOfType<Health>()) {
            if (!h->isPlayer && h->gameObject().activeInHierarchy()) h->applyDamage(1e6f);
        }
        frames(60);
        expectNoneInBindPose("level 1, the gangsters dead");
    }
}

}  // namespace
}  // namespace tobbin
