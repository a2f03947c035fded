// The level's items, the hero's pedestrian detector, the civilians' reactions and speech, and the
// removal of dead gangsters, in the game scene itself: the hero is moved where the player would
// walk him, and the physics reports what he touched.

#include <cmath>

#include "game/flow/GameManager.h"
#include "game/flow/LevelSelectionManager.h"
#include "game/hero/EnemyWrapper.h"
#include "game/hero/PickUpItems.h"
#include "game/hero/TagDetector.h"
#include "game/population/pedestrians/AICharacterControl.h"
#include "game/population/pedestrians/CivillianAI.h"
#include "game/population/pedestrians/ExternalSoundManager.h"
#include "game/population/pedestrians/PedestrianRandom.h"
#include "game/population/pedestrians/npcIndividual.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/shooter/Health.h"
#include "support/GameFixture.h"

namespace tobbin::testing {
namespace {

// Drives the level scene with scripted moves and checks what follows from each touch. A test calls
// enter() first, since the lookups of hero, managers and level objects read the loaded scene. It
// then places bodies with put(), ball() or item() and runs frames, because contacts are reported
// by the physics inside those frames and not by the move itself. Results are read back from shared
// state: the progress count and banners of GameManager, the speech source, the scheduler's pending
// calls, and life tokens for objects expected to disappear.
class PickupsAndCiviliansTest : public GameTest {
protected:
    // The level number is stored on the manager that the LevelSelection scene brings, so that
    // scene has to be loaded first and the number set before GamePlay loads. Seeding comes last,
    // so the pedestrians' random draws made after enter() start from the same point in each run.
    void enter(int level) {
        ASSERT_TRUE(Runtime::get().loadScene("LevelSelection"));
        frames(1);
        LevelSelectionManager::instance->selectedLevelNumber = level;
        ASSERT_TRUE(Runtime::get().loadScene("GamePlay"));
        frames(3);
        pedestrians::seedRandom(3);
    }
    // Throws instead of returning null, so a path that no longer exists in the level ends the test
    // with its name in the message.
    static GameObject& at(const std::string& path) {
        GameObject* o = Runtime::get().scene().findByPath(path);
        if (!o) throw std::runtime_error("no object at " + path);
        return *o;
    }
    // Looks the hero up on each call, so a test that enters a level more than once gets the hero
    // of the scene now loaded. Don't keep the reference across enter().
    static GameObject& hero() { return *Runtime::get().scene().find("Tobbin"); }
    // The velocity is cleared before the move, or the body would carry its old speed on from the
    // new place. Run at least one frame afterwards before checking contacts.
    static void put(GameObject& o, const vec3& p) {
        if (auto* rb = o.getComponent<Rigidbody>()) rb->setVelocity(vec3(0.0f));
        o.transform().setPosition(p);
    }
    static int progress() { return GameManager::instance->enemyCount; }
    // Reads the animator's flag, not whether the banner object is active. A banner object that is
    // gone counts as not up.
    static bool bannerUp(int i) {
        GameObject* b = GameManager::instance->uiManRef->pickUpText[static_cast<size_t>(i)].tryGet();
        return b && b->getComponent<Animator>()->getBool("pickup");
    }
    // A plain body on another layer than the characters'.
    static GameObject& ball(const vec3& p, const std::string& tag = "Untagged") {
        GameObject& o = Runtime::get().createObject("Ball");
        o.setTag(tag);
        o.transform().setPosition(p);
        // Without gravity the ball stays where it was put for as long as the test waits.
        o.addComponent<Rigidbody>().setUseGravity(false);
        o.addComponent<SphereCollider>().setRadius(0.4f);
        return o;
    }
    // Builds an item by hand so that a test can choose flag combinations freely. The model has to
    // be the first child, because the tests look at child(0) to see whether it was hidden, and the
    // sound starts disabled so that its being enabled can be seen.
    static GameObject& item(const vec3& p, const std::vector<std::string>& flags) {
        GameObject& o = Runtime::get().createObject("Item");
        o.setLayer(TagDetector::kItemLayer);
        o.transform().setPosition(p);
        Runtime::get().createObject("Model", &o);
        auto& sphere = o.addComponent<SphereCollider>();
        sphere.setRadius(1.0f);
        sphere.setIsTrigger(true);
        auto& sound = o.addComponent<AudioSource>();
        sound.setEnabled(false);
        PickUpItems& pick = o.addComponent<PickUpItems>();
        // Each flag is or-ed with its old value, so a later name does not clear an earlier one:
        // with isGrenade and isBat, the second pass leaves isGrenade set. A name not listed here
        // sets nothing.
        for (const std::string& f : flags) {
            pick.isGrenade = pick.isGrenade || f == "isGrenade";
            pick.isPistol = pick.isPistol || f == "isPistol";
            pick.isPullPower = pick.isPullPower || f == "isPullPower";
            pick.isBat = pick.isBat || f == "isBat";
            pick.isPower = pick.isPower || f == "isPower";
        }
        return o;
    }
    static vec3 away() { return hero().transform().position() + vec3(0, 0, -60); }
};

TEST_F(PickupsAndCiviliansTest, AnItemCountsOnceForTheBodyThatTouchesItAndGoesASecondLater) {
    enter(2);
    GameObject& pick = at("Levels/lv2/PickUp1");
    const vec3 spot = pick.transform().position();
    ASSERT_TRUE(pick.getComponent<PickUpItems>()->isPower);
    const int before = progress();

    GameObject& stranger = ball(spot + vec3(0, 1, 0));
    frames(5);
    EXPECT_EQ(progress(), before) << "a body off the characters' layer collects nothing";
    EXPECT_TRUE(pick.child(0)->activeSelf());
    // The ball has to go before the hero arrives, so that the count that follows can come from him
    // alone.
    destroy(stranger);

    put(hero(), spot);
    frames(3);
    EXPECT_EQ(progress(), before + 1);
    EXPECT_TRUE(bannerUp(4));
    EXPECT_FALSE(bannerUp(0));
    EXPECT_FALSE(pick.child(0)->activeSelf()) << "the model is hidden";
    EXPECT_TRUE(pick.getComponent<AudioSource>()->enabled()) << "its sound plays";

    // Out and back takes 10 frames after the first 3, so the second entry comes about 13 frames
    // after the first, well inside the 60 of the item's last second.
    put(hero(), spot + vec3(8, 0, 0));
    frames(5);
    put(hero(), spot);
    frames(5);
    EXPECT_EQ(progress(), before + 1) << "a second entry within the second counts nothing";
    EXPECT_TRUE(pick.getComponent<SphereCollider>()->isInWorld()) << "the volume stays until the item goes";
    // The token is taken while the item still exists and can be read after it is gone, when the
    // item itself must not be touched. The 60 frames that follow bring the total since the first
    // touch to about 73, past the one second.
    const auto token = pick.lifeToken();
    frames(60);
    EXPECT_FALSE(token->alive);
}

TEST_F(PickupsAndCiviliansTest, EachFlagShowsItsBannerAndAnItemWithNoneStillCounts) {
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        std::vector<int> banners;
    };
    const std::vector<Case> cases = {
        {"no flag", {}, {}},
        {"two flags", {"isGrenade", "isBat"}, {0, 3}},
        {"pull power", {"isPullPower"}, {2}},
    };
    enter(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level is entered once for all cases, so banners left by one would show in the next:
        // the third case expects banners 0 and 3 down although the second raised them.
        GameManager::instance->uiManRef->pickItemDisable();
        frames(1);
        // Forty units ahead keeps the new item clear of the hero until put() takes him there, so
        // the counts below can be read before the touch.
        const vec3 spot = hero().transform().position() + vec3(0, 0, 40);
        GameObject& o = item(spot, c.flags);
        frames(2);
        const int before = progress();
        // Read after the item is made and just before the touch, so the difference is what the
        // touch itself scheduled: 0 with no flag, 2 with two flags. The subtraction is unsigned,
        // so no other call may fall due in the two frames between.
        const size_t calls = Runtime::get().scheduler().pendingCalls();
        put(hero(), spot);
        frames(2);
        EXPECT_EQ(progress(), before + 1);
        EXPECT_EQ(Runtime::get().scheduler().pendingCalls() - calls, c.banners.size())
            << "one banner hiding asked for per banner shown";
        // All five banners are checked, so a wrong extra one fails as well as a missing one. For
        // {0, 3} the expected row is up, down, down, up, down.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(bannerUp(i), std::count(c.banners.begin(), c.banners.end(), i) == 1) << "banner " << i;
        EXPECT_FALSE(o.child(0)->activeSelf());
        // Seventy frames outlast the item's second. The hero then moves on 30 units, and the next
        // item is placed 40 beyond that, far from this one.
        frames(70);
        put(hero(), spot + vec3(0, 0, 30));
        frames(2);
    }
}

TEST_F(PickupsAndCiviliansTest, TheBriefcaseGoesAtOnceWhenTheHeroOrHisCarReachesIt) {
    // The level is entered afresh for each way, because the first round leaves the briefcase
    // switched off and the next marker on.
    for (bool byCar : {false, true}) {
        SCOPED_TRACE(byCar ? "driven into" : "walked into");
        enter(8);
        GameObject& briefcase = at("Levels/lv8/Briefcase");
        GameObject& next = at("Levels/lv8/Marker1");
        ASSERT_TRUE(briefcase.activeInHierarchy());
        ASSERT_FALSE(next.activeSelf());
        const vec3 spot = briefcase.transform().position();
        GameObject* mover = &hero();
        if (byCar) {
            mover = Runtime::get().instantiate("CarHatchback", spot + vec3(0, 0.6f, 25), quat(1, 0, 0, 0));
            ASSERT_NE(mover, nullptr);
            // The car is given a detector of its own, as when the hero drives, and two frames to
            // set it up while still 25 units away.
            mover->addComponent<TagDetector>();
            frames(2);
        } else {
            // Six units is within the reach at which the hero's detector wakes pedestrians but too
            // far for his body to touch the briefcase, so this separates the two volumes.
            put(hero(), spot + vec3(0, 0, 6));
            frames(3);
            ASSERT_TRUE(briefcase.activeSelf()) << "the hero's wide detector does not take it from afar";
        }
        put(*mover, spot + vec3(0, byCar ? 0.6f : 0.0f, 0));
        frames(2);
        EXPECT_FALSE(briefcase.activeSelf()) << "gone at once";
        EXPECT_TRUE(bannerUp(TagDetector::kBriefcaseBanner)) << "and says so";
        EXPECT_TRUE(next.activeSelf()) << "the next objective shows";
    }
}

TEST_F(PickupsAndCiviliansTest, EveryEnterWakesAPedestrianAndEveryLeavePutsItToSleep) {
    enter(1);
    const vec3 home = hero().transform().position();
    // Two pavement places: one well inside the hero's detector, one well outside it.
    vec3 inside(0.0f), outside(0.0f);
    // The loop does not stop at a match, so the last waypoint in each band is used. The gap from
    // 25 to 90 units keeps both places away from the detector's edge. A zero vector stands for
    // nothing found, which the two assertions below rely on.
    for (const auto& w : at("City/Waypoints").children()) {
        vec3 p = w->transform().position();
        float d = glm::distance(p, home);
        if (d > 10 && d < 25) inside = p;
        if (d > 90 && d < 140) outside = p;
    }
    ASSERT_NE(inside, vec3(0.0f));
    ASSERT_NE(outside, vec3(0.0f));
    GameObject* walker = Runtime::get().instantiate("Walker0", outside, quat(1, 0, 0, 0));
    GameObject* wanderer = Runtime::get().instantiate("Wanderer1", outside + vec3(1, 0, 0), quat(1, 0, 0, 0));
    GameObject* killed = Runtime::get().instantiate("Wanderer2", outside + vec3(-1, 0, 0), quat(1, 0, 0, 0));
    ASSERT_TRUE(walker && wanderer && killed);
    frames(3);
    // One of the three is killed beforehand, so the detector also meets a pedestrian whose
    // reaction component has been removed.
    killed->getComponent<AICharacterControl>()->killByVehicle();
    frames(2);
    ASSERT_EQ(killed->getComponent<CivillianAI>(), nullptr) << "the dead do not react";
    // A component the pedestrian lacks does not count against it, so the same check serves walker,
    // wanderer and the dead one. Each one that is present has to be enabled.
    auto awake = [](GameObject& p) {
        auto* agent = p.getComponent<NavMeshAgent>();
        auto* walking = p.getComponent<npcIndividual>();
        auto* wandering = p.getComponent<AICharacterControl>();
        auto* civilian = p.getComponent<CivillianAI>();
        bool on = !civilian || civilian->enabled();
        if (agent) on = on && agent->enabled();
        if (walking) on = on && walking->enabled();
        if (wandering) on = on && wandering->enabled();
        return on;
    };
    // Not the exact opposite of awake: the wanderer's AICharacterControl is not asked about here,
    // and the animator's move flag is looked at just for pedestrians with npcIndividual.
    auto asleep = [](GameObject& p) {
        auto* agent = p.getComponent<NavMeshAgent>();
        auto* walking = p.getComponent<npcIndividual>();
        auto* civilian = p.getComponent<CivillianAI>();
        bool off = !civilian || !civilian->enabled();
        if (walking) off = off && !p.getComponent<Animator>()->getBool("move");
        if (agent) off = off && !agent->enabled();
        if (walking) off = off && !walking->enabled();
        return off;
    };
    // Remembers where the log stood, so the loop at the end judges just the lines written during
    // the two rounds.
    const size_t errors = Log::lines().size();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(str("round ", round));
        int k = 0;
        for (GameObject* p : {walker, wanderer, killed}) {
            // Round 0 forces the three to sleep before they enter and round 1 forces them awake,
            // so entering has to give the same result from either state.
            setPedestrianWalking(*p, round == 1);  // whatever it was before
            put(*p, inside + vec3(static_cast<float>(k++), 0.05f, 0));
        }
        frames(2);
        for (GameObject* p : {walker, wanderer, killed})
            EXPECT_TRUE(awake(*p)) << p->name();
        k = 0;
        for (GameObject* p : {walker, wanderer, killed})
            put(*p, outside + vec3(static_cast<float>(k++), 0.05f, 0));
        frames(2);
        for (GameObject* p : {walker, wanderer, killed})
            EXPECT_TRUE(asleep(*p)) << p->name();
    }
    for (size_t i = errors; i < Log::lines().size(); ++i)
        EXPECT_NE(Log::lines()[i].level, LogLevel::Error) << Log::lines()[i].text;
}

