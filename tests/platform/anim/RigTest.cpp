// The humanoid rig, the playable characters, the hero's look and the weapons the game ships: they
// build cleanly, the rig has the joints the clips were made for, the clips pose it the way the
// game shows it, and the five characters can be told apart.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/anim/Animator.h"
#include "platform/core/SceneLoader.h"
#include "platform/render/MeshRenderer.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

struct BoneAt {
    const char* name;
    const char* parent;
    vec3 position;
};

// Where the clips expect each joint, in its parent bone's space.
const BoneAt kRig[] = {
    {"hips", "", {0, 1.0f, 0}},
    {"spine", "hips", {0, 0.1f, 0}},
    {"head", "spine", {0, 0.5f, 0}},
    {"upperArmL", "spine", {-0.2f, 0.45f, 0}},
    {"lowerArmL", "upperArmL", {0, -0.28f, 0}},
    {"handL", "lowerArmL", {0, -0.26f, 0}},
    {"upperArmR", "spine", {0.2f, 0.45f, 0}},
    {"lowerArmR", "upperArmR", {0, -0.28f, 0}},
    {"handR", "lowerArmR", {0, -0.26f, 0}},
    {"upperLegL", "hips", {-0.1f, -0.05f, 0}},
    {"lowerLegL", "upperLegL", {0, -0.45f, 0}},
    {"footL", "lowerLegL", {0, -0.45f, 0}},
    {"upperLegR", "hips", {0.1f, -0.05f, 0}},
    {"lowerLegR", "upperLegR", {0, -0.45f, 0}},
    {"footR", "lowerLegR", {0, -0.45f, 0}},
};

// Template names. The spawned root object must carry the same name, because the joint test
// compares it with the parent of the hips. A figure added here gets both the build check and the
// full joint check.
const char* const kFigures[] = {"Humanoid",
                                "Character0",
                                "Character1",
                                "Character2",
                                "Character3",
                                "Character4",
                                "HeroLook",
                                "GangsterLookStreet1",
                                "GangsterLookStreet2",
                                "GangsterLookStreet3",
                                "GangsterLookRedhand1",
                                "GangsterLookRedhand2",
                                "GangsterLookRedhand3",
                                "GangsterLookSmuggler1",
                                "GangsterLookSmuggler2",
                                "GangsterLookSmuggler3",
                                "GangsterLookBiker1",
                                "GangsterLookBiker2",
                                "GangsterLookBiker3",
                                "GangsterLookBoss"};
const char* const kWeapons[] = {"WeaponStick",  "WeaponPistol",  "WeaponRifle1",
                                "WeaponRifle2", "WeaponGatling", "WeaponBazooka"};

// Matches the bare object name exactly, not its path, so a shape named like a joint counts as a
// bone wherever it hangs.
bool isBone(const std::string& name) {
    for (auto& b : kRig) {
        if (name == b.name) return true;
    }
    return false;
}

class RigTest : public testing::RuntimeTest {
protected:
    // The base set-up goes first, so the source assets are the root in force when a test body
    // starts. The cache is emptied after the root changes, so later loads start fresh under it.
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(fs::path(TOBBIN_SOURCE_ASSETS));
        SceneLoader::clearCache();
    }

    // Throws when nothing was instantiated, so callers get a usable reference and the test ends
    // there as failed. Spawned objects are not removed here; they stay for the rest of the test.
    static GameObject& spawn(const char* templateName, vec3 at = vec3(0.0f)) {
        GameObject* o = Runtime::get().instantiate(templateName, at, quat(1, 0, 0, 0));
        if (!o) throw std::runtime_error(std::string("no template ") + templateName);
        return *o;
    }
    // The path starts below the figure but the result is in world space, so it reads as a height
    // above the feet only for a figure standing at y = 0.
    static vec3 worldAt(GameObject& figure, const char* path) {
        GameObject* o = figure.find(path);
        if (!o) throw std::runtime_error(std::string("no object ") + path);
        return o->transform().position();
    }
    // Walks the whole log gathered so far, so a caller that wants one step judged alone must clear
    // the log before it. Each bad line is a non-fatal failure, which lets a single run report them
    // all.
    static void noErrorsLogged() {
        for (auto& line : Log::lines()) {
            if (line.level >= LogLevel::Warning) ADD_FAILURE() << line.text;
        }
    }
};

