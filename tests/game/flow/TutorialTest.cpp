// The first-level tutorial on a small interface built here (panels, highlights, controls), and
// the typewriter text used for its instructions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/AutoTyper.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelOneTutorialHandlerScript.h"
#include "game/flow/SavedProgress.h"
#include "game/hero/GameHealth.h"
#include "game/hero/HeroControls.h"
#include "game/hero/HeroMotor.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Loadout.h"
#include "platform/store/Store.h"
#include "platform/ui/Text.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

constexpr int kPanels = 7;
constexpr int kControls = 8;
constexpr int kFramesPerSecond = 60;

class TutorialTest : public testing::GameTest {
protected:
    static std::vector<Ref<GameObject>> row(const std::string& name, int n, bool active) {
        std::vector<Ref<GameObject>> out;
        for (int i = 0; i < n; ++i) {
            auto& o = Runtime::get().createObject(name + std::to_string(i));
            o.setActive(active);
            out.emplace_back(&o);
        }
        return out;
    }

    // The game scene's interface as the tutorial finds it: the level's interface and the controls
    // on, the panels and highlights off, the tutorial's own interface on. `highlights` lets a test
    // hand over a shorter list than the tutorial uses.
    void buildScene(int highlights = kPanels) {
        hud = row("Hud", 2, true);
        panels = row("Panel", kPanels, false);
        events = row("Highlight", highlights, false);
        controls = row("Control", kControls, true);
        tutOff = &Runtime::get().createObject("TutorialUi");
        tutorialObject = &Runtime::get().createObject("Tutorial");
        tutorialObject->setActive(false);
        audio = &tutorialObject->addComponent<AudioSource>();
        tut = &tutorialObject->addComponent<LevelOneTutorialHandlerScript>();
        tut->objToDisableAtStart = hud;
        tut->infoPanels = panels;
        tut->tutEvents = events;
        tut->controlButtons = controls;
        tut->tutOff = tutOff;
    }
    void enter() {
        tutorialObject->setActive(true);
        frames(1);
    }
    void op(const char* name) { ASSERT_TRUE(tut->callOperation(name)) << name; }
    static bool on(const std::vector<Ref<GameObject>>& list, int i) { return list[i]->activeSelf(); }
    static bool allOn(const std::vector<Ref<GameObject>>& list) {
        for (auto& o : list)
            if (!o->activeSelf()) return false;
        return true;
    }
    static bool stepShown(const std::vector<Ref<GameObject>>& panels,
                          const std::vector<Ref<GameObject>>& events, int step) {
        return on(panels, step) && on(events, step);
    }

    std::vector<Ref<GameObject>> hud, panels, events, controls;
    GameObject* tutOff = nullptr;
    GameObject* tutorialObject = nullptr;
    AudioSource* audio = nullptr;
    LevelOneTutorialHandlerScript* tut = nullptr;
};

TEST_F(TutorialTest, TheFirstVisitStripsTheInterfaceAndLaterVisitsSkipTheTutorial) {
    struct Case {
        int stored;
        bool tutorial;
    };
    // Any value but 0 means the tutorial was started before.
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{0, true}}) {
        SCOPED_TRACE("TutFirst = " + std::to_string(c.stored));
        Runtime::get().reset();
        Store::shared().setInt(progress::kTutFirst, c.stored);
        buildScene();
        enter();
        EXPECT_EQ(LevelOneTutorialHandlerScript::Instance.get(), tut);
        EXPECT_EQ(allOn(hud), !c.tutorial);
        EXPECT_EQ(audio->enabled(), !c.tutorial);
        EXPECT_EQ(stepShown(panels, events, 0) && on(events, 6), c.tutorial);
        EXPECT_EQ(allOn(controls), true) << "the tutorial only hides controls as the steps go";
        EXPECT_NE(Store::shared().getInt(progress::kTutFirst), 0);
    }
    // Leaving the level halfway and coming back: the tutorial does not start again.
    Runtime::get().reset();
    buildScene();
    enter();
    EXPECT_TRUE(allOn(hud));
    EXPECT_TRUE(audio->enabled());
    EXPECT_FALSE(on(panels, 0));
}

