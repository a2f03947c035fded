// Motorbikes blown up in the game scene: by a rocket on the bike, a grenade beside it, with its
// traffic rider on it or the hero riding it, and struck twice. Each bike leaves its wreck, counts
// once towards the level, and whoever sat on it is off it before it goes.

#include <functional>
#include <vector>

#include "game/combat/Blast.h"
#include "game/combat/RPGbullet.h"
#include "game/flow/GameManager.h"
#include "game/population/AIVehicle.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/DriveVehicle.h"
#include "game/vehicles/GameControl.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/Health.h"
#include "support/GameFixture.h"

namespace tobbin::testing {
namespace {

class BikeBlastTest : public GameConsoleTest {
protected:
    void SetUp() override {
        GameConsoleTest::SetUp();
        ok("load GamePlay");
        ok("step 2");
        ok("press Canvas/LandingPanel/Panel/Ok");
        ok("step 1");
        Scene& scene = Runtime::get().scene();
        hero = scene.findByPath("Tobbin");
        parked = scene.findByPath("ParkedBikes/ParkedBike1");
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(parked, nullptr);
        drive = hero->getComponent<DriveVehicle>();
        ASSERT_NE(drive, nullptr);
    }
    // The hero on the parked bike's seat, the bike standing for the player.
    void ride(GameObject& bike) {
        Transform& handle = *bike.getComponent<BikeComponents>()->handleTrigger;
        vec3 at = handle.position() - bike.transform().right() * 0.6f;
        hero->transform().setPosition(vec3(at.x, handle.position().y, at.z));
        frames(20);
        ok("press Canvas/HUD/GetIn");
        ASSERT_TRUE(until([&] { return drive->playerBikeStatus == PlayerBikeStatus::Sit; }, 8.0f));
        ASSERT_TRUE(until([&] { return GameManager::instance->tobbin.tryGet() == &bike; }, 3.0f));
    }
    // A rocket of the bazooka's template touching `hull` from a metre off its side.
    static void rocketOn(GameObject& hull) {
        vec3 at = hull.transform().position() + hull.transform().right() * 1.0f + vec3(0, 0.4f, 0);
        GameObject* r = Runtime::get().instantiate("TobbinRocket", at, quat(1, 0, 0, 0));
        ASSERT_NE(r, nullptr);
        r->getComponent<RPGbullet>()->strike(*hull.getComponent<Collider>());
    }
    // The wrecks of that name within a metre of `at`.
    static std::vector<GameObject*> wrecksAt(const std::string& name, const vec3& at) {
        std::vector<GameObject*> out;
        for (auto& o : Runtime::get().scene().roots())
            if (o->name() == name && !o->isDestroyed() && glm::length(o->transform().position() - at) < 1.0f)
                out.push_back(o.get());
        return out;
    }
    // The middle of a limp figure: its parts' bodies, not its root, move as it falls.
    static vec3 middleOf(GameObject& figure) {
        vec3 sum(0.0f);
        int n = 0;
        for (Rigidbody* part : figure.getComponentsInChildren<Rigidbody>(true)) {
            sum += part->transform().position();
            ++n;
        }
        return n > 0 ? sum / static_cast<float>(n) : figure.transform().position();
    }

