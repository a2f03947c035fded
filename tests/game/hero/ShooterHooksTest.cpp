// The game's side of the shooter framework in the game scene: the weapon buttons, the death
// reports to the level, the rocket's flight past its distance and the motor during a swing.

#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "game/flow/LevelSelectionManager.h"
#include "game/flow/UIManager.h"
#include "game/hero/GameHealth.h"
#include "game/hero/HeroControls.h"
#include "game/hero/HeroMotor.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/core/Registration.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Loadout.h"
#include "platform/shooter/Projectile.h"
#include "platform/store/Store.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

// Loads two scenes in turn, level selection and then the game scene, and keeps raw pointers to the
// manager, its UI and its click source. Tests put hand-built characters into that scene and read
// the effects through these three pointers, so they hold while the scene stays loaded.
class ShooterHooksTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(Runtime::get().loadScene("LevelSelection"));
        frames(1);
        // The level is chosen between the two loads: the instance is dereferenced here, so the
        // selection scene must be up, and the game scene then loads with a level already selected.
        LevelSelectionManager::instance->selectedLevelNumber = 1;
        ASSERT_TRUE(Runtime::get().loadScene("GamePlay"));
        frames(1);
        gm = GameManager::instance.get();
        ASSERT_NE(gm, nullptr);
        ui = gm->uiManRef.tryGet();
        ASSERT_NE(ui, nullptr);
        clicks = gm->getComponent<AudioSource>();
        ASSERT_NE(clicks, nullptr);
    }

    // A framework character with the game's health, on the ground at `at`.
    GameObject& character(const char* name, vec3 at, bool player) {
        auto& o = Runtime::get().createObject(name);
        // The object is switched off before its components go on, so `isPlayer` is set before the
        // character first becomes active. It is returned still inactive, and the caller has to
        // activate it once its own parts are added.
        o.setActive(false);
        o.transform().setPosition(at);
        o.addComponent<Rigidbody>().setMass(70);
        o.addComponent<CapsuleCollider>();
        o.addComponent<GameHealth>().isPlayer = player;
        o.addComponent<Combatant>();
        return o;
    }
    // A hero carrying `weapons` pistols, with the game's controls and motor.
    HeroControls& armedHero(int weapons) {
        auto& o = character("Gunner", {0, 0, 0}, true);
        auto& loadout = o.addComponent<Loadout>();
        // Weapons take slots in order from 1, and slot 0 stands for unarmed. With six entries,
        // slots 1 to 6 can be filled and a request for the seventh ends at 0.
        for (int i = 0; i < weapons; ++i)
            loadout.weaponKinds.push_back(TemplateRef{"HeroPistol"});
        o.addComponent<Animator>().setController("hero");
        o.addComponent<HeroMotor>().grenade = TemplateRef{"HeroGrenade"};
        auto& controls = o.addComponent<HeroControls>();
        o.setActive(true);
        // Activation comes after the last component, and one frame runs before the controls are
        // handed out, so a test begins with a hero that has already been updated once.
        frames(1);
        return controls;
    }
    GameObject& panel() const { return *ui->weaponsSelectionPanel; }
    BodyMotor& motorOf(HeroControls& c) const { return *c.getComponent<BodyMotor>(); }

    GameManager* gm = nullptr;
    UIManager* ui = nullptr;
    AudioSource* clicks = nullptr;
};

TEST_F(ShooterHooksTest, EachWeaponSwitcherClicksClosesThePanelAndTakesItsSlot) {
    HeroControls& hero = armedHero(6);
    struct Case {
        void (HeroControls::*op)();
        const char* name;
        int slot;
    };
    // Six weapons: the gatling gun's seventh slot has no weapon, so it unequips.
    const Case cases[] = {
        {&HeroControls::pistolSwitcher, "pistol", 1},   {&HeroControls::RiffleSwitcher, "rifle", 2},
        {&HeroControls::Riffle1Switcher, "rifle 1", 3}, {&HeroControls::BazookaSwitcher, "bazooka", 4},
        {&HeroControls::batSwitcher, "bat", 5},         {&HeroControls::MinigunSwitcher, "gatling", 0}};
    // Each pass opens the panel and takes the grenade out again, because the case before it closed
    // the one and put away the other. Without this, later cases would pass whatever their switcher
    // did.
    for (const Case& c : cases) {
        panel().setActive(true);
        motorOf(hero).takeOutGrenade();
        // Read anew in each pass, so a case is judged by its own single click and not by those of
        // the cases before it.
        int before = clicks->voiceCount();
        (hero.*c.op)();
        EXPECT_EQ(clicks->voiceCount(), before + 1) << c.name << " clicks";
        EXPECT_FALSE(panel().activeSelf()) << c.name << " closes the panel";
        EXPECT_EQ(hero.currentSlot, c.slot) << c.name;
        EXPECT_EQ(motorOf(hero).currentWeapon() != nullptr, c.slot != 0) << c.name;
        EXPECT_FALSE(motorOf(hero).grenadeOut) << c.name << " puts the grenade away";
    }
}

