// Rockets, grenades and what they destroy, in the game scene: the rocket's flight and burst, the
// blast's reach, the cars' and targets' health, what a destruction counts and what it frees.

#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/Blast.h"
#include "game/combat/Blast2.h"
#include "game/combat/RPGbullet.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelSelectionManager.h"
#include "game/hero/GameFirearm.h"
#include "game/population/AIContoller.h"
#include "platform/core/Registration.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/shooter/HitRecord.h"
#include "platform/shooter/HitZone.h"
#include "platform/shooter/Projectile.h"
#include "support/GameFixture.h"

#include "game/population/AIContoller.h"
#include "game/population/DistanceDespawner.h"
#include "game/population/PopulationSlot.h"
#include "game/vehicles/CarComponents.h"

namespace tobbin {

// Records every hit it is sent.
class BlastProbe : public Component {
public:
    void OnHit(const Value& message) {
        if (const HitRecord* h = HitRecord::from(message)) hits.push_back(*h);
    }
    std::vector<HitRecord> hits;
};
TOBBIN_REGISTER(BlastProbe) {
    t.op("OnHit", &BlastProbe::OnHit);
}

namespace {

// Far above the city, on a floor of its own, so nothing of the level is in reach.
constexpr vec3 kYard{0.0f, 400.0f, 0.0f};

class RocketsTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(Runtime::get().loadScene("LevelSelection"));
        frames(1);
        LevelSelectionManager::instance->selectedLevelNumber = 1;
        ASSERT_TRUE(Runtime::get().loadScene("GamePlay"));
        frames(1);
        gm = GameManager::instance.get();
        ASSERT_NE(gm, nullptr);
        auto& floor = Runtime::get().createObject("YardFloor");
        floor.transform().setPosition(kYard - vec3(0, 0.5f, 0));
        floor.addComponent<BoxCollider>().setSize({200, 1, 200});
    }

    static GameObject* find(const std::string& path) { return Runtime::get().scene().findByPath(path); }
    static int countNamed(const std::string& name) {
        int n = 0;
        for (auto& o : Runtime::get().scene().roots())
            if (o->name().rfind(name, 0) == 0 && !o->isDestroyed()) ++n;
        return n;
    }

    // A small body that records the hits it takes, its collider as asked.
    BlastProbe& probe(const char* name, vec3 at, bool trigger = false, bool bodyPart = false) {
        auto& o = Runtime::get().createObject(name);
        o.transform().setPosition(at);
        auto& c = o.addComponent<SphereCollider>();
        c.setRadius(0.2f);
        c.setIsTrigger(trigger);
        if (bodyPart) o.addComponent<HitZone>();
        return o.addComponent<BlastProbe>();
    }

    // A vehicle the way the cars are built: a body at the root, the damage collider below it.
    GameObject& vehicle(const char* name, vec3 at, bool bike = false, GameObject* parent = nullptr) {
        auto& root = Runtime::get().createObject(name, parent);
        root.setActive(false);
        root.transform().setPosition(at);
        root.addComponent<Rigidbody>().setMass(800);
        if (bike) root.addComponent(*TypeInfo::find("BikeComponents"));
        auto& hull = Runtime::get().createObject("Collision (1)", &root);
        hull.transform().setLocalPosition({0, 0.6f, 0});
        hull.addComponent<BoxCollider>().setSize({1.8f, 1.2f, 4.2f});
        hull.addComponent<Blast>();
        root.setActive(true);
        return root;
    }
    // A target the way the levels place them: the damage collider "Collider" carries Blast2.
    GameObject& target(const char* name, vec3 at) {
        auto& group = Runtime::get().createObject(name);
        group.transform().setPosition(at);
        auto& c = Runtime::get().createObject("Collider", &group);
        c.transform().setLocalPosition({0, 0.6f, 0});
        c.addComponent<BoxCollider>().setSize({2, 1.2f, 1.2f});
        c.addComponent<Blast2>();
        return group;
    }
    // A rocket from the bazooka's template, flying from `from` along `direction`.
    RPGbullet& rocket(vec3 from, vec3 direction) {
        GameObject* r = Runtime::get().instantiate("TobbinRocket", from, lookRotation(direction));
        EXPECT_NE(r, nullptr);
        auto* p = r->getComponent<Projectile>();
        p->direction = glm::normalize(direction);
        p->distance = 10.0f;  // it flies on past it
        return *r->getComponent<RPGbullet>();
    }
    // A burst at `at` with the rocket's defaults, outside any flight.
    RPGbullet& burstAt(vec3 at) {
        auto& o = Runtime::get().createObject("Burst");
        o.transform().setPosition(at);
        return o.addComponent<RPGbullet>();
    }