    GameObject* hero = nullptr;
    GameObject* parked = nullptr;
    DriveVehicle* drive = nullptr;
};

TEST_F(BikeBlastTest, ABlownUpBikeLeavesItsWreckCountsOnceAndNobodyGoesWithIt) {
    enum class Blow { Rocket, GrenadeBeside, TwoRockets };
    struct Case {
        const char* name;
        const char* kind;  // the bike's template; empty: the parked bike, with the hero on it
        Blow blow;
    };
    const Case cases[] = {
        {"a rocket on a parked sport bike", "SportBike", Blow::Rocket},
        {"a grenade beside a parked scooter", "Scooter", Blow::GrenadeBeside},
        {"a rocket on a traffic bike with its rider", "TrafficSportBike", Blow::Rocket},
        {"two rockets on one bike in one frame", "TrafficScooter", Blow::TwoRockets},
        {"a rocket on the bike the hero rides", "", Blow::Rocket},
    };
    const vec3 street = parked->transform().position();
    int placed = 0;
    for (const Case& c : cases) {
        const bool heroRides = c.kind[0] == '\0';
        GameObject* bike = parked;
        if (!heroRides) {
            // Along the pavement, well away from the hero and from the last wreck's burst.
            vec3 at = street + parked->transform().forward() * (14.0f + 12.0f * static_cast<float>(placed++));
            bike = Runtime::get().instantiate(c.kind, at + vec3(0, 0.3f, 0), parked->transform().rotation());
            ASSERT_NE(bike, nullptr) << c.name;
            // A traffic bike stopped where it is (as at a red light), its rider astride.
            bike->getComponent<AIVehicle>()->vehicleStatus = VehicleStatus::EmptyOn;
            frames(20);
        } else {
            ride(*bike);
            if (HasFatalFailure()) return;
        }
        Ref<GameObject> alive = bike;
        GameObject& hull = *bike->find("Collision (1)");
        Blast* health = hull.getComponent<Blast>();
        ASSERT_NE(health, nullptr) << c.name << ": the bike templates carry their health";
        auto* seat = bike->getComponent<BikeComponents>();
        Transform* riderAt = seat->driving ? seat->driver.tryGet() : nullptr;
        const bool ridden = riderAt != nullptr;
        Ref<GameObject> rider = ridden ? &riderAt->gameObject() : nullptr;
        const vec3 riderWas = ridden ? middleOf(riderAt->gameObject()) : vec3(0.0f);
        const vec3 stood = bike->transform().position();
        const std::string wreckName = health->explosion.name;
        const int kills = GameManager::instance->enemyCount;

        switch (c.blow) {
            case Blow::Rocket:
                rocketOn(hull);
                break;
            case Blow::TwoRockets:
                rocketOn(hull);
                rocketOn(hull);
                break;
            case Blow::GrenadeBeside: {
                vec3 at = stood + bike->transform().right() * 2.0f;
                GameObject* g = Runtime::get().instantiate("HeroGrenade", at, quat(1, 0, 0, 0));
                ASSERT_NE(g, nullptr);
                g->getComponent<RPGbullet>()->explode();
                break;
            }
        }
        EXPECT_TRUE(health->isDestroyed()) << c.name;
        frames(1);
        EXPECT_FALSE(alive) << c.name << ": the bike is gone";
        EXPECT_EQ(GameManager::instance->enemyCount, kills + 1) << c.name << ": a bike counts, once";
        EXPECT_EQ(static_cast<bool>(rider), ridden) << c.name << ": the rider is not gone with the bike";
        if (GameObject* thrown = rider.tryGet()) {
            EXPECT_EQ(thrown->transform().parent(), nullptr) << c.name << ": thrown clear";
            frames(10);
            EXPECT_GT(middleOf(*thrown).y, riderWas.y + 0.3f) << c.name << ": flung up";
        }
        if (heroRides) {
            ASSERT_TRUE(hero->alive()) << "he rode on its seat and must not go with it";
            EXPECT_EQ(hero->transform().parent(), nullptr);
            EXPECT_FALSE(drive->inVehicle());
            EXPECT_EQ(GameManager::instance->tobbin.tryGet(), hero) << "the hero stands for the player again";
            EXPECT_FALSE(GameControl::driving);
            EXPECT_TRUE(hero->getComponent<BodyMotor>()->enabled()) << "on his feet";
            EXPECT_TRUE(hero->getComponent<Health>()->isAlive());
        }
        // The wreck where the bike stood, staying a while.
        std::vector<GameObject*> wrecks = wrecksAt(wreckName, stood);
        ASSERT_EQ(wrecks.size(), 1u) << c.name << ": one " << wreckName << " where it stood";
        Ref<GameObject> kept = wrecks[0];
        frames(60 * 5);
        EXPECT_TRUE(kept) << c.name << ": the wreck stays a while";
    }
}

}  // namespace
}  // namespace tobbin::testing