TEST_F(ShooterHooksTest, GoingUnarmedIsSilentAndLeavesThePanel) {
    HeroControls& hero = armedHero(6);
    // A weapon is drawn first so that ending at slot 0 is a real change and not the state the hero
    // started in.
    hero.selectSlot(2);
    motorOf(hero).takeOutGrenade();
    panel().setActive(true);
    int before = clicks->voiceCount();
    hero.withOutWeapon();
    EXPECT_EQ(clicks->voiceCount(), before);
    EXPECT_TRUE(panel().activeSelf());
    EXPECT_EQ(hero.currentSlot, 0);
    EXPECT_EQ(motorOf(hero).currentWeapon(), nullptr);
    EXPECT_FALSE(motorOf(hero).grenadeOut);
}

TEST_F(ShooterHooksTest, TheMeleeToggleRemembersItsOwnStateWhateverWasChosenBetween) {
    HeroControls& hero = armedHero(6);
    hero.meleeSwitcher();
    EXPECT_EQ(hero.currentSlot, HeroControls::kMeleeSlot);
    EXPECT_TRUE(hero.isMelee);
    hero.meleeSwitcher();
    EXPECT_EQ(hero.currentSlot, 0) << "twice returns to unarmed";
    EXPECT_FALSE(hero.isMelee);

    hero.meleeSwitcher();
    hero.pistolSwitcher();
    hero.withOutWeapon();
    EXPECT_TRUE(hero.isMelee) << "neither a switcher nor going unarmed clears it";
    // The flag is still set while the slot is already 0, so a weapon is drawn first: slot 2 going
    // to 0 can then come only from the melee press. Had the toggle looked at the slot instead of
    // its flag, it would have drawn the melee weapon here.
    hero.RiffleSwitcher();
    hero.meleeSwitcher();
    EXPECT_EQ(hero.currentSlot, 0) << "so the next melee press goes unarmed";
    EXPECT_FALSE(hero.isMelee);
}

TEST_F(ShooterHooksTest, TheGrenadeToggleGoesByItsOwnFlagEvenAfterASwitcherPutTheGrenadeAway) {
    HeroControls& hero = armedHero(6);
    hero.GrendateToggle();
    EXPECT_TRUE(motorOf(hero).grenadeOut);
    EXPECT_TRUE(hero._grendateCheck);
    hero.RiffleSwitcher();
    EXPECT_FALSE(motorOf(hero).grenadeOut);
    EXPECT_TRUE(hero._grendateCheck) << "the switcher leaves the flag set";
    // Flag and motor disagree at this point: the flag says out, the grenade is away. The toggle
    // goes by the flag, so the press clears it and it takes another one to bring the grenade out.
    hero.GrendateToggle();
    EXPECT_FALSE(motorOf(hero).grenadeOut) << "this press only puts away";
    EXPECT_FALSE(hero._grendateCheck);
    // The framework's "Grenade" button toggles the same way.
    Input::pressButton("Grenade", true);
    // The button is down for exactly this frame and let go before the checks. Both values were
    // false before it, so the frame itself must have set them.
    frames(1);
    Input::pressButton("Grenade", false);
    EXPECT_TRUE(motorOf(hero).grenadeOut);
    EXPECT_TRUE(hero._grendateCheck);
}