    GameManager* gm = nullptr;
};

TEST_F(RocketsTest, ARocketOnTheDamageColliderDestroysACarInOneHitAndCountsNoKill) {
    struct Case {
        const char* name;
        bool shotFirst;  // the firing ray struck the damage collider too
        float healthLeft;
    };
    for (const Case& c : {Case{"rocket alone", false, 0.0f}, Case{"shot, then rocket", true, -10.0f}}) {
        GameObject* car =
            Runtime::get().instantiate("CarSaloon", kYard + vec3(0, 0.9f, 20), quat(1, 0, 0, 0));
        ASSERT_NE(car, nullptr);
        Ref<GameObject> alive = car;
        GameObject& hull = *car->find("Collision (1)");
        Blast* health = hull.getComponent<Blast>();
        ASSERT_NE(health, nullptr) << "the car templates carry their health";
        frames(1);
        if (c.shotFirst) health->GetDamage(GameFirearm::kDestructibleDamage, &hull);
        int kills = gm->enemyCount;
        // The touch itself, read before the frame takes the car away.
        RPGbullet& r = rocket(kYard + vec3(0, 1.0f, 15), {0, 0, 1});
        r.strike(*hull.getComponent<Collider>());
        // The burst that follows reaches the car as well: the hit leaves at most this much.
        EXPECT_LE(health->health, c.healthLeft) << c.name;
        EXPECT_TRUE(health->isDestroyed()) << c.name << ": health at 0 or less is destroyed";
        frames(1);
        EXPECT_FALSE(alive) << c.name << ": the car is gone";
        EXPECT_EQ(gm->enemyCount, kills) << c.name << ": a car is no kill";
        GameObject* wreck = find("WreckCarSaloon");
        ASSERT_NE(wreck, nullptr) << c.name << ": its wreck stands where it was";
        EXPECT_LT(glm::length(wreck->transform().position() - (kYard + vec3(0, 0.9f, 20))), 0.5f) << c.name;
        destroy(*wreck);
        frames(1);
    }
    // And the whole flight: fired from 20 m off, the rocket meets the car and breaks it.
    GameObject* car = Runtime::get().instantiate("CarSaloon", kYard + vec3(0, 0.9f, 20), quat(1, 0, 0, 0));
    Ref<GameObject> alive = car;
    frames(1);
    // Aimed at the middle of the damage collider, whatever the body's shape.
    auto* hull = car->find("Collision (1)")->getComponent<Collider>();
    float aimY = hull->transform().transformPoint(hull->center()).y;
    RPGbullet& r = rocket(vec3(kYard.x, aimY, kYard.z), {0, 0, 1});
    Ref<GameObject> flying = &r.gameObject();
    for (int i = 0; i < 60 && alive; ++i)
        frames(1);
    EXPECT_FALSE(alive) << "the car is gone";
    EXPECT_FALSE(flying) << "and the rocket with it";
    EXPECT_NE(find("WreckCarSaloon"), nullptr);
}

