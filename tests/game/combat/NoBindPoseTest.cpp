// No character is ever drawn in the pose its rig was built in (stiff, every bone straight): in
// every scene of the game, each level's content included, every figure on screen after its first
// second has a pose of its own, whether an animation, a ragdoll or a held pose gave it. Beyond
// what the levels place, every gang's every look, the boss, and the pedestrians (who also climb
// out of the traffic's cars) stand, fight and lie dead posed, with each weapon the hero holds.

#include <gtest/gtest.h>

#include "game/flow/LevelSelectionManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/DataNode.h"
#include "platform/core/SceneLoader.h"
#include "platform/render/MeshRenderer.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/Health.h"
#include "platform/shooter/Loadout.h"
#include "platform/shooter/PlayerControls.h"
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

// Every template of every gang (assets/data/gangs.json, which tools/city/gangsters.py writes).
std::vector<std::string> gangTemplates() {
    std::vector<std::string> out;
    DataDocument doc = DataDocument::read((Assets::root() / "data" / "gangs.json").string());
    DataNode gangs = doc.root();
    for (size_t g = 0; g < gangs.size(); ++g) {
        for (size_t k = 0; k < gangs[g].size(); ++k)
            out.push_back(gangs[g][k].asString());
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

TEST_F(NoBindPoseTest, EveryGangLookAndPedestrianIsPosedStandingFightingAndDead) {
    std::vector<std::string> kinds = gangTemplates();
    ASSERT_GE(kinds.size(), 13u) << "three looks for each of four gangs, and the boss";
    for (int i = 0; i < 6; ++i) {
        kinds.push_back(str("Walker", i));
        kinds.push_back(str("Wanderer", i));
    }
    ASSERT_TRUE(Runtime::get().loadScene("LevelSelection"));
    frames(1);
    LevelSelectionManager::instance->selectedLevelNumber = 1;
    ASSERT_TRUE(Runtime::get().loadScene("GamePlay"));
    frames(10);
    std::vector<GameObject*> players = Runtime::get().scene().findWithTag("Player");
    ASSERT_FALSE(players.empty());
    GameObject* hero = players.front();
    vec3 at = hero->transform().position();
    std::vector<GameObject*> made;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // In two rows ahead of the hero, apart enough to stand where they were put.
        vec3 p = at + vec3(-12.0f + 2.5f * static_cast<float>(i % 10), 0.05f, 9.0f + 3.0f * static_cast<float>(i / 10));
        GameObject* o = Runtime::get().instantiate(kinds[i], p, quat(1, 0, 0, 0));
        ASSERT_NE(o, nullptr) << kinds[i];
        made.push_back(o);
    }
    frames(60);
    expectNoneInBindPose("standing");
    // Each is drawn, and so counted by the check.
    for (size_t i = 0; i < made.size(); ++i) {
        bool drawnFigure = false;
        for (auto* a : made[i]->getComponentsInChildren<Animator>(true))
            drawnFigure = drawnFigure || drawn(a->gameObject());
        EXPECT_TRUE(drawnFigure) << kinds[i] << " is not drawn";
    }
    // The hero with each of his weapons, aiming: every hold has its clips.
    auto* motor = hero->getComponent<BodyMotor>();
    auto* loadout = hero->getComponent<Loadout>();
    ASSERT_TRUE(motor && loadout);
    // His controls would take the aim back each frame: the test holds it.
    auto* controls = hero->getComponent<PlayerControls>();
    ASSERT_NE(controls, nullptr);
    controls->setEnabled(false);
    for (int w = 0; w < loadout->count(); ++w) {
        SCOPED_TRACE(str("weapon ", w));
        motor->equipWeapon(w);
        motor->aiming = true;
        frames(20);
        expectNoneInBindPose(str("the hero aiming weapon ", w));
    }
    // The gangsters fight (the hero is near), then all fall.
    frames(180);
    expectNoneInBindPose("fighting");
    for (GameObject* o : made) {
        Health* h = Health::of(*o);
        if (h && h->isAlive()) h->applyDamage(1e6f);
    }
    frames(90);
    expectNoneInBindPose("dead");
}

}  // namespace
}  // namespace tobbin