TEST_F(ShooterHooksTest, DeathsReportToTheLevelEnemiesAsKillsTheHeroAsTheLoss) {
    auto& enemy = character("Gangster", {5, 0, 5}, false);
    enemy.setActive(true);
    frames(1);
    // The kills are checked as a difference from this count, so the test does not depend on where
    // the level's counter starts.
    int kills = gm->enemyCount;
    auto* health = enemy.getComponent<GameHealth>();
    health->die();
    EXPECT_EQ(gm->enemyCount, kills + 1);
    // A second call on the same character counts again: the level counts notifications, not
    // bodies, so whoever calls `die` decides how often a kill is scored.
    health->die();
    EXPECT_EQ(gm->enemyCount, kills + 2) << "once per death notification";
    EXPECT_FALSE(gm->levelDecided);

    // The hero is made only after the enemy's checks, so `levelDecided` is seen false after two
    // kills and then true through this death alone.
    auto& hero = character("Hero", {0, 0, 0}, true);
    hero.setActive(true);
    frames(1);
    hero.getComponent<GameHealth>()->die();
    EXPECT_EQ(gm->enemyCount, kills + 2) << "the hero's death is never a kill";
    EXPECT_TRUE(gm->levelDecided) << "it fails the level";
}

TEST_F(ShooterHooksTest, ADeathWithNoLevelControllerIsLogged) {
    auto& enemy = character("Gangster", {5, 0, 5}, false);
    enemy.setActive(true);
    frames(1);
    // Cleared only after the enemy has run a frame, so the controller is missing for the death and
    // not for the start-up.
    GameManager::instance.reset();
    enemy.getComponent<GameHealth>()->die();
    EXPECT_TRUE(Log::contains("died with no level controller"));
}

TEST_F(ShooterHooksTest, ARocketFliesPastItsDistanceAPlainRoundArrives) {
    for (bool rocket : {false, true}) {
        // The target stands 40 units away and the flight covers about 15, so the plain round's
        // damage cannot come from touching it. The hit goes to the named target once the round has
        // flown its distance of 5.
        auto& target = character(rocket ? "RocketTarget" : "RoundTarget", {0, 0, 40}, false);
        target.setActive(true);
        auto& o = Runtime::get().createObject("Round");
        o.setActive(false);
        o.transform().setPosition({0, 1, 0});
        auto& p = o.addComponent<Projectile>();
        p.isGrenade = rocket;
        p.speed = 30.0f;
        p.distance = 5.0f;
        p.target = Ref<GameObject>(&target);
        p.hit.damage = 25.0f;
        o.setActive(true);
        // A `Ref` turns false once its object is destroyed, which makes it the way to ask whether
        // the round is gone; `p` must not be used after the frames below.
        Ref<Projectile> flying = &p;
        frames(30);  // 15 units of flight
        // A round that arrives delivers its hit and is gone; a rocket flies on.
        EXPECT_EQ(static_cast<bool>(flying), rocket) << (rocket ? "rocket" : "round");
        EXPECT_EQ(target.getComponent<GameHealth>()->health < 100.0f, !rocket)
            << (rocket ? "rocket" : "round");
        if (rocket) {
            EXPECT_FALSE(flying->hasArrived());
            EXPECT_GT(flying->path, 10.0f);
        }
    }
}

TEST_F(ShooterHooksTest, DuringASwingTheMotorNeitherTurnsNorAnimatesAndTheTurnIsUsedUp) {
    HeroControls& hero = armedHero(1);
    auto& motor = motorOf(hero);
    auto* anim = hero.getComponent<Animator>();
    anim->play("Swinging");
    // A marker value: the motor would overwrite it if it wrote its parameters during the swing.
    anim->setFloat("Forward", 0.7f);
    motor.moveInput = vec3(1, 0, 0);  // would turn him to face +x, and write Forward
    quat facing = hero.transform().rotation();
    frames(20);
    EXPECT_EQ(hero.transform().rotation(), facing);
    EXPECT_FLOAT_EQ(anim->getFloat("Forward"), 0.7f) << "no parameter written";

    motor.moveInput = vec3(0.0f);
    motor.pendingTurn = 90.0f;
    // A tenth less each frame leaves 90 * 0.9^60, about 0.16 degrees, which is within the half
    // degree allowed.
    frames(60);  // eased out by a tenth a frame
    EXPECT_NEAR(motor.pendingTurn, 0.0f, 0.5f) << "the turn is used up";
    anim->play("Grounded");
    // These frames run outside the swing, where turning works again. A turn that had been kept
    // back would show now: 90 degrees would put the two forward vectors about 1.41 apart, against
    // the 0.02 allowed.
    frames(20);
    EXPECT_NEAR(glm::length(hero.transform().rotation() * kForward - facing * kForward), 0.0f, 0.02f)
        << "and not turned after the swing";
}

}  // namespace
}  // namespace tobbin