TEST_F(RocketsTest, TenShotsOfTenDestroyACarOrATargetNineDoNot) {
    auto& gunner = Runtime::get().createObject("Gunner");
    gunner.transform().setPosition(kYard + vec3(0, 0.6f, -30));
    auto& gun = gunner.addComponent<GameFirearm>();
    gun.projectile = TemplateRef{"TobbinRocket"};
    gun.fireRate = 1000;
    gun.magazine = 0;
    gun.spread = 0;
    gun.range = 200;
    struct Case {
        const char* name;
        bool isTarget;
    };
    for (const Case& c : {Case{"car", false}, Case{"target", true}}) {
        GameObject& hit = c.isTarget ? target("Aimed", kYard) : vehicle("Aimed", kYard);
        Ref<GameObject> placed = &hit;
        Ref<GameObject> struck = hit.children()[0].get();
        Destructible* health = c.isTarget ? static_cast<Destructible*>(struck->getComponent<Blast2>())
                                          : static_cast<Destructible*>(struck->getComponent<Blast>());
        frames(1);
        int kills = gm->enemyCount;
        for (int shot = 1; shot <= 10; ++shot) {
            EXPECT_FALSE(health->isDestroyed()) << c.name << " before shot " << shot;
            frames(1);
            ASSERT_TRUE(gun.fire(gunner.transform().position(), {0, 0, 1}, nullptr))
                << c.name << " shot " << shot;
            // Only the shot's own damage: its rocket is taken away before it arrives.
            for (auto& o : Runtime::get().scene().roots())
                if (auto* r = o->getComponent<RPGbullet>()) r->DestoryBumb();
        }
        EXPECT_TRUE(health->isDestroyed()) << c.name << " after ten shots";
        frames(1);
        EXPECT_FALSE(struck) << c.name;
        EXPECT_EQ(gm->enemyCount, kills + (c.isTarget ? 1 : 0)) << c.name << ": only a target counts";
        if (GameObject* left = placed.tryGet()) destroy(*left);
        frames(1);
    }
}

TEST_F(RocketsTest, ARocketThatMeetsNothingGoesAfterFiveSecondsWithoutABurst) {
    FollowCamera* followed = FollowCamera::main();
    ASSERT_NE(followed, nullptr);
    Camera* camera = followed->getComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    BlastProbe& bystander = probe("Bystander", followed->transform().position() + vec3(3, 0, 0));
    // Straight up from beside the camera, into the open sky.
    RPGbullet& r = rocket(followed->transform().position() + vec3(0, 1, 0), {0, 1, 0});
    Ref<GameObject> flying = &r.gameObject();
    int explosions = countNamed("RocketExplosion");
    frames(294);  // 4.9 s
    EXPECT_TRUE(flying) << "still flying at 4.9 s";
    frames(8);
    EXPECT_FALSE(flying) << "gone after 5 s";
    EXPECT_EQ(countNamed("RocketExplosion"), explosions);
    EXPECT_TRUE(bystander.hits.empty());
    EXPECT_EQ(camera->shakeOffset(), vec3(0.0f)) << "no shake";
    // A burst beside the camera does shake it.
    burstAt(followed->transform().position() + vec3(0, 0, 3)).explode();
    frames(1);
    EXPECT_NE(camera->shakeOffset(), vec3(0.0f));
}

TEST_F(RocketsTest, TheBlastFallsOffWithDistanceAndSparesTriggersBodyPartsAndTheEdge) {
    const vec3 c = kYard + vec3(0, 2, 0);
    struct Case {
        const char* name;
        vec3 offset;
        bool trigger, bodyPart;
        float damage;  // 0: no hit at all
    };
    const Case cases[] = {
        {"at the centre", {0, 0, 0}, false, false, 150.0f},
        {"half way", {2.25f, 0, 0}, false, false, 75.0f},
        {"at the radius exactly", {0, 0, 4.5f}, false, false, 0.0f},
        {"beyond it", {0, 0, -4.9f}, false, false, 0.0f},
        {"a trigger volume", {-1, 0, 0}, true, false, 0.0f},
        {"a body part", {0, 0, 1}, false, true, 0.0f},
    };
    std::vector<BlastProbe*> probes;
    for (const Case& k : cases)
        probes.push_back(&probe(k.name, c + k.offset, k.trigger, k.bodyPart));
    frames(1);
    burstAt(c).explode();
    for (size_t i = 0; i < probes.size(); ++i) {
        const Case& k = cases[i];
        if (k.damage == 0.0f) {
            EXPECT_TRUE(probes[i]->hits.empty()) << k.name;
            continue;
        }
        ASSERT_EQ(probes[i]->hits.size(), 1u) << k.name;
        const HitRecord& h = probes[i]->hits[0];
        EXPECT_NEAR(h.damage, k.damage, 1e-3f) << k.name;
        EXPECT_EQ(h.hitType, HitType::Explosion) << k.name;
        EXPECT_EQ(h.attacker.tryGet(), nullptr) << k.name << ": nobody is credited";
        EXPECT_EQ(h.target.tryGet(), &probes[i]->gameObject()) << k.name;
        EXPECT_TRUE(std::isfinite(h.normal.x) && std::isfinite(h.normal.y) && std::isfinite(h.normal.z))
            << k.name;
    }
    // The push of one at the centre is the world's up; of one aside, towards the centre.
    EXPECT_EQ(probes[0]->hits[0].normal, vec3(0, 1, 0));
    EXPECT_NEAR(probes[1]->hits[0].normal.x, -1.0f, 1e-5f);
}