// Every shape's renderer, with the path below the figure.
void renderers(GameObject& o, const std::string& path,
               std::vector<std::pair<std::string, MeshRenderer*>>& out) {
    // Parents are added before their children, and a renderer on the starting object gets the path
    // it was called with. Results are appended to out without clearing it, and the pointers are
    // borrowed from the live figure.
    if (auto* r = o.getComponent<MeshRenderer>()) out.emplace_back(path, r);
    for (auto& c : o.children())
        renderers(*c, path.empty() ? c->name() : path + "/" + c->name(), out);
}

TEST_F(RigTest, EveryModelAndShowcaseSceneBuildsWithoutAComplaint) {
    for (const char* name : kFigures)
        spawn(name);
    for (const char* name : kWeapons)
        spawn(name);
    // Messages logged while the objects run count as well, not just those from building them.
    frames(2);
    noErrorsLogged();
    for (const char* scene : {"RigPoses", "ModelLineup"}) {
        SCOPED_TRACE(scene);
        // Starts each scene with an empty log, so a complaint is reported under the scene that
        // caused it.
        Log::clear();
        ASSERT_TRUE(Runtime::get().loadScene(scene));
        frames(2);
        noErrorsLogged();
    }
}

TEST_F(RigTest, EveryFigureHasTheJointsTheClipsWereMadeFor) {
    for (const char* figureName : kFigures) {
        SCOPED_TRACE(figureName);
        GameObject& figure = spawn(figureName);
        auto* animator = figure.getComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_NE(animator->controller(), nullptr);
        // No frame runs in this test, so the bones are bound explicitly before they are looked up.
        // It also means the figure is measured before any frame has played a clip on it.
        animator->rebind();
        for (const BoneAt& b : kRig) {
            SCOPED_TRACE(b.name);
            ASSERT_NE(animator->bone(b.name), nullptr);
            Transform& bone = *animator->bone(b.name);
            std::string parent = bone.parent()->gameObject().name();
            // Tests the first character: for hips it is the terminator, so the expected parent
            // becomes the figure's name, such as "Character0".
            EXPECT_EQ(parent, *b.parent ? b.parent : figureName);
            EXPECT_LT(glm::distance(bone.localPosition(), b.position), 1e-5f);
            EXPECT_EQ(bone.localScale(), vec3(1.0f));
        }
        // The animator overwrites the bones' transforms, so no shape may sit on a bone itself.
        std::vector<std::pair<std::string, MeshRenderer*>> shapes;
        renderers(figure, "", shapes);
        EXPECT_GT(shapes.size(), 30u);
        for (auto& [path, r] : shapes) {
            EXPECT_FALSE(isBone(r->gameObject().name())) << path;
            // Opaque white is taken as the sign of a missing material, so no shape in a figure may
            // use pure white on purpose.
            EXPECT_NE(r->sharedMaterial()->color, vec4(1.0f)) << path << " has no material of its own";
        }
        for (const char* point :
             {"hips/spine/upperArmL/lowerArmL/handL/weaponPointL",
              "hips/spine/upperArmR/lowerArmR/handR/weaponPointR", "hips/spine/head/headPoint"}) {
            EXPECT_NE(figure.find(point), nullptr) << point;
        }
        // Standing at rest: feet on the ground, the top of the head at a person's height.
        float lowest = 1e9f, highest = -1e9f;
        // The limits start reversed, so the first shape replaces both.
        for (auto& [path, r] : shapes) {
            Bounds b = r->worldBounds();
            lowest = std::min(lowest, b.min.y);
            highest = std::max(highest, b.max.y);
        }
        // The foot joints rest at 1.0 - 0.05 - 0.45 - 0.45 = 0.05, so the foot shapes have to
        // cover the last 5 cm, give or take 2 cm.
        EXPECT_NEAR(lowest, 0.0f, 0.02f);
        EXPECT_GT(highest, 1.75f);
        EXPECT_LT(highest, 2.05f);
    }
}

