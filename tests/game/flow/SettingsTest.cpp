// The player's settings as a player meets them: the panel's sliders, quality buttons and switch
// driven with a finger, in the main menu and in the level's pause screen; the saved values read
// back by the next launch, applied to the look, the mixer, the renderer and the HUD's layout;
// and a damaged or hand-edited progress file that the game reads its way through.

#include <cmath>
#include <cstdlib>

#include "game/flow/GameSettings.h"
#include "game/vehicles/GameControl.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/Graphics.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "support/GameFixture.h"

namespace tobbin::testing {
namespace {

class SettingsTest : public GameConsoleTest {
protected:
    static GameObject* find(const std::string& path) { return Runtime::get().scene().findByPath(path); }
    static UiRect screenRect(const std::string& path) {
        GameObject* o = find(path);
        if (!o || !o->getComponent<RectTransform>()) return {vec2(-1.0f), vec2(0.0f)};
        auto c = o->getComponent<RectTransform>()->getWorldCorners();
        return {vec2(c[0]), vec2(c[2]) - vec2(c[0])};
    }
    static vec2 centreOf(const std::string& path) { return screenRect(path).center(); }

    // A finger on the slider at `fraction` of its bar, then lifted.
    void slide(const std::string& path, float fraction) {
        UiRect r = screenRect(path);
        ASSERT_GT(r.size.x, 0.0f) << path;
        const float y = r.center().y;
        Input::pointerDown(1, vec2(r.min.x + 2.0f, y));
        ok("step 1");
        Input::pointerMove(1, vec2(r.min.x + r.size.x * fraction, y));
        ok("step 1");
        Input::pointerUp(1, vec2(r.min.x + r.size.x * fraction, y));
        ok("step 1");
    }
    void tap(const std::string& path) {
        const vec2 at = centreOf(path);
        ASSERT_GE(at.x, 0.0f) << path;
        Input::pointerDown(2, at);
        ok("step 1");
        Input::pointerUp(2, at);
        ok("step 1");
    }
    // A new launch of the game: the world goes and the progress file is opened afresh.
    void relaunch() {
        forgetInstances();
        Store::resetShared(dir.path() / "progress.db");
    }
    void openLevel() {
        ok("load GamePlay");
        ok("step 2");
        ok("press Canvas/LandingPanel/Panel/Ok");
        ok("step 1");
    }
    void openPauseSettings() {
        tap("Canvas/HUD/Pause");
        ASSERT_TRUE(find("Canvas/PauseScreen")->activeSelf());
        tap("Canvas/PauseScreen/Panel/Settings");
        ASSERT_TRUE(find("Canvas/SettingsPanel")->activeSelf());
        EXPECT_FALSE(find("Canvas/PauseScreen")->activeSelf()) << "the panel takes the pause panel's place";
    }
    void closeSettingsAndResume() {
        tap("Canvas/SettingsPanel/Panel/Done");
        EXPECT_FALSE(find("Canvas/SettingsPanel")->activeSelf());
        ASSERT_TRUE(find("Canvas/PauseScreen")->activeSelf()) << "DONE goes back to the pause panel";
        tap("Canvas/PauseScreen/Panel/Resume");
    }
    static std::string text(const std::string& path) { return find(path)->getComponent<Text>()->text; }
};

constexpr const char* kRows = "Canvas/SettingsPanel/Panel/Rows";

TEST_F(SettingsTest, TheMenusPanelSavesEveryChangeAndTheNextLaunchReadsAndAppliesThem) {
    ok("load Menu");
    ok("step 2");
    tap("Canvas/Buttons/Settings");
    ASSERT_TRUE(find("Canvas/SettingsPanel")->activeSelf());
    EXPECT_FALSE(find("Canvas/Buttons")->activeSelf()) << "the menu's buttons make room for the panel";
    // A first launch shows the defaults, and opening the panel writes nothing.
    for (auto key : {settings::kLookSensitivity, settings::kSoundVolume, settings::kMusicVolume,
                     settings::kQuality, settings::kLeftHanded})
        EXPECT_FALSE(Store::shared().hasKey(key)) << key;
    EXPECT_EQ(text(std::string(kRows) + "/LookValue"), "1.0x");
    EXPECT_EQ(text(std::string(kRows) + "/SoundValue"), "100%");
    EXPECT_EQ(text(std::string(kRows) + "/MusicValue"), "70%");

    const std::string rows = kRows;
    AudioSource* music = find("Music")->getComponent<AudioSource>();
    ASSERT_TRUE(music->isPlaying()) << "the menu plays the game's tune";
    EXPECT_NEAR(music->audibleGain(), 0.4f * 0.7f, 1e-4f);
    slide(rows + "/Look", 1.0f);
    slide(rows + "/Sound", 0.4f);
    slide(rows + "/Music", 0.0f);
    tap(rows + "/Quality2");
    tap(rows + "/LeftHanded");
    // Each change is applied while the panel is still open, and its label follows.
    EXPECT_FLOAT_EQ(FollowCamera::lookScale(), 3.0f);
    EXPECT_NEAR(Audio::groupVolume(AudioGroup::Sound), 0.4f, 0.02f);
    EXPECT_FLOAT_EQ(Audio::groupVolume(AudioGroup::Music), 0.0f);
    EXPECT_FLOAT_EQ(music->audibleGain(), 0.0f) << "the tune falls silent with the music slider";
    EXPECT_EQ(Graphics::qualityLevel(), QualityLevel::High);
    EXPECT_EQ(text(rows + "/LookValue"), "3.0x");
    EXPECT_EQ(text(rows + "/MusicValue"), "0%");
    EXPECT_TRUE(find(rows + "/LeftHanded")->getComponent<Toggle>()->isOn);
    const int sound = Store::shared().getInt(settings::kSoundVolume);
    EXPECT_NEAR(sound, 40, 2);
    tap("Canvas/SettingsPanel/Panel/Done");
    EXPECT_TRUE(find("Canvas/Buttons")->activeSelf());

    relaunch();
    EXPECT_FLOAT_EQ(FollowCamera::lookScale(), 1.0f) << "nothing is carried over but the file";
    EXPECT_FLOAT_EQ(Audio::groupVolume(AudioGroup::Music), 1.0f);
    EXPECT_EQ(Graphics::qualityLevel(), QualityLevel::Auto);
    // The first screen of the launch reads them, before anyone opens the panel.
    ok("load Consent");
    ok("step 1");
    EXPECT_FLOAT_EQ(FollowCamera::lookScale(), 3.0f);
    EXPECT_FLOAT_EQ(Audio::groupVolume(AudioGroup::Sound), sound / 100.0f);
    EXPECT_FLOAT_EQ(Audio::groupVolume(AudioGroup::Music), 0.0f);
    EXPECT_EQ(Graphics::qualityLevel(), QualityLevel::High);
    EXPECT_TRUE(settings::current().leftHanded);

    ok("load Menu");
    ok("step 2");
    tap("Canvas/Buttons/Settings");
    EXPECT_FLOAT_EQ(find(rows + "/Look")->getComponent<Slider>()->value, 3.0f);
    EXPECT_FLOAT_EQ(find(rows + "/Sound")->getComponent<Slider>()->value, sound / 100.0f);
    EXPECT_EQ(text(rows + "/SoundValue"), str(sound, "%"));
    EXPECT_TRUE(find(rows + "/LeftHanded")->getComponent<Toggle>()->isOn);
    EXPECT_NE(find(rows + "/Quality2")->getComponent<Image>()->color,
              find(rows + "/Quality0")->getComponent<Image>()->color)
        << "the chosen quality stands out";
}

TEST_F(SettingsTest, TheLookSpeedScalesTheFingersAndTheMousesTurnAndTheMusicVolumeReachesTheMixer) {
    openLevel();
    // A drag of 100 pixels on the camera area, and a mouse move on the look axis: how far each turns.
    auto turnByFinger = [&] {
        const float before = std::stof(c("get \"Main Camera\".FollowCamera.yaw"));
        const vec2 from(Screen::size().x * 0.7f, Screen::size().y * 0.8f);
        Input::pointerDown(3, from);
        ok("step 1");
        Input::pointerMove(3, from + vec2(100.0f, 0.0f));
        ok("step 1");
        Input::pointerUp(3, from + vec2(100.0f, 0.0f));
        ok("step 1");
        return std::stof(c("get \"Main Camera\".FollowCamera.yaw")) - before;
    };
    auto turnByMouse = [&] {
        const float before = std::stof(c("get \"Main Camera\".FollowCamera.yaw"));
        Input::setAxis("Mouse X", 0.5f);
        ok("step 1");
        Input::setAxis("Mouse X", 0.0f);
        ok("step 1");
        return std::stof(c("get \"Main Camera\".FollowCamera.yaw")) - before;
    };
    const float finger = turnByFinger();
    const float mouse = turnByMouse();
    ASSERT_GT(std::abs(finger), 1.0f) << "the drag turns the view";
    ASSERT_GT(std::abs(mouse), 0.5f);

    AudioSource* music = find("Sounds/GamePlay_Bg")->getComponent<AudioSource>();
    ASSERT_TRUE(music->isPlaying());
    const float loud = music->audibleGain();

    openPauseSettings();
    // The slider runs from 0.25 to 3; the setting keeps whole hundredths.
    slide(std::string(kRows) + "/Look", (2.0f - 0.25f) / 2.75f);
    EXPECT_NEAR(FollowCamera::lookScale(), 2.0f, 0.02f);
    slide(std::string(kRows) + "/Music", 0.35f);
    const float musicVolume = Audio::groupVolume(AudioGroup::Music);
    EXPECT_NEAR(musicVolume, 0.35f, 0.02f);
    // The paused level keeps its music going under the panel: the player hears the change at once.
    EXPECT_NEAR(music->audibleGain(), loud / 0.7f * musicVolume, 1e-4f)
        << "the scene starts at the default 70%";
    slide(std::string(kRows) + "/Sound", 0.5f);
    EXPECT_NEAR(music->audibleGain(), loud / 0.7f * musicVolume, 1e-4f)
        << "the sound volume leaves the music alone";
    closeSettingsAndResume();

    const float scale = FollowCamera::lookScale();
    EXPECT_NEAR(turnByFinger() / finger, scale, 0.05f);
    EXPECT_NEAR(turnByMouse() / mouse, scale, 0.05f);
}

TEST_F(SettingsTest, LeftHandedMirrorsTheThumbControlsWhichStillWorkAndGoBackWhenSwitchedOff) {
    openLevel();
    const float width = static_cast<float>(Screen::size().x);
    const std::string foot = "Canvas/HUD/Controls/";
    const std::string wheel = "Canvas/HUD/Driving/";
    const vec2 fire = centreOf(foot + "Fire"), stick = centreOf(foot + "Joystick");
    ASSERT_GT(fire.x, width / 2);
    ASSERT_LT(stick.x, width / 2);

    openPauseSettings();
    tap(std::string(kRows) + "/LeftHanded");
    EXPECT_TRUE(settings::current().leftHanded);
    ok("step 1");
    EXPECT_EQ(c("get Canvas/HUD.HandedLayout.isMirrored"), "true") << "at once, behind the pause screen";
    closeSettingsAndResume();
    ok("step 1");

    // Mirrored left to right, at the same height.
    const vec2 fireL = centreOf(foot + "Fire"), stickL = centreOf(foot + "Joystick");
    EXPECT_NEAR(fireL.x, width - fire.x, 1.0f);
    EXPECT_NEAR(fireL.y, fire.y, 1.0f);
    EXPECT_NEAR(stickL.x, width - stick.x, 1.0f);
    for (const char* name : {"Jump", "Swing", "Pull", "Melee", "Grenade"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(centreOf(foot + name).x, width / 2) << "the buttons of the right thumb went left";
    }
    EXPECT_GT(centreOf(foot + "Run").x, width / 2) << "and those of the left thumb went right";
    EXPECT_GT(centreOf(foot + "Crouch").x, width / 2);
    EXPECT_LT(centreOf("Canvas/HUD/Weapons").x, width / 2);

    // They still work where they are now.
    Input::pointerDown(4, fireL);
    ok("step 1");
    EXPECT_TRUE(Input::getButton("Fire")) << "FIRE holds the fire button on the left";
    Input::pointerUp(4, fireL);
    ok("step 1");
    EXPECT_FALSE(Input::getButton("Fire"));
    Input::pointerDown(5, stickL);
    ok("step 1");
    Input::pointerMove(5, stickL + vec2(200.0f, 0.0f));
    ok("step 1");
    EXPECT_GT(Input::getAxis("Horizontal"), 0.5f) << "the stick on the right still steers the hero";
    Input::pointerUp(5, stickL + vec2(200.0f, 0.0f));
    ok("step 1");

    // At the wheel: the pedals go left, the steering right, with < still left of >.
    ok("set VehicleCamera.VehicleCamera.enabled true");
    ok("step 2");
    ASSERT_TRUE(find("Canvas/HUD/Driving")->activeSelf());
    const vec2 left = centreOf(wheel + "SteerLeft"), right = centreOf(wheel + "SteerRight");
    EXPECT_GT(left.x, width / 2);
    EXPECT_LT(left.x, right.x);
    EXPECT_LT(centreOf(wheel + "Throttle").x, width / 2);
    Input::pointerDown(6, left);
    ok("step 1");
    EXPECT_FLOAT_EQ(GameControl::steerAmount, -1.0f) << "< still steers left";
    Input::pointerUp(6, left);
    ok("step 1");
    ok("set VehicleCamera.VehicleCamera.enabled false");
    ok("step 2");

    // Switched off again (straight through the settings), everything is where it was.
    settings::setLeftHanded(false);
    ok("step 1");
    EXPECT_NEAR(centreOf(foot + "Fire").x, fire.x, 0.5f);
    EXPECT_NEAR(centreOf(foot + "Joystick").x, stick.x, 0.5f);
}

// A progress file edited by hand or damaged: each bad setting is held to its range or replaced by
// its default, with one log line naming the key, and the game starts anyway.
TEST_F(SettingsTest, BadStoredValuesAreHeldToTheirRangeWithALogLineAndTheGameGoesOn) {
    struct Case {
        const char* key;
        const char* stored;  // an SQL value
        const char* says;
    };
    const Case cases[] = {
        {"settings.lookSensitivity", "9000", "holds 9000, outside 25 to 300; 300 is used"},
        {"settings.soundVolume", "-40", "holds -40, outside 0 to 100; 0 is used"},
        {"settings.musicVolume", "'loud'", "does not hold a whole number; 70 is used"},
        {"settings.quality", "7", "holds 7, outside 0 to 2; 2 is used"},
        {"settings.leftHanded", "0.5", "does not hold a whole number; 0 is used"},
    };
    const auto file = dir.path() / "progress.db";
    Store::shared().setInt("CashReward", 10);  // the file exists, with its tables
    Store::resetShared(file);
    for (const Case& k : cases) {
        const std::string sql = str("INSERT OR REPLACE INTO ints(key, value) VALUES(CAST('", k.key,
                                    "' AS BLOB), ", k.stored, ")");
        ASSERT_EQ(std::system(("sqlite3 '" + file.string() + "' \"" + sql + "\"").c_str()), 0) << sql;
    }
    relaunch();
    Log::takeNew();
    ok("load Menu");
    ok("step 2");
    const auto lines = Log::takeNew();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        int found = 0;
        for (const auto& line : lines)
            found += line.find(str("'", k.key, "' ", k.says)) != std::string::npos;
        EXPECT_EQ(found, 1) << "one line for the key";
    }
    const settings::Values& v = settings::current();
    EXPECT_FLOAT_EQ(v.lookSensitivity, 3.0f);
    EXPECT_FLOAT_EQ(v.soundVolume, 0.0f);
    EXPECT_FLOAT_EQ(v.musicVolume, 0.7f);
    EXPECT_EQ(v.quality, QualityLevel::High);
    EXPECT_FALSE(v.leftHanded);
    EXPECT_FLOAT_EQ(Audio::groupVolume(AudioGroup::Music), 0.7f);
    // The game goes on: the menu plays and its panel opens on the values in use.
    tap("Canvas/Buttons/Settings");
    EXPECT_EQ(text(std::string(kRows) + "/LookValue"), "3.0x");
    EXPECT_EQ(text(std::string(kRows) + "/MusicValue"), "70%");
    // Values set from code out of range or not a number are held too, and saved as held.
    settings::setSoundVolume(std::nanf(""));
    settings::setLookSensitivity(-5.0f);
    EXPECT_EQ(Store::shared().getInt(settings::kLookSensitivity), 25);
    EXPECT_FLOAT_EQ(FollowCamera::lookScale(), 0.25f);
    EXPECT_FLOAT_EQ(Audio::groupVolume(AudioGroup::Sound), 0.0f);
}

}  // namespace
}  // namespace tobbin::testing