TEST_F(PickupsAndCiviliansTest, AWandererStruckByACarFallsLimpAndGoesTenSecondsLater) {
    enter(1);
    const vec3 home = hero().transform().position();
    GameObject* w = Runtime::get().instantiate("Wanderer0", home + vec3(0, 0.05f, 12), quat(1, 0, 0, 0));
    ASSERT_NE(w, nullptr);
    frames(10);
    Ragdoll* limp = w->getComponentInChildren<Ragdoll>(true);
    ASSERT_NE(limp, nullptr) << "the look carries the rig's limp body";
    EXPECT_FALSE(limp->isLimp());
    w->getComponent<AICharacterControl>()->killByVehicle();
    frames(2);
    EXPECT_TRUE(limp->isLimp());
    EXPECT_FALSE(w->getComponent<Animator>()->enabled()) << "the bodies pose the bones now";
    const auto token = w->lifeToken();
    // With the 2 frames already run this makes about 9.03 s since the strike, and the next 120
    // frames about 11.03 s, so the ten-second removal has to fall between the two checks.
    frames(60 * 9);
    EXPECT_TRUE(token->alive);
    frames(60 * 2);
    EXPECT_FALSE(token->alive);
}

TEST_F(PickupsAndCiviliansTest, APedestrianOfEitherKindStruckByAFastCarFallsLimp) {
    struct Case {
        const char* kind;
        float speed;
        bool falls;
    };
    // A walker's body is kinematic: a car met it as a post, stopped dead, and it stood.
    for (Case c : {Case{"Wanderer0", 16.0f, true}, Case{"Walker0", 16.0f, true}, Case{"Walker0", 5.0f, false}}) {
        SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.speed));
        enter(1);
        const vec3 spot = hero().transform().position() + vec3(0, 0.05f, 12);
        GameObject* p = Runtime::get().instantiate(c.kind, spot, quat(1, 0, 0, 0));
        ASSERT_NE(p, nullptr);
        frames(10);
        Ragdoll* limp = p->getComponentInChildren<Ragdoll>(true);
        ASSERT_NE(limp, nullptr);
        // Read after the ten frames, since the pedestrian may have walked. The car starts 9 units
        // back along x and is turned a quarter about the up axis to face its way of travel.
        const vec3 at = p->transform().position();
        GameObject* car = Runtime::get().instantiate("CarHatchback", at + vec3(-9, 0.6f, 0), angleAxis(90.0f, kUp));
        ASSERT_NE(car, nullptr);
        auto* body = car->getComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        // Held at its speed as a driver would hold it, through the pedestrian and beyond.
        for (int f = 0; f < 90; ++f) {
            // Setting x each frame undoes whatever speed the contact took away, while y is kept so
            // that gravity still acts. At 16 for 90 frames the car can cover 24 units, enough to
            // pass the pedestrian 9 units ahead.
            body->setVelocity(vec3(c.speed, body->velocity().y, 0));
            frames(1);
        }
        EXPECT_EQ(limp->isLimp(), c.falls);
        if (c.falls) {
            EXPECT_GT(car->transform().position().x, at.x + 3.0f) << "the car went on through";
        }
    }
}