TEST_F(RocketsTest, OnlyTheFirst256CollidersOfTheOverlapAreHurt) {
    const vec3 c = kYard + vec3(0, 2, 0);
    std::vector<BlastProbe*> probes;
    for (int i = 0; i < 300; ++i)
        probes.push_back(&probe("Crowd", c + vec3((i % 20) * 0.15f - 1.5f, (i / 20) * 0.15f - 1.0f, 0.5f)));
    frames(1);
    burstAt(c).explode();
    int hurt = 0;
    for (BlastProbe* p : probes)
        hurt += p->hits.empty() ? 0 : 1;
    EXPECT_EQ(hurt, RPGbullet::kBlastBufferSize);
}

TEST_F(RocketsTest, ARocketBurstsOnceHoweverManyContactsItHas) {
    GameObject& first = target("First", kYard + vec3(-3, 0, 10));
    GameObject& second = target("Second", kYard + vec3(3, 0, 10));
    Ref<GameObject> firstHit = first.children()[0].get();
    Ref<GameObject> secondHit = second.children()[0].get();
    frames(1);
    int kills = gm->enemyCount;
    int explosions = countNamed("RocketExplosion");
    RPGbullet& r = rocket(kYard + vec3(0, 1, 0), {0, 0, 1});
    // Two contacts in the same step, then a third a frame later before the object has gone.
    r.strike(*firstHit->getComponent<Collider>());
    r.strike(*secondHit->getComponent<Collider>());
    EXPECT_TRUE(r.hasExploded());
    EXPECT_EQ(countNamed("RocketExplosion"), explosions + 1) << "one burst";
    frames(1);
    EXPECT_FALSE(firstHit) << "the first contact took the hit";
    EXPECT_TRUE(secondHit) << "the second one did not";
    EXPECT_EQ(gm->enemyCount, kills + 1);
}

TEST_F(RocketsTest, ADestroyedVehicleOrTargetTakesNoMoreAndCountsOnce) {
    GameObject& bike = vehicle("Bike", kYard + vec3(-6, 0, 0), true);
    GameObject& cache = target("Cache", kYard + vec3(6, 0, 0));
    GameObject& bikeHull = *bike.children()[0];
    GameObject& cacheHit = *cache.children()[0];
    Blast& bikeHealth = *bikeHull.getComponent<Blast>();
    Blast2& cacheHealth = *cacheHit.getComponent<Blast2>();
    frames(1);
    int kills = gm->enemyCount;
    // The destroying blow and a second one in the same frame (a rocket and its blast, two rockets).
    for (int blow = 0; blow < 2; ++blow) {
        bikeHealth.GetDamage(100, &bikeHull);
        cacheHealth.GetDamage(100, &cacheHit);
    }
    EXPECT_EQ(bikeHealth.health, 0.0f);
    EXPECT_EQ(cacheHealth.health, 0.0f);
    EXPECT_EQ(gm->enemyCount, kills + 2) << "one for the bike, one for the target";
    EXPECT_EQ(countNamed("Bike"), 0);
    EXPECT_NE(find("Cache"), nullptr) << "a target's group stays; only its collider goes";
    frames(1);
    EXPECT_EQ(find("Cache/Collider"), nullptr);
}

