#pragma once
// Characters made of plain capsules on a ground box, for the shooter framework's tests.

#include "platform/core/Registration.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/CharacterRoster.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Firearm.h"
#include "platform/shooter/Health.h"
#include "platform/shooter/Loadout.h"
#include "support/RuntimeFixture.h"

namespace tobbin::testing {

class ShooterTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        CharacterRoster::clear();
        auto& ground = Runtime::get().createObject("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().setSize({100, 1, 100});
    }
    void TearDown() override {
        CharacterRoster::clear();
        RuntimeTest::TearDown();
    }

    // A capsule character standing at `at`, facing `yaw` degrees. `extra` adds components while the
    // object is still asleep, so their fields are set before they wake.
    template <class F>
    GameObject& character(const char* name, vec3 at, int side, float yaw, F&& extra) {
        auto& o = Runtime::get().createObject(name);
        o.setActive(false);
        o.transform().setPositionAndRotation(at, angleAxis(yaw, kUp));
        o.addComponent<Rigidbody>().setMass(70);
        auto& capsule = o.addComponent<CapsuleCollider>();
        capsule.setRadius(0.4f);
        capsule.setHeight(1.8f);
        capsule.setCenter({0, 0.9f, 0});
        o.addComponent<Health>();
        o.addComponent<Combatant>().side = side;
        extra(o);
        o.setActive(true);
        return o;
    }
    GameObject& character(const char* name, vec3 at, int side = 1, float yaw = 0) {
        return character(name, at, side, yaw, [](GameObject&) {});
    }

    // A gun under `owner` with no spread, so every shot goes where it is aimed.
    static Firearm& gun(GameObject& owner, float damage = 10.0f) {
        auto& g = Runtime::get().createObject("Gun", &owner);
        g.transform().setLocalPosition({0.3f, 1.3f, 0.4f});
        auto& f = g.addComponent<Firearm>();
        f.damage = damage;
        f.spread = 0.0f;
        return f;
    }
};

}  // namespace tobbin::testing