TEST_F(PickupsAndCiviliansTest, ADetectorGivenToACarBringsItsVolumeAndTakesItAway) {
    enter(1);
    ASSERT_NE(hero().getComponent<TagDetector>(), nullptr);
    TagDetector& onFoot = *hero().getComponent<TagDetector>();
    ASSERT_TRUE(onFoot.volume);
    onFoot.setEnabled(false);  // the hero drives: his own detector is off
    EXPECT_FALSE(onFoot.volume->activeSelf());
    const vec3 home = hero().transform().position();
    GameObject* walker = Runtime::get().instantiate("Walker0", home + vec3(0, 0.05f, 12), quat(1, 0, 0, 0));
    GameObject* car = Runtime::get().instantiate("CarHatchback", home + vec3(0, 0.6f, -150), quat(1, 0, 0, 0));
    ASSERT_TRUE(walker && car);
    // Switched off before its first frame: its controller was taken when it was made.
    walker->getComponent<CivillianAI>()->setEnabled(false);
    EXPECT_TRUE(walker->getComponent<CivillianAI>()->AnimationController);
    frames(3);
    // Put to sleep by hand while the hero's detector is off and the car is 150 units away, so the
    // waking further down can be credited to the car's detector.
    setPedestrianWalking(*walker, false);
    TagDetector& driven = car->addComponent<TagDetector>();
    frames(2);
    GameObject* volume = driven.volume.tryGet();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->parent(), car);
    EXPECT_EQ(volume->layer(), TagDetector::kVolumeLayer);
    // Taken now because destroying the detector is expected to end the volume too. The car itself
    // stays, so the volume, though its child, would otherwise remain.
    const auto volumeLife = volume->lifeToken();
    EXPECT_FALSE(walker->getComponent<npcIndividual>()->enabled()) << "asleep while the car is far";

    put(*car, home + vec3(4, 0.6f, 0));
    frames(2);
    EXPECT_TRUE(walker->getComponent<npcIndividual>()->enabled()) << "the car's detector woke it";
    destroy(driven);
    frames(2);
    EXPECT_FALSE(volumeLife->alive) << "the volume goes with the detector";
    onFoot.setEnabled(true);
    EXPECT_TRUE(onFoot.volume->activeSelf());
}

