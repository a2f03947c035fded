// Shots, health, body parts, projectiles and the roster of living characters.

#include <gtest/gtest.h>

#include "ShooterFixture.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/shooter/EnemyBrain.h"
#include "platform/shooter/HitZone.h"
#include "platform/shooter/Projectile.h"

namespace tobbin {

// A Health whose game-side hook counts the death notifications it sees.
class CountingHealth : public Health {
public:
    int notifications = 0;

protected:
    // Counts calls to the hook itself, which can outnumber the death events that listeners get.
    void onDeathNotification() override { ++notifications; }
};
TOBBIN_REGISTER(CountingHealth) {
    t.base<Health>();
}

// A rocket-like round: reaching its distance does not end it.
class FlyOnProjectile : public Projectile {
protected:
    // Left empty on purpose, so that the base class's ending at this point does not happen and the
    // round stays in flight.
    void onReachedDistance() override {}
};
// The Rocket template below names this type and sets speed on it, a field that comes from
// Projectile.
TOBBIN_REGISTER(FlyOnProjectile) {
    t.base<Projectile>();
}

namespace {

using testing::ShooterTest;
// Added to a character's position, which is at his feet, to aim at the middle of his body.
constexpr vec3 kChest{0, 1.2f, 0};

TEST_F(ShooterTest, AShotThatHitsACharacterTakesTheGunsDamage) {
    auto& shooter = character("Shooter", {0, 0, 0}, 0);
    auto& target = character("Target", {0, 0, 10});
    Firearm& g = gun(shooter, 12.5f);
    frames(2);
    Health& h = *target.getComponent<Health>();
    vec3 eye = shooter.transform().position() + kChest;

    // The aim starts inside the shooter's own capsule: the shot must pass through it.
    ASSERT_TRUE(g.fire(eye, target.transform().position() + kChest - eye, shooter.getComponent<Combatant>()));
    // One hit takes the gun's 12.5 from a full 100.
    EXPECT_FLOAT_EQ(h.health, 87.5f);
    EXPECT_EQ(h.lastHit().attacker.tryGet(), shooter.getComponent<Combatant>());
    EXPECT_EQ(h.lastHit().target.tryGet(), &target);
    EXPECT_EQ(h.lastHit().hitType, HitType::Bullet);

    // The return value says whether a round went off, not whether it hit: this call is refused
    // because it follows the first at once, while the shot to the right after 30 frames returns
    // true and hurts nobody.
    EXPECT_FALSE(g.fire(eye, kForward, nullptr)) << "the next round is not ready yet";
    frames(30);
    EXPECT_TRUE(g.fire(eye, kRight, nullptr)) << "a miss";
    EXPECT_FLOAT_EQ(h.health, 87.5f);
}

TEST_F(ShooterTest, AHeadZonePassesTheHitOnScaled) {
    auto& shooter = character("Shooter", {0, 0, 0}, 0);
    auto& target = character("Target", {0, 0, 10}, 1, 0, [](GameObject& o) {
        auto& head = Runtime::get().createObject("Head", &o);
        // The sphere covers heights 1.85 to 2.35, so a level ray at 2.1 goes through its middle.
        head.transform().setLocalPosition({0, 2.1f, 0});
        head.addComponent<SphereCollider>().setRadius(0.25f);
        head.addComponent<HitZone>().damageMultiplier = 2.0f;
    });
    Firearm& g = gun(shooter);
    frames(2);
    vec3 eye{0, 2.1f, 0};
    ASSERT_TRUE(g.fire(eye, kForward, nullptr));
    // The gun's default damage of 10 is doubled by the zone: 100 - 10 * 2 = 80.
    EXPECT_FLOAT_EQ(target.getComponent<Health>()->health, 80.0f);
}

TEST_F(ShooterTest, DeathIsRaisedOnceAndTheRosterDropsTheDead) {
    auto& a = character("A", {0, 0, 0}, 0, 0, [](GameObject& o) {
        // The Health that the character came with is switched off, so that the counting one is
        // what the roster follows.
        o.getComponent<Health>()->setEnabled(false);
        o.addComponent<CountingHealth>();
    });
    auto& b = character("B", {3, 0, 0});
    frames(1);
    auto* h = a.getComponent<CountingHealth>();
    int events = 0;
    h->addDeathListener([&](Health&) { ++events; });
    EXPECT_TRUE(CharacterRoster::contains(a));
    EXPECT_EQ(CharacterRoster::count(), 2);

    // The first hit leaves 40 and raises nothing. The second would give -20, which is held at 0
    // and raises the event; the third changes nothing.
    h->applyDamage(60);
    EXPECT_EQ(events, 0);
    h->applyDamage(60);  // past zero
    h->applyDamage(60);  // a dead body takes no more
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(h->dead);
    EXPECT_FLOAT_EQ(h->health, 0.0f);
    EXPECT_FALSE(CharacterRoster::contains(a));
    EXPECT_FALSE(a.getComponent<Combatant>()->isAlive());

    // A second death notification: the framework's event stays at one, the game's hook runs again.
    h->die();
    EXPECT_EQ(events, 1);
    // One call came from the fatal hit and one from the direct die() above.
    EXPECT_EQ(h->notifications, 2);

    destroy(b);
    frames(1);
    EXPECT_EQ(CharacterRoster::count(), 0) << "a destroyed character leaves too";
}

// Every character asks the roster each frame, so it keeps its entries ready; they must still
// follow the characters: an actor added after the Health is found, one taken away is gone, and a
// character being destroyed leaves at once, not at the end of the frame.
TEST_F(ShooterTest, TheRosterFollowsActorsThatComeAndGoAndCharactersBeingDestroyed) {
    auto& late = Runtime::get().createObject("Late");
    late.addComponent<Health>();  // joins before it has an actor
    ASSERT_EQ(CharacterRoster::all().size(), 1u);
    // An entry exists as soon as there is a Health; the actor in it stays null until a Combatant
    // is added.
    EXPECT_EQ(CharacterRoster::all()[0].actor, nullptr);
    auto& actor = late.addComponent<Combatant>();
    EXPECT_EQ(CharacterRoster::all()[0].actor, &actor);
    destroy(actor);
    // Taking a single component away is checked after a frame, unlike the whole character's
    // destruction further down, which must show without one.
    frames(1);
    EXPECT_EQ(CharacterRoster::all()[0].actor, nullptr);

    auto& b = character("B", {3, 0, 0});
    frames(1);
    // Late still counts as a living character although he has no actor now.
    EXPECT_EQ(CharacterRoster::count(), 2);
    destroy(b);
    EXPECT_FALSE(CharacterRoster::contains(b));
    EXPECT_EQ(CharacterRoster::count(), 1);
    ASSERT_EQ(CharacterRoster::all().size(), 1u);
    EXPECT_EQ(CharacterRoster::all()[0].object, &late);
}

class ProjectileTest : public ShooterTest {
protected:
    void SetUp() override {
        ShooterTest::SetUp();
        // A gun names its round by template, so both templates are written to a temporary folder,
        // which then becomes the asset root. The two rounds have the same speed and differ only in
        // what happens at their distance.
        files.write("templates/Round.json",
                    R"({"name": "Round", "components": [{"type": "Projectile", "speed": 30}]})");
        files.write("templates/Rocket.json",
                    R"({"name": "Rocket", "components": [{"type": "FlyOnProjectile", "speed": 30}]})");
        Assets::setRoot(files.path());
    }
    testing::TempDir files;
};

TEST_F(ProjectileTest, AProjectileArrivesOnceAtItsDistanceAndSendsTheHitOnce) {
    auto& shooter = character("Shooter", {0, 0, 0}, 0);
    auto& target = character("Target", {0, 0, 12});
    Firearm& g = gun(shooter, 20);
    g.projectile.name = "Round";
    frames(2);
    Health& h = *target.getComponent<Health>();
    ASSERT_TRUE(g.fire(kChest, kForward, nullptr));
    EXPECT_FLOAT_EQ(h.health, 100.0f) << "the damage travels with the round";
    auto* round = Runtime::get().scene().findObjectOfType<Projectile>();
    ASSERT_NE(round, nullptr);
    // From the muzzle to the point the ray struck: the capsule's front at z = 11.6.
    EXPECT_NEAR(round->distance, 11.6f - 0.4f, 0.05f);
    // The raw pointer would dangle once the round is destroyed; the Ref turns empty instead, so it
    // can still be tested after arrival.
    Ref<Projectile> watch(round);
    // At speed 30 and 60 frames a second the round covers 0.5 a frame: 5 after these ten frames,
    // and the full 11.2 after about 23, within the twenty that follow.
    frames(10);
    EXPECT_FLOAT_EQ(h.health, 100.0f) << "still on its way";
    frames(20);
    EXPECT_FLOAT_EQ(h.health, 80.0f);
    EXPECT_FALSE(watch) << "gone on arrival";
    // Long enough for a second delivery of the same hit to show, if there were one.
    frames(30);
    EXPECT_FLOAT_EQ(h.health, 80.0f);
}

TEST_F(ProjectileTest, ARoundThatFliesOnPastItsDistanceNeverDeliversTheHit) {
    auto& shooter = character("Shooter", {0, 0, 0}, 0);
    auto& target = character("Target", {0, 0, 12});
    Firearm& g = gun(shooter, 20);
    g.projectile.name = "Rocket";
    frames(2);
    ASSERT_TRUE(g.fire(kChest, kForward, nullptr));
    Ref<Projectile> rocket(Runtime::get().scene().findObjectOfType<Projectile>());
    // Sixty frames carry the rocket about 30 ahead, well past the target at 12, so an unhurt
    // target means that the hit was tied to the arrival that never came.
    frames(60);
    ASSERT_TRUE(rocket);
    EXPECT_GT(rocket->path, rocket->distance);
    EXPECT_FLOAT_EQ(target.getComponent<Health>()->health, 100.0f);
}

TEST_F(ProjectileTest, AnExplosionHurtsEachCharacterOnceFallingOffWithDistance) {
    // The head gives this character a second collider inside the blast. Counting colliders instead
    // of characters would hurt him twice.
    auto& nearOne = character("Near", {1, 0, 0}, 1, 0, [](GameObject& o) {
        auto& head = Runtime::get().createObject("Head", &o);
        head.transform().setLocalPosition({0, 1.8f, 0});
        head.addComponent<SphereCollider>().setRadius(0.25f);
        head.addComponent<HitZone>();
    });
    auto& farOne = character("Far", {3, 0, 0});
    auto& outside = character("Outside", {-4.5f, 0, 0});
    frames(2);
    auto& blast = Runtime::get().createObject("Blast");
    auto& p = blast.addComponent<Projectile>();
    // Damage falls off in a straight line to nothing at the radius: at distance 1 it is 100 * (1 -
    // 1/4) = 75, leaving 25, and at distance 3 it is 25, leaving 75. The third character at 4.5 is
    // beyond it.
    p.explosionRadius = 4.0f;
    p.explosionDamage = 100.0f;
    p.explode();
    EXPECT_NEAR(nearOne.getComponent<Health>()->health, 25.0f, 0.01f);
    EXPECT_NEAR(farOne.getComponent<Health>()->health, 75.0f, 0.01f);
    EXPECT_FLOAT_EQ(outside.getComponent<Health>()->health, 100.0f);
    EXPECT_EQ(nearOne.getComponent<Health>()->lastHit().hitType, HitType::Explosion);
}

TEST_F(ShooterTest, AFallenBodyStaysWhereItFellWhenBumpedIntoAndIsNoPlaceToStandIn) {
    auto& corpse = character("Corpse", {0, 0, 3}, 1, 0, [](GameObject& o) { o.addComponent<BodyMotor>(); });
    auto& walker =
        character("Walker", {0, 0, 0}, 0, 0, [](GameObject& o) { o.addComponent<BodyMotor>().walkSpeed = 2.5f; });
    frames(10);
    Health::of(corpse)->die();
    frames(10);
    // Taken ten frames after the death, so that movement from the fall itself is not counted as
    // being shoved.
    vec3 fell = corpse.transform().position();
    // He walks straight into the body and keeps pushing for ten seconds.
    walker.getComponent<BodyMotor>()->moveInput = kForward;
    // The gap is checked on each frame and not just at the end, because a walker who passed
    // through the body would finish well clear of it on the far side.
    for (int i = 0; i < 600; ++i) {
        frames(1);
        vec3 gap = corpse.transform().position() - walker.transform().position();
        // Height is left out, so only the distance over the ground counts. Two standing capsules
        // of radius 0.4 touch at 0.8, and 0.7 allows a little overlap.
        ASSERT_GT(glm::length(vec3(gap.x, 0, gap.z)), 0.7f) << "frame " << i << ": standing inside the body";
    }
    vec3 moved = corpse.transform().position() - fell;
    EXPECT_LT(glm::length(vec3(moved.x, 0, moved.z)), 0.05f);
}

TEST_F(ShooterTest, AnEnemyClosingInDoesNotShoveABodyInHisWayToTheHerosFeet) {
    auto& hero = character("Hero", {0, 0, 0}, 0, 0, [](GameObject& o) { o.addComponent<BodyMotor>(); });
    auto& corpse = character("Corpse", {0, 0, 4}, 1, 0, [](GameObject& o) { o.addComponent<BodyMotor>(); });
    auto& enemy = character("Brawler", {0, 0, 8}, 1, 180, [](GameObject& o) {
        o.addComponent<BodyMotor>();
        auto& brain = o.addComponent<EnemyBrain>();
        brain.weaponIndex = -1;
        // Half a metre forces him to come right up to the hero, which takes him along the line
        // where the body lies at z = 4.
        brain.fireDistance = 0.5f;
    });
    frames(10);
    Health::of(corpse)->die();
    frames(10);
    vec3 fell = corpse.transform().position();
    // The body lies on the straight way between them; he keeps closing in for ten seconds.
    enemy.getComponent<EnemyBrain>()->alertTo(hero);
    frames(600);
    vec3 moved = corpse.transform().position() - fell;
    EXPECT_LT(glm::length(vec3(moved.x, 0, moved.z)), 0.05f);
    vec3 gap = corpse.transform().position() - hero.transform().position();
    // The body began 4 from the hero, so this allows it to have come no more than 0.1 nearer.
    EXPECT_GT(glm::length(vec3(gap.x, 0, gap.z)), 3.9f) << "the body was shoved up to the hero";
}

TEST_F(ShooterTest, AnEnemyClosingInKeepsAFightingDistance) {
    auto& hero = character("Hero", {0, 0, 0}, 0, 0, [](GameObject& o) { o.addComponent<BodyMotor>(); });
    // A brawler: he must come close to fight, which used to mean into the hero's body.
    auto& enemy = character("Brawler", {0, 0, 8}, 1, 180, [](GameObject& o) {
        o.addComponent<BodyMotor>();
        auto& brain = o.addComponent<EnemyBrain>();
        brain.weaponIndex = -1;
        brain.fireDistance = 0.5f;
    });
    frames(2);
    enemy.getComponent<EnemyBrain>()->alertTo(hero);
    // Starts far above any real gap, so the first frame's distance replaces it.
    float nearest = 1e9f;
    for (int i = 0; i < 600; ++i) {
        frames(1);
        vec3 gap = enemy.transform().position() - hero.transform().position();
        nearest = std::min(nearest, glm::length(vec3(gap.x, 0, gap.z)));
    }
    // Capsules of radius 0.4 touch at 0.8 apart, so 1.2 asks for clear space between the two and
    // not just for no overlap.
    EXPECT_GT(nearest, 1.2f) << "the capsules never meet";
    EXPECT_LT(nearest, 2.5f) << "yet he came up to fight";
}

TEST_F(ShooterTest, AGangsterWhoseLineIsBlockedByAFriendStepsRoundInsteadOfPushingIntoHim) {
    auto& hero = character("Hero", {0, 0, 0}, 0, 0, [](GameObject& o) { o.addComponent<BodyMotor>(); });
    auto& mate = character("Mate", {0, 0, 4}, 1, 180, [](GameObject& o) { o.addComponent<BodyMotor>(); });
    auto& enemy = character("Gunman", {0, 0, 8}, 1, 180, [](GameObject& o) {
        o.addComponent<BodyMotor>();
        auto& brain = o.addComponent<EnemyBrain>();
        brain.weaponIndex = -1;
        // He starts 8 from the hero, already within this distance, so only the friend in his line
        // gives him a reason to move.
        brain.fireDistance = 12.0f;
    });
    frames(10);
    auto* brain = enemy.getComponent<EnemyBrain>();
    // If he could see the hero from the start, the rest of the test would pass without showing
    // that he steps aside.
    ASSERT_FALSE(brain->canSee(hero)) << "his mate stands in his line";
    brain->alertTo(hero);
    vec3 mateAt = mate.transform().position();
    bool clear = false;
    // Ends on the first frame in which he shoots, so the positions below are those from which he
    // found his line, and not wherever he went later.
    for (int i = 0; i < 300 && !clear; ++i) {
        frames(1);
        clear = brain->state == BrainState::Shoot;
    }
    EXPECT_TRUE(clear) << "within five seconds he found a line of fire";
    EXPECT_TRUE(brain->canSee(hero));
    vec3 shoved = mate.transform().position() - mateAt;
    EXPECT_LT(glm::length(vec3(shoved.x, 0, shoved.z)), 0.2f) << "his mate was pushed";
    vec3 gap = enemy.transform().position() - hero.transform().position();
    // He began 8 away; staying beyond 6 shows that the line was won sideways and not by walking
    // past his friend.
    EXPECT_GT(glm::length(vec3(gap.x, 0, gap.z)), 6.0f) << "he stepped aside, not forward";
}

TEST_F(ShooterTest, AShotShowsItsFlashBrieflyAndThrowsACaseAndSmokeWhileASwingShowsNone) {
    // A gun's rotor (a gatling's barrels) also turns while it fires, and winds down after.
    auto& shooter = character("Shooter", {0, 0, 0}, 0);
    for (bool melee : {false, true}) {
        SCOPED_TRACE(melee ? "a bat" : "a gun");
        auto& g = Runtime::get().createObject("Gun", &shooter);
        // The gun stays inactive while its children and settings are put in place, so that it
        // comes to life complete when it is activated below.
        g.setActive(false);
        // The flash hangs two levels down, under Point. None of these children is handed to the
        // Firearm, which has to find them beneath itself.
        auto& flash = Runtime::get().createObject("Flash", &Runtime::get().createObject("Point", &g));
        auto& shells = Runtime::get().createObject("Shells", &g).addComponent<ParticleSystem>();
        auto& smoke = Runtime::get().createObject("Smoke", &g).addComponent<ParticleSystem>();
        Transform& rotor = Runtime::get().createObject("Rotor", &g).transform();
        for (ParticleSystem* p : {&shells, &smoke}) {
            // With their own emission off, the particles counted below can only have come from the
            // shot.
            p->playOnAwake = false;
            p->emissionRate = 0;
        }
        auto& gun = g.addComponent<Firearm>();
        gun.isMelee = melee;
        gun.smokePuff = 3;
        gun.spinSpeed = 900.0f;
        g.setActive(true);
        frames(1);
        EXPECT_FALSE(flash.activeSelf()) << "dark before the shot";
        ASSERT_TRUE(gun.fire({0, 1.5f, 0}, {0, 0, 1}, shooter.getComponent<Combatant>()));
        EXPECT_EQ(flash.activeSelf(), !melee);
        // One case for each shot, and as many smoke particles as smokePuff asks for.
        EXPECT_EQ(shells.particleCount(), melee ? 0 : 1);
        EXPECT_EQ(smoke.particleCount(), melee ? 0 : 3);
        // Four frames at 60 a second are about 0.067 s.
        frames(4);  // past the 0.05 s of the flash
        EXPECT_FALSE(flash.activeSelf());
        EXPECT_EQ(angleBetween(rotor.localRotation(), quat(1, 0, 0, 0)) > 1.0f, !melee) << "the barrels turn";
        frames(30);
        // Where the rotor stops does not matter, so two readings ten frames apart are compared
        // with each other and not with a fixed angle.
        quat wound = rotor.localRotation();
        frames(10);
        EXPECT_LT(angleBetween(rotor.localRotation(), wound), 0.01f) << "and come to a stop";
        // The gun is removed, and a frame run to finish that, so the bat's pass does not begin
        // with the old gun still on the shooter.
        Runtime::get().destroy(g);
        frames(1);
    }
}

TEST_F(ShooterTest, AGangSpreadsOutInsteadOfStandingShoulderToShoulder) {
    // Two men on exactly the same spot are the hard case: the vector between them is zero and
    // gives no direction in which to part.
    struct Case {
        const char* what;
        std::vector<vec3> at;
        bool fighting;
    } const cases[] = {
        {"four a metre apart, fighting", {{-1.5f, 0, 10}, {-0.5f, 0, 10}, {0.5f, 0, 10}, {1.5f, 0, 10}}, true},
        {"two on one spot, at ease", {{0, 0, 10}, {0, 0, 10}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto& hero = character("Hero", {0, 0, 0}, 0, 0, [](GameObject& o) { o.addComponent<BodyMotor>(); });
        std::vector<GameObject*> gang;
        for (vec3 p : k.at) {
            gang.push_back(&character("Gunman", p, 1, 180, [](GameObject& o) {
                o.addComponent<BodyMotor>();
                o.addComponent<EnemyBrain>().weaponIndex = -1;
            }));
        }
        frames(5);
        for (GameObject* g : gang) {
            if (k.fighting) g->getComponent<EnemyBrain>()->alertTo(hero);
        }
        // Four seconds for them to spread out.
        frames(240);
        float closest = 1e9f;
        for (size_t i = 0; i < gang.size(); ++i) {
            // Starting at i + 1 compares each pair once and never a man with himself.
            for (size_t j = i + 1; j < gang.size(); ++j) {
                vec3 d = gang[i]->transform().position() - gang[j]->transform().position();
                closest = std::min(closest, glm::length(vec3(d.x, 0, d.z)));
            }
        }
        EXPECT_GT(closest, 2.0f) << "the closest two";
        for (GameObject* g : gang) {
            vec3 p = g->transform().position();
            // A position that is not a number would slip through the distance check above, because
            // std::min keeps the old value when the comparison with NaN is false. It has to be
            // looked for separately.
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
            // Measured from the middle of the gang's starting line at z = 10, not from each man's
            // own place in it.
            EXPECT_LT(glm::length(vec3(p.x, 0, p.z - 10)), 6.0f) << "he kept near his post";
            if (k.fighting) {
                EXPECT_TRUE(g->getComponent<EnemyBrain>()->alerted);
            }
        }
        // The whole cast is removed before the next case, where a leftover would be one more
        // neighbour to keep away from.
        for (GameObject* g : gang)
            Runtime::get().destroy(*g);
        Runtime::get().destroy(hero);
        frames(1);
    }
}

// Close quarters: the hero at the origin facing +z, the follow camera over his right shoulder, a
// gangster held still where the case puts him.
class CloseQuartersTest : public ShooterTest {
protected:
    // To the right of the hero, a little above his chest and well behind him, so a ray from here
    // differs from the line of his gun.
    static constexpr vec3 kCamera{0.6f, 1.6f, -3.6f};

    // Kinematic, so that two bodies pressed into each other stay so.
    GameObject& standStill(const char* name, vec3 at, int side = 1, float yaw = 180) {
        return character(name, at, side, yaw,
                         [](GameObject& o) { o.getComponent<Rigidbody>()->setIsKinematic(true); });
    }
    // A gun held at the right hand, its muzzle `barrel` ahead of the grip.
    static Firearm& heldGun(GameObject& hero, float barrel) {
        Firearm& g = gun(hero);
        auto& muzzle = Runtime::get().createObject("Muzzle", &g.gameObject());
        // The barrel runs along the gun's own z axis, so a longer one puts the muzzle further into
        // whoever stands close.
        muzzle.transform().setLocalPosition({0, 0.03f, barrel});
        g.muzzle = Ref<Transform>(&muzzle.transform());
        return g;
    }
    static void clearAway(std::initializer_list<GameObject*> objects) {
        for (GameObject* o : objects)
            Runtime::get().destroy(*o);
        // The frame completes the destruction, so the next case starts without these bodies in the
        // way.
        frames(1);
    }
};

TEST_F(CloseQuartersTest, AShotHitsWhoeverStandsAtTheBarrelThoughTheCrosshairIsBesideHim) {
    // The aim runs straight ahead along x = 0.6. A man at x = 0.1 with radius 0.4 reaches only to
    // x = 0.5, so that ray passes him and the hit has to come from what stands at the barrel.
    struct Case {
        const char* what;
        float barrel;  // the rifle's 0.5, the gatling's 0.9
        vec3 gangster;
    } const cases[] = {
        {"rifle, its muzzle inside him", 0.5f, {0, 0, 0.8f}},
        {"gatling, its barrel through him", 0.9f, {0, 0, 0.85f}},
        {"gatling, its muzzle inside him", 0.9f, {0.1f, 0, 1.2f}},
        {"rifle, a step in front of its muzzle", 0.5f, {0.2f, 0, 1.6f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto& hero = standStill("Hero", {0, 0, 0}, 0, 0);
        Firearm& g = heldGun(hero, k.barrel);
        auto& gangster = standStill("Gangster", k.gangster);
        frames(2);
        // The crosshair looks straight ahead past his side, as it does over the hero's shoulder.
        ASSERT_TRUE(g.fire(kCamera, kForward, hero.getComponent<Combatant>()));
        EXPECT_FLOAT_EQ(Health::of(gangster)->health, 90.0f);
        clearAway({&hero, &gangster});
    }
}

TEST_F(CloseQuartersTest, TheBatHitsTheOneInFrontOfItsSwingAndNobodyBehindOrOutOfReach) {
    // The man behind is only 1.0 away, well inside the reach of 2.2, so distance alone must not
    // decide a hit. The one at 3.2 has his front at 2.8, which is still too far.
    struct Case {
        const char* what;
        vec3 gangster;
        bool hit;
        bool aimAtHim;  // the crosshair on his chest; else straight ahead
    } const cases[] = {
        {"a metre ahead", {0, 0, 1.0f}, true, false},
        {"ahead to the right, under the crosshair", {0.75f, 0, 0.75f}, true, true},
        {"ahead to the left, under the crosshair", {-0.75f, 0, 0.75f}, true, true},
        {"pressed up against him", {0, 0, 0.35f}, true, false},
        {"behind him", {0, 0, -1.0f}, false, false},
        {"out of the bat's reach", {0, 0, 3.2f}, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto& hero = standStill("Hero", {0, 0, 0}, 0, 0);
        Firearm& bat = heldGun(hero, 0.6f);
        bat.isMelee = true;
        bat.meleeRange = 2.2f;
        auto& gangster = standStill("Gangster", k.gangster);
        frames(2);
        // Gives the vector from the camera to his chest. It is not brought to unit length, and
        // fire is given such plain differences in the first test too.
        vec3 aim = k.aimAtHim ? k.gangster + kChest - kCamera : kForward;
        // A swing that meets nobody still counts as made, so this must be true in the cases
        // without a hit as well.
        ASSERT_TRUE(bat.fire(kCamera, aim, hero.getComponent<Combatant>()));
        EXPECT_FLOAT_EQ(Health::of(gangster)->health, k.hit ? 90.0f : 100.0f);
        // The hit type is checked only where a blow landed, since otherwise there is no hit to
        // describe.
        if (k.hit) {
            EXPECT_EQ(Health::of(gangster)->lastHit().hitType, HitType::Melee);
        }
        clearAway({&hero, &gangster});
    }
}

}  // namespace
}  // namespace tobbin