TEST_F(RocketsTest, ABikeCountsWhicheverOfItsCollidersWasStruck) {
    GameObject& bike = vehicle("Bike", kYard, true);
    // A second damage collider deeper in the bike: the bike is still its root.
    auto& seat = Runtime::get().createObject("Seat", &bike);
    auto& deep = Runtime::get().createObject("Collision (1)", &seat);
    deep.addComponent<BoxCollider>();
    Blast& health = deep.addComponent<Blast>();
    frames(1);
    int kills = gm->enemyCount;
    health.GetDamage(100, &deep);
    EXPECT_EQ(gm->enemyCount, kills + 1);
    frames(1);
    EXPECT_EQ(find("Bike"), nullptr);
}

TEST_F(RocketsTest, ADestroyedParkedCarTakesOnlyItselfOutOfItsGroup) {
    auto& group = Runtime::get().createObject("Parking");
    vehicle("Left", kYard + vec3(-4, 0, 0), false, &group);
    vehicle("Right", kYard + vec3(4, 0, 0), false, &group);
    frames(1);
    GameObject& hull = *find("Parking/Left/Collision (1)");
    hull.getComponent<Blast>()->GetDamage(100, &hull);
    frames(1);
    EXPECT_EQ(find("Parking/Left"), nullptr);
    EXPECT_NE(find("Parking/Right"), nullptr);
    EXPECT_NE(find("Parking"), nullptr);
}

TEST_F(RocketsTest, ADestroyedSpawnedCarGivesItsPopulationSlotBackOnce) {
    AIContoller* registry = AIContoller::manager.get();
    ASSERT_NE(registry, nullptr);
    registry->currentVehicles = 3;
    registry->currentHumans = 2;
    struct Case {
        const char* name;
        bool counted;
        int vehiclesAfter;
    };
    for (const Case& c : {Case{"spawned", true, 2}, Case{"placed by the scene", false, 2}}) {
        GameObject& car = vehicle(c.name, kYard);
        car.setActive(false);
        // The spawner marks what it counts; the despawner rides along on either.
        car.addComponent<DistanceDespawner>().vehicle = true;
        if (c.counted) {
            auto& slot = car.addComponent<PopulationSlot>();
            slot.vehicle = true;
            slot.registry = registry;
        }
        car.setActive(true);
        frames(1);
        GameObject& hull = *car.find("Collision (1)");
        Blast& health = *hull.getComponent<Blast>();
        health.GetDamage(100, &hull);
        health.GetDamage(100, &hull);
        frames(1);
        EXPECT_EQ(registry->currentVehicles, c.vehiclesAfter) << c.name;
        EXPECT_EQ(registry->currentHumans, 2) << c.name;
    }
}

TEST_F(RocketsTest, ALauncherStillAtTheHipSendsItsRocketWhereTheCrosshairLooks) {
    auto& gunner = Runtime::get().createObject("Gunner");
    gunner.transform().setPosition(kYard);
    // The launcher hangs from the hand, its muzzle a hand's breadth above the floor, as it does
    // before the arm has raised it.
    auto& launcher = Runtime::get().createObject("Launcher", &gunner);
    launcher.transform().setLocalPosition({0.3f, 1.0f, 0.2f});
    launcher.transform().setLocalRotation(eulerToQuat({90, 0, 0}));
    auto& muzzle = Runtime::get().createObject("Muzzle", &launcher);
    muzzle.transform().setLocalPosition({0, 0, 0.8f});
    auto& gun = launcher.addComponent<GameFirearm>();
    gun.projectile = TemplateRef{"TobbinRocket"};
    gun.muzzle = &muzzle.transform();
    gun.spread = 0;
    frames(1);
    // The crosshair, from the camera over the shoulder, looks down the street at the floor 10 m on.
    const vec3 eye = kYard + vec3(0, 2.0f, -1.0f);
    const vec3 aim = glm::normalize(vec3(0, -2.0f, 11.0f));
    ASSERT_TRUE(gun.fire(eye, aim, nullptr));
    RPGbullet* launched = nullptr;
    for (auto& o : Runtime::get().scene().roots())
        if (auto* r = o->getComponent<RPGbullet>()) launched = r;
    ASSERT_NE(launched, nullptr);
    const Projectile& flight = *launched->getComponent<Projectile>();
    EXPECT_GT(flight.distance, 8.0f) << "to where the crosshair looks, not the floor at the muzzle";
    EXPECT_EQ(launched->shooter.tryGet(), &gunner) << "it never bursts on its own shooter";
    frames(5);
    EXPECT_FALSE(launched->hasExploded());
}