TEST_F(PickupsAndCiviliansTest, APedestrianReactsToTheHeroAloneAndSaysSomethingEachTime) {
    enter(1);
    const vec3 home = hero().transform().position();
    GameObject* p = Runtime::get().instantiate("Walker2", home + vec3(0, 0.05f, 12), quat(1, 0, 0, 0));
    ASSERT_NE(p, nullptr);
    frames(40);
    CivillianAI& civilian = *p->getComponent<CivillianAI>();
    AudioSource& speech = *ExternalSoundManager::instance->SFXPlayer;
    const vec3 near = p->transform().position() + vec3(0, 0, 1.2f);

    GameObject& car = ball(near, "Vehicle");
    frames(3);
    EXPECT_EQ(civilian.lastReaction, 0) << "a body not tagged Player gets no reaction";
    EXPECT_EQ(speech.voiceCount(), 0);
    destroy(car);

    put(hero(), near);
    frames(3);
    // Zero means no reaction yet and the reactions count from 1, so reaction 1 is kReactions[0]
    // below. These two assertions also keep that index inside the array.
    ASSERT_GE(civilian.lastReaction, 1);
    ASSERT_LE(civilian.lastReaction, 3);
    frames(20);
    EXPECT_EQ(p->getComponent<Animator>()->currentStateName(), CivillianAI::kReactions[civilian.lastReaction - 1]);
    EXPECT_FALSE(p->getComponent<npcIndividual>()->enabled()) << "it stops";
    EXPECT_FALSE(p->getComponent<NavMeshAgent>()->enabled());
    EXPECT_EQ(speech.voiceCount(), 1);

    // This puts him about 9 units off: out of the pedestrian's reaction range but still inside his
    // own wide detector, so the pedestrian walks on because he left and is not put to sleep.
    put(hero(), near + vec3(0, 0, 8));
    frames(3);
    EXPECT_TRUE(p->getComponent<npcIndividual>()->enabled()) << "and walks on when he goes";
    EXPECT_TRUE(p->getComponent<NavMeshAgent>()->enabled());
    // Uses the pedestrian's present place and not the earlier one, since it has been walking
    // again.
    put(hero(), p->transform().position() + vec3(0, 0, 1.2f));
    frames(3);
    EXPECT_EQ(speech.voiceCount(), 2) << "a second remark over the first";
}