TEST_F(RigTest, TheHerosClipsPoseTheFigure) {
    GameObject& hero = spawn("Humanoid");
    auto& animator = *hero.getComponent<Animator>();
    frames(3);
    ASSERT_EQ(animator.currentStateName(), "Grounded");
    // Both heights are taken in the standing pose and kept as fixed marks for the swinging checks,
    // where head and spine may have moved.
    float headTop = hero.find("hips/spine/head/headMesh")->getComponent<MeshRenderer>()->worldBounds().max.y;
    float waistY = worldAt(hero, "hips/spine").y;
    for (const char* hand : {"hips/spine/upperArmL/lowerArmL/handL", "hips/spine/upperArmR/lowerArmR/handR"})
        EXPECT_LT(worldAt(hero, hand).y, waistY) << hand << " hangs at the side when standing";

    animator.play("Swinging");
    frames(10);
    ASSERT_EQ(animator.currentStateName(), "Swinging");
    // Hanging from the rope: the rope hand reaches above the head and takes the hand's weapon point along.
    EXPECT_GT(worldAt(hero, "hips/spine/upperArmR/lowerArmR/handR").y, headTop);
    EXPECT_GT(worldAt(hero, "hips/spine/upperArmR/lowerArmR/handR/weaponPointR").y, headTop);
    EXPECT_GT(worldAt(hero, "hips/spine/upperArmL/lowerArmL/handL").y, waistY);

    // Walking: the feet part along the facing direction, and the figure's own shapes follow the bones.
    animator.play("Grounded");
    animator.setFloat("Forward", 0.5f);
    // The feet pass each other in a stride, so one frame could catch them side by side. The
    // largest gap over 60 frames is kept, whichever foot leads. Figures spawn unrotated, which
    // makes world z the facing axis.
    float widest = 0;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        widest = std::max(widest, std::abs(worldAt(hero, "hips/upperLegL/lowerLegL/footL").z -
                                           worldAt(hero, "hips/upperLegR/lowerLegR/footR").z));
    }
    EXPECT_GT(widest, 0.3f);
}

TEST_F(RigTest, ThePoseSceneHoldsItsThreePoses) {
    ASSERT_TRUE(Runtime::get().loadScene("RigPoses"));
    frames(30);
    Scene& scene = Runtime::get().scene();
    GameObject* idle = scene.findByPath("Idle");
    GameObject* walk = scene.findByPath("Walk");
    GameObject* swing = scene.findByPath("Swinging");
    ASSERT_TRUE(idle && walk && swing);
    // Converts to the figure's own space, so the limits hold wherever the scene places or turns
    // it. For an unrotated, unscaled figure at z = 3, a foot at world z 3.2 gives 0.2.
    auto local = [](GameObject& figure, const char* path) {
        return figure.transform().inverseTransformPoint(worldAt(figure, path));
    };
    EXPECT_LT(local(*idle, "hips/spine/upperArmR/lowerArmR/handR").y, 1.1f);
    float stride =
        local(*walk, "hips/upperLegL/lowerLegL/footL").z - local(*walk, "hips/upperLegR/lowerLegR/footR").z;
    // Only one moment is sampled here, so the walking figure must have its legs apart after those
    // 30 frames.
    EXPECT_GT(std::abs(stride), 0.3f);
    EXPECT_GT(local(*swing, "hips/spine/upperArmR/lowerArmR/handR").y, 1.9f);
}

