// Finite but absurd numbers from data and the console: fields that mean something only within a
// range are held to it (with one warning naming the object and the field), counters saturate,
// and conversions from floats to ints hold at the int range's ends. Run under the sanitizers,
// any overflow left here is a report.

#include <gtest/gtest.h>

#include <climits>

#include "app/Console.h"
#include "game/flow/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Value.h"
#include "platform/render/FrameDescription.h"
#include "platform/render/ParticleSystem.h"
#include "platform/shooter/Health.h"
#include "support/RuntimeFixture.h"

namespace tobbin::testing {
namespace {

TEST(SaturatingNumbersTest, ConversionsAndSumsHoldAtTheIntRangesEnds) {
    struct Case {
        double value;
        int expected;
    };
    for (Case c :
         {Case{3e38, INT_MAX}, Case{-3e38, INT_MIN}, Case{HUGE_VAL, INT_MAX}, Case{-HUGE_VAL, INT_MIN},
          Case{std::nan(""), 0}, Case{2147483647.0, INT_MAX}, Case{-2.9, -2}, Case{7.9, 7}}) {
        EXPECT_EQ(saturatingInt(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(saturatingAdd(INT_MAX, 1), INT_MAX);
    EXPECT_EQ(saturatingAdd(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(saturatingAdd(INT_MAX, INT_MIN), -1);
    EXPECT_EQ(Value(3e38f).toInt(), INT_MAX) << "a float argument to an int parameter";
    EXPECT_EQ(Value(-3e38f).toInt(), INT_MIN);
    EXPECT_THROW(Value(std::nanf("")).toInt(), std::invalid_argument);
}

class AbsurdNumbersTest : public RuntimeTest {};

// From scene data and from the console, each field lands on the nearer end of what it means.
TEST_F(AbsurdNumbersTest, RangedFieldsAreHeldToTheirRangeFromDataAndTheConsole) {
    TempDir dir;
    Assets::setRoot(dir.path());
    dir.write("scenes/Absurd.json", R"({"objects": [
        {"name": "Walker", "components": [{"type": "Animator", "speed": 3e38}]},
        {"name": "Smoke", "components": [{"type": "ParticleSystem", "emissionRate": 1000000, "maxParticles": 50000}]},
        {"name": "Drain", "components": [{"type": "ParticleSystem", "emissionRate": -5, "maxParticles": -1}]}]})");
    ASSERT_TRUE(Runtime::get().loadScene("Absurd"));
    Scene& scene = Runtime::get().scene();
    Animator& animator = *scene.findByPath("Walker")->getComponent<Animator>();
    ParticleSystem& smoke = *scene.findByPath("Smoke")->getComponent<ParticleSystem>();
    ParticleSystem& drain = *scene.findByPath("Drain")->getComponent<ParticleSystem>();
    struct Loaded {
        float value, expected;
        const char* said;
    };
    const Loaded loaded[] = {
        {animator.speed, AnimatorState::kMaxSpeed,
         "object 'Walker', component 'Animator', field 'speed': 3e+38 is outside"},
        {smoke.emissionRate, ParticleSystem::kMaxEmissionRate,
         "object 'Smoke', component 'ParticleSystem', field 'emissionRate': 1e+06 is outside 0 to 2000; 2000 "
         "is used"},
        {static_cast<float>(smoke.maxParticles), static_cast<float>(ParticleSystem::kMaxParticles),
         "field 'maxParticles': 50000 is outside 0 to 5000"},
        {drain.emissionRate, 0.0f,
         "object 'Drain', component 'ParticleSystem', field 'emissionRate': -5 is outside"},
        {static_cast<float>(drain.maxParticles), 0.0f,
         "object 'Drain', component 'ParticleSystem', field 'maxParticles': -1"},
    };
    for (const Loaded& l : loaded) {
        EXPECT_EQ(l.value, l.expected) << l.said;
        EXPECT_TRUE(Log::contains(l.said)) << l.said;
    }

    Console console;
    struct Set {
        const char* line;
        const char* read;
        const char* value;
    };
    const Set sets[] = {
        {"set Walker.Animator.speed 3e38", "get Walker.Animator.speed", "100"},
        {"set Walker.Animator.speed -3e38", "get Walker.Animator.speed", "-100"},
        {"set Smoke.ParticleSystem.emissionRate 1000000", "get Smoke.ParticleSystem.emissionRate", "2000"},
        {"set Smoke.ParticleSystem.maxParticles 2147483647", "get Smoke.ParticleSystem.maxParticles", "5000"},
        {"set Smoke.ParticleSystem.maxParticles 40", "get Smoke.ParticleSystem.maxParticles", "40"},
    };
    for (const Set& s : sets) {
        SCOPED_TRACE(s.line);
        Log::clear();
        EXPECT_EQ(console.execute(s.line), "ok");
        EXPECT_EQ(console.execute(s.read), s.value);
    }
    EXPECT_TRUE(Log::lines().empty()) << "a value within range says nothing";
    Log::clear();
    console.execute("set Smoke.ParticleSystem.emissionRate 5000");
    EXPECT_TRUE(Log::contains("ParticleSystem on 'Smoke', field 'emissionRate': 5000 is outside 0 to 2000"));
    Assets::setRoot(std::nullopt);
}

// Code is not held by the field ranges; what reads the numbers still never overflows or stalls.
TEST_F(AbsurdNumbersTest, AbsurdRatesSetInCodeNeitherOverflowNorStall) {
    GameObject& o = Runtime::get().createObject("Smoke");
    auto& p = o.addComponent<ParticleSystem>();
    p.startLifetime = 100.0f;
    p.emissionRate = 3e38f;
    p.maxParticles = INT_MAX;
    frames(3);
    EXPECT_LE(p.particleCount(), ParticleSystem::kMaxParticles);
    EXPECT_GT(p.particleCount(), 0);
    p.clear();
    p.maxParticles = 50;
    p.emit(INT_MAX);
    EXPECT_EQ(p.particleCount(), 50) << "filled, and no more";
    p.emit(-5);
    EXPECT_EQ(p.particleCount(), 50);

    // A camera rect of absurd size still lands on the screen.
    for (vec4 rect : {vec4(3e38f, 3e38f, 3e38f, 3e38f), vec4(-3e38f, -3e38f, 3e38f, 3e38f),
                      vec4(0, 0, HUGE_VALF, HUGE_VALF)}) {
        glm::ivec4 px = detail::pixelViewport(rect, 640, 480);
        EXPECT_TRUE(px.x >= 0 && px.x < 640 && px.y >= 0 && px.y < 480 && px.z >= 1 && px.w >= 1 &&
                    px.x + px.z <= 640 && px.y + px.w <= 480);
    }
}

// Counters the console can set to the largest int stay there on their next count.
TEST_F(AbsurdNumbersTest, CountersTheConsoleSetsToTheLargestIntSaturate) {
    Runtime::get().createObject("Manager").addComponent<GameManager>();
    Runtime::get().createObject("Target").addComponent<Health>();
    Console console;
    struct Counter {
        const char* field;
        const char* count;
    };
    const Counter counters[] = {
        {"GameManager.enemyCount", "call GameManager.killingGangstarCount"},
        {"Health.deathCount", "call Health.die"},
    };
    for (const Counter& c : counters) {
        SCOPED_TRACE(c.field);
        ASSERT_EQ(console.execute(str("set ", c.field, " 2147483647")), "ok");
        EXPECT_EQ(console.execute(c.count), "ok");
        EXPECT_EQ(console.execute(str("get ", c.field)), "2147483647");
    }
}

}  // namespace
}  // namespace tobbin::testing