TEST_F(PickupsAndCiviliansTest, SpeechDrawsFromTheFirstFiveClipsThereAreAndAnEmptyListIsSilent) {
    enter(1);
    ExternalSoundManager& speech = *ExternalSoundManager::instance.get();
    AudioSource& player = *speech.SFXPlayer;
    struct Case {
        int clips;
        int sounding;  // entries that hold a clip; later ones are empty and must never be drawn
        int voices;
    };
    // No clips gives no voice. Two clips must not be indexed past their end. With seven, the last
    // two are empty and would sound nothing, so all 12 calls giving a voice speaks for a draw from
    // the first five; an even draw from all seven would pass by luck about 1.8 % of the time.
    for (const Case& c : {Case{0, 0, 0}, Case{2, 2, 12}, Case{7, 5, 12}}) {
        SCOPED_TRACE(str(c.clips, " clips"));
        // Voices of the previous case would add to the count. No frame runs during the 12 calls
        // either, so no voice has time to end.
        player.stop();
        speech.CivillianMaleClips.clear();
        for (int k = 0; k < c.clips; ++k)
            speech.CivillianMaleClips.push_back(k < c.sounding ? AudioClipRef::named(str("murmur_", k + 1))
                                                               : AudioClipRef());
        for (int i = 0; i < 12; ++i)
            speech.PlayMaleCivillianSpeech();
        EXPECT_EQ(player.voiceCount(), c.voices);
    }
}