TEST_F(TutorialTest, EachControlHidesItsStepAndBringsUpTheNextAfterItsPause) {
    struct Case {
        const char* op;
        int step;
        int hiddenControl;  // -1: none
        int next;
        float delay;
    };
    const Case cases[] = {{"joyStickTocuh", 0, -1, 1, 5.0f},
                          {"weapongSwitcher", 1, 0, 2, 1.0f},
                          {"gunSelection", 2, -1, 3, 1.0f},
                          {"pull", 3, 4, 4, 2.0f},
                          {"swing", 4, 7, 6, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        Runtime::get().reset();
        Store::shared().setInt(progress::kTutFirst, 0);
        buildScene();
        enter();
        // Every step is shown by hand first, so each control here is used out of order.
        if (c.step != 0) tut->TriggerTutorial(c.step);
        ASSERT_TRUE(stepShown(panels, events, c.step));
        op(c.op);
        EXPECT_FALSE(on(panels, c.step));
        EXPECT_FALSE(on(events, c.step));
        if (c.step == 0) {
            EXPECT_FALSE(on(events, 6)) << "the joystick's second highlight goes with it";
        } else {
            EXPECT_TRUE(stepShown(panels, events, 0)) << "steps overlap";
        }
        if (c.hiddenControl >= 0) {
            EXPECT_FALSE(on(controls, c.hiddenControl));
        }

        // A paused game holds the pause before the next step.
        Time::setTimeScale(0.0f);
        frames(10 * kFramesPerSecond);
        Time::setTimeScale(1.0f);
        int wait = static_cast<int>(c.delay * kFramesPerSecond);
        frames(wait - 1);
        EXPECT_FALSE(on(panels, c.next)) << "one frame early";
        frames(1);
        EXPECT_TRUE(stepShown(panels, events, c.next));
    }
}

TEST_F(TutorialTest, AStepAlreadyDoneNeverComesBackOverTheLaterSteps) {
    // A new player taps WEAPON, the weapon panel closes on its own, he taps WEAPON again and then
    // picks a gun: the weapon step is behind him and must not come back over the next one.
    buildScene();
    enter();
    op("joyStickTocuh");
    frames(5 * kFramesPerSecond);
    ASSERT_TRUE(stepShown(panels, events, 1));
    op("weapongSwitcher");
    frames(kFramesPerSecond / 2);
    op("weapongSwitcher");  // the second tap
    frames(kFramesPerSecond * 6 / 10);
    ASSERT_TRUE(stepShown(panels, events, 2));
    op("gunSelection");
    frames(kFramesPerSecond / 2);  // past the moment the second tap would have brought step 2
    EXPECT_FALSE(on(panels, 2)) << "the weapon step's panel stays away";
    EXPECT_FALSE(on(events, 2)) << "and so does its highlight";
    frames(kFramesPerSecond);
    EXPECT_TRUE(stepShown(panels, events, 3));
    // Brought up by name, a step already done stays away too; one not yet done still shows.
    tut->TriggerTutorial(1);
    tut->TriggerTutorial(2);
    EXPECT_FALSE(on(panels, 1) || on(events, 1) || on(panels, 2) || on(events, 2));
    tut->TriggerTutorial(5);
    EXPECT_TRUE(stepShown(panels, events, 5));
    EXPECT_FALSE(on(controls, 0)) << "the weapon step hid its control as before";
}

TEST_F(TutorialTest, AStepDueWhileTheTutorialIsOffNeverShows) {
    buildScene();
    enter();
    op("joyStickTocuh");
    frames(kFramesPerSecond);
    tutorialObject->setActive(false);
    // Asked for while off: ends at once instead of waiting for the object to come back.
    tut->TriggerTutorialWithDelay(2, 2.0f);
    frames(kFramesPerSecond);
    tutorialObject->setActive(true);
    frames(6 * kFramesPerSecond);
    EXPECT_FALSE(on(panels, 1));
    EXPECT_FALSE(on(panels, 2));
    tut->TriggerTutorial(5);
    EXPECT_TRUE(stepShown(panels, events, 5)) << "the tutorial itself still works";
}

TEST_F(TutorialTest, TheDelayedStepTakesItsStepAndDelayAsTypedArguments) {
    buildScene();
    enter();
    const OpInfo* op = tut->typeInfo().op("TriggerTutorialWithDelay");
    ASSERT_NE(op, nullptr);
    ValueList good{Value(5), Value(0.5f)};
    op->call(tut, std::span<const Value>(good));
    frames(kFramesPerSecond / 2);
    EXPECT_TRUE(stepShown(panels, events, 5));
    // The old one-text form and arguments of the wrong number or kind are refused before the call.
    for (const ValueList& bad : {ValueList{Value("5 0.5")}, ValueList{Value(5)}, ValueList{Value("five"), Value(1)},
                                 ValueList{Value(5), Value(1), Value(2)}}) {
        EXPECT_THROW(op->call(tut, std::span<const Value>(bad)), std::invalid_argument);
    }
    Log::clear();
    ValueList negative{Value(5), Value(-1.0f)};
    op->call(tut, std::span<const Value>(negative));
    EXPECT_TRUE(Log::contains("TriggerTutorialWithDelay needs a delay of 0 or more"));
}

TEST_F(TutorialTest, ListsShorterThanTheStepsAreReportedAndTheRestOfTheStepRuns) {
    buildScene(3);  // no highlight 6
    enter();
    EXPECT_TRUE(
        Log::contains("object 'Tutorial', component 'LevelOneTutorialHandlerScript', field 'tutEvents'"));
    EXPECT_TRUE(stepShown(panels, events, 0));
    EXPECT_TRUE(on(controls, 0));
    EXPECT_EQ(Store::shared().getInt(progress::kTutFirst), 1);
    Log::clear();
    tut->TriggerTutorialWithDelay(4, 0.1f);
    frames(kFramesPerSecond);
    EXPECT_TRUE(on(panels, 4));
    EXPECT_TRUE(Log::contains("field 'tutEvents': has no entry 4"));
}

// A hero with the game's controls holding a pistol.
HeroControls& armedHero() {
    auto& o = Runtime::get().createObject("Hero");
    o.setActive(false);
    o.addComponent<Rigidbody>().setMass(70);
    o.addComponent<CapsuleCollider>();
    o.addComponent<GameHealth>().isPlayer = true;
    o.addComponent<Combatant>();
    o.addComponent<Loadout>().weaponKinds.push_back(TemplateRef{"HeroPistol"});
    o.addComponent<Animator>().setController("hero");
    o.addComponent<HeroMotor>();
    auto& controls = o.addComponent<HeroControls>();
    o.setActive(true);
    return controls;
}

TEST_F(TutorialTest, CompletingShowsTheWholeInterfaceAndHandsTheHeroBackUnarmed) {
    HeroControls& hero = armedHero();
    frames(1);
    hero.selectSlot(HeroControls::kPistolSlot);
    ASSERT_NE(hero.getComponent<BodyMotor>()->currentWeapon(), nullptr);
    auto& level = Runtime::get().createObject("Level");
    level.setActive(false);  // only its player reference is wanted here
    auto& gm = level.addComponent<GameManager>();
    gm.tobbin = &hero.gameObject();
    GameManager::instance.set(&gm);

    buildScene();
    enter();
    op("weapongSwitcher");
    op("pull");
    op("swing");
    op("OnTutorialComplete");
    EXPECT_TRUE(allOn(hud));
    EXPECT_TRUE(allOn(controls));
    EXPECT_FALSE(tutOff->activeSelf());
    EXPECT_TRUE(audio->enabled());
    EXPECT_EQ(hero.currentSlot, 0);
    EXPECT_EQ(hero.getComponent<BodyMotor>()->currentWeapon(), nullptr);

    // While the hero drives, the player's stand-in is the car: nothing to disarm, nothing wrong.
    auto& car = Runtime::get().createObject("Car");
    gm.tobbin = &car;
    Log::clear();
    op("OnTutorialComplete");
    EXPECT_TRUE(Log::lines().empty());
}

TEST_F(TutorialTest, ControlsUsedOutsideTheTutorialChangeNothing) {
    // The controls stay wired to the tutorial for the whole level: once it is over (or skipped on a
    // later visit) a pull or a swing must not hide its own button or bring up a step.
    for (bool skipped : {false, true}) {
        SCOPED_TRACE(skipped ? "skipped on a later visit" : "after completing it");
        Runtime::get().reset();
        Store::shared().setInt(progress::kTutFirst, skipped ? 1 : 0);
        buildScene();
        enter();
        if (!skipped) op("OnTutorialComplete");
        EXPECT_FALSE(tutOff->activeSelf());
        std::vector<bool> before;
        for (int i = 0; i < kPanels; ++i)
            before.push_back(on(panels, i) || on(events, i));
        for (const char* name : {"joyStickTocuh", "weapongSwitcher", "gunSelection", "pull", "swing"})
            op(name);
        frames(6 * kFramesPerSecond);
        EXPECT_TRUE(allOn(controls));
        for (int i = 0; i < kPanels; ++i)
            EXPECT_EQ(on(panels, i) || on(events, i), before[i]) << "step " << i;
    }
}

class AutoTyperTest : public testing::RuntimeTest {
protected:
    // A text box already showing `shown`, with a typer for `message`, switched on in one go.
    Text& typer(const std::string& shown, const std::string& message) {
        auto& o = Runtime::get().createObject("Instruction");
        o.setActive(false);
        auto& box = o.addComponent<Text>();
        box.text = shown;
        auto& typer = o.addComponent<AutoTyper>();
        typer.textBox = &box;
        typer.text = message;
        o.setActive(true);
        frames(1);  // typing starts in this frame
        return box;
    }
};

TEST_F(AutoTyperTest, TypesAfterTheShownTextAtTwentyFiveCharactersASecond) {
    Text& empty = typer("Go!", "");
    frames(kFramesPerSecond);
    EXPECT_EQ(empty.text, "Go!");

    Text& box = typer("> ", "0123456789");
    EXPECT_EQ(box.text, "> ");
    frames(2);  // 0.033 s
    EXPECT_EQ(box.text, "> ");
    frames(1);  // 0.05 s: the first character fell due at 0.04
    EXPECT_EQ(box.text, "> 0");
    frames(20);  // 0.383 s
    EXPECT_EQ(box.text, "> 012345678");
    frames(1);  // 0.4 s
    EXPECT_EQ(box.text, "> 0123456789");
    frames(kFramesPerSecond);
    EXPECT_EQ(box.text, "> 0123456789");
}

TEST_F(AutoTyperTest, AStepPanelHiddenWhileTypingFinishesItsTextOnceWhenShownAgain) {
    Text& box = typer("> ", "0123456789");
    frames(8);  // 0.15 s: three characters
    ASSERT_EQ(box.text, "> 012");
    GameObject& panel = box.gameObject();
    panel.setActive(false);
    frames(kFramesPerSecond);
    EXPECT_EQ(box.text, "> 012") << "nothing types while it is hidden";
    panel.setActive(true);
    frames(kFramesPerSecond);
    EXPECT_EQ(box.text, "> 0123456789") << "the rest, once";
    panel.setActive(false);
    panel.setActive(true);
    frames(kFramesPerSecond);
    EXPECT_EQ(box.text, "> 0123456789") << "a finished text is not typed again";
    // Switching the typer itself off and on while it types does not start a second run.
    Text& other = typer("", "abcdef");
    frames(3);
    auto* typer = other.getComponent<AutoTyper>();
    typer->setEnabled(false);
    typer->setEnabled(true);
    frames(kFramesPerSecond);
    EXPECT_EQ(other.text, "abcdef");
}

TEST_F(AutoTyperTest, LettersOfSeveralBytesAppearWhole) {
    // Two, three and four bytes a character, and a stray continuation byte at the end.
    const std::string message = "é日🙂a\x80";
    const std::vector<std::string> steps = {"", "é", "é日", "é日🙂", "é日🙂a", message};
    Text& box = typer("", message);
    size_t step = 0;
    for (int frame = 1; frame <= kFramesPerSecond / 2; ++frame) {
        frames(1);
        while (step < steps.size() && box.text != steps[step])
            ++step;
        ASSERT_LT(step, steps.size()) << "frame " << frame << " shows a broken letter: " << box.text;
    }
    EXPECT_EQ(box.text, message);
}

}  // namespace
}  // namespace tobbin