TEST_F(RocketsTest, AGrenadeBurstsOnItsFuseAndBreaksTheParkedCarBesideIt) {
    GameObject* car = Runtime::get().instantiate("CarHatchback", kYard + vec3(0, 0.9f, 0), quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    Ref<GameObject> alive = car;
    frames(30);  // it settles on its wheels
    BlastProbe& bystander = probe("Bystander", kYard + vec3(0, 0.3f, 5.0f));
    // Off its front bumper: its middle is too far for the blast to break it, its body is not.
    GameObject* grenade =
        Runtime::get().instantiate("HeroGrenade", kYard + vec3(0, 0.2f, 3.3f), quat(1, 0, 0, 0));
    ASSERT_NE(grenade, nullptr);
    Ref<GameObject> live = grenade;
    grenade->getComponent<Projectile>()->launch(vec3(0.0f));  // dropped, as a throw hands it to its body
    RPGbullet& fuse = *grenade->getComponent<RPGbullet>();
    frames(60 * 2);  // 2 s: lying there, fuse burning
    EXPECT_TRUE(live) << "still lying before its fuse ends";
    EXPECT_TRUE(alive);
    EXPECT_FALSE(fuse.hasExploded());
    frames(20);  // past 2.2 s
    EXPECT_FALSE(live);
    EXPECT_FALSE(alive) << "the car beside it is blown up";
    EXPECT_NE(find("WreckCarHatchback"), nullptr);
    ASSERT_EQ(bystander.hits.size(), 1u);
    EXPECT_GT(bystander.hits[0].damage, 50.0f) << "a grenade's blast is wide and hard";
}

TEST_F(RocketsTest, AThrownGrenadeComesDownWhereTheHeroAimsOrAsFarAsHeCanThrow) {
    GameObject* hero = find("Tobbin");
    ASSERT_NE(hero, nullptr);
    BodyMotor* motor = hero->getComponent<BodyMotor>();
    ASSERT_NE(motor, nullptr);
    hero->setActive(false);  // his controls would aim again every frame
    hero->transform().setPosition(kYard);
    hero->transform().setRotation(quat(1, 0, 0, 0));
    struct Case {
        const char* name;
        float aimedAt;            // metres ahead on the floor
        float nearest, furthest;  // where it first comes down
    };
    const Case cases[] = {
        {"a car a few metres off", 5.0f, 4.0f, 6.5f},
        {"across the street", 9.0f, 7.5f, 10.5f},
        {"far beyond a throw", 60.0f, 9.0f, 20.0f},
    };
    for (const Case& c : cases) {
        motor->grenades = 3;
        motor->grenadeOut = true;
        motor->aimOrigin = kYard + vec3(0.4f, 2.0f, -2.5f);  // the camera over his shoulder
        motor->aimTarget = kYard + vec3(0, 0, c.aimedAt);
        motor->throwGrenade();
        GameObject* thrown = nullptr;
        for (auto& o : Runtime::get().scene().roots())
            if (o->name().rfind("HeroGrenade", 0) == 0 && !o->isDestroyed()) thrown = o.get();
        ASSERT_NE(thrown, nullptr) << c.name;
        Ref<GameObject> live = thrown;
        float landed = -1.0f;
        for (int i = 0; i < 180 && live && landed < 0.0f; ++i) {
            frames(1);
            if (live && thrown->transform().position().y < kYard.y + 0.25f)
                landed = thrown->transform().position().z - kYard.z;
        }
        EXPECT_GE(landed, c.nearest) << c.name;
        EXPECT_LE(landed, c.furthest) << c.name;
        if (live) destroy(*thrown);
        frames(1);
    }
}

}  // namespace
}  // namespace tobbin