TEST_F(PickupsAndCiviliansTest, ADeadGangsterGoesFiveSecondsAfterHisDeathAndTheHeroNever) {
    enter(1);
    GameObject& gangster = at("Levels/lv1/Gangster1");
    Health& health = *Health::of(gangster);
    ASSERT_NE(gangster.getComponent<EnemyWrapper>(), nullptr);
    // The hero gets the same wrapper as a gangster and zero health, so that his staying can be
    // checked at the end, about seven seconds on.
    EnemyWrapper& heroWrapper = hero().addComponent<EnemyWrapper>();
    Health::of(hero())->health = 0.0f;

    health.die();
    const double died = Time::time();
    frames(1);
    EXPECT_TRUE(gangster.getComponent<EnemyWrapper>()->isInvoking("DestoryEnemy"));
    const size_t pending = Runtime::get().scheduler().pendingCalls();
    frames(30);
    // At most, not equal: other calls may fall due during the 30 frames, but a removal asked for
    // in every frame would add to the number.
    EXPECT_LE(Runtime::get().scheduler().pendingCalls(), pending) << "asked for once, not every frame";
    health.revive();  // whatever happens to his health meanwhile
    const auto token = gangster.lifeToken();
    // Waits by the game clock measured from the death, not by a count of frames. The later wait
    // allows two frames beyond 5 s, since the removal is asked for in a frame after the death and
    // runs in the first frame at or past its due time.
    while (Time::time() < died + 4.9)
        frames(1);
    EXPECT_TRUE(token->alive) << "still there at 4.9 s";
    while (Time::time() < died + 5.0 + 2.0 / 60.0)
        frames(1);
    EXPECT_FALSE(token->alive) << "gone at 5 s";
    frames(120);
    EXPECT_TRUE(heroWrapper.isAttached() && hero().alive()) << "the hero's own health removes nothing";
}

}  // namespace
}  // namespace tobbin::testing