TEST_F(RigTest, TheCharactersDifferInBodyAndAccessoryAndTheHeroCanWearEach) {
    // Equal colours collapse into one entry, so five entries prove that all differ. Alpha is left
    // out: bodies that differ only in transparency count as the same.
    std::set<std::tuple<float, float, float>> colours;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        std::string name = "Character" + std::to_string(i);
        GameObject& c = spawn(name.c_str(), vec3(2.0f * static_cast<float>(i), 0, 0));
        auto* torso = c.find("hips/spine/torsoMesh")->getComponent<MeshRenderer>();
        EXPECT_EQ(torso->sharedMaterial(), Material::load("Body" + std::to_string(i)));
        vec4 colour = torso->sharedMaterial()->color;
        colours.insert({colour.x, colour.y, colour.z});
        GameObject* headPoint = c.find("hips/spine/head/headPoint");
        // Fatal on a wrong count, because the next lines index the first child.
        ASSERT_EQ(headPoint->children().size(), 1u);
        EXPECT_EQ(headPoint->children()[0]->name(), "Gadget" + std::to_string(i));
        EXPECT_TRUE(headPoint->children()[0]->activeInHierarchy());
    }
    EXPECT_EQ(colours.size(), 5u);

    // The hero carries every accessory switched off and wears one body material on one renderer.
    GameObject& hero = spawn("HeroLook", vec3(0, 0, 5));
    GameObject* headPoint = hero.find("hips/spine/head/headPoint");
    ASSERT_EQ(headPoint->children().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        GameObject* gadget = headPoint->find("Gadget" + std::to_string(i));
        ASSERT_NE(gadget, nullptr) << i;
        EXPECT_FALSE(gadget->activeInHierarchy()) << i;
    }
    std::vector<std::pair<std::string, MeshRenderer*>> shapes;
    renderers(hero, "", shapes);
    int bodies = 0;
    for (auto& [path, r] : shapes) {
        // Searching backwards from position 0 makes this a prefix test: "Body3" matches, a name
        // with "Body" further in does not.
        if (r->sharedMaterial()->name.rfind("Body", 0) == 0) {
            ++bodies;
            EXPECT_EQ(path, "hips/spine/torsoMesh");
        }
    }
    EXPECT_EQ(bodies, 1);
}

// Needs no running game, so it does without the fixture. A machine without python3 skips it
// instead of failing.
TEST(ModelFilesTest, TheShippedModelsAreWhatTheirGeneratorMakes) {
    fs::path tool = fs::path(TOBBIN_SOURCE_ASSETS).parent_path() / "tools" / "models" / "make_models.py";
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 here";
    // The quotes keep a path with spaces in one piece. Any non-zero status fails, including a
    // script that could not run.
    EXPECT_EQ(std::system(("python3 '" + tool.string() + "' --check").c_str()), 0)
        << "assets/ was edited by hand; change tools/models/make_models.py and run it";
}

}  // namespace
}  // namespace tobbin

namespace tobbin {
namespace {

// A fighter carries a dressed figure as its look with the figure's own animator switched off;
// the fighter's animator, driven by its motor, must find and pose the figure's bones.
TEST_F(RigTest, AFigureWithItsAnimatorOffLendsItsBonesToTheCharactersAnimator) {
    for (const char* name : {"Hero", "Enemy"}) {
        Log::clear();
        GameObject* fighter = Runtime::get().instantiate(name, vec3(0), quat(1, 0, 0, 0));
        ASSERT_NE(fighter, nullptr) << name;
        auto* animator = fighter->getComponent<Animator>();
        ASSERT_NE(animator, nullptr) << name;
        // Unlike the joint test, nothing here calls rebind; the animator has these frames to bind
        // its bones before the lookup.
        frames(2);
        Transform* hand = animator->bone("handR");
        ASSERT_NE(hand, nullptr) << name;
        // Finding a bone called handR is not enough: it has to lie under the Look object, not
        // elsewhere in the fighter.
        EXPECT_TRUE(hand->gameObject().isDescendantOf(*fighter->find("Look"))) << name;
        EXPECT_FALSE(Log::contains("no bone below")) << name;
    }
}

}  // namespace
}  // namespace tobbin
