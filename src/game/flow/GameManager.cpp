/*
 * Sets a level up in two passes, then keeps its score. awake() fixes the level number in level_
 * and does the hero's look and the weapon buttons; start() resets the count, places the hero,
 * switches on the level's group and takes the objective markers from its LevelStats. After that,
 * each progress event raises enemyCount until it reaches the goal in kLevels. A win and a loss
 * both go through endLevel(), where levelDecided lets just one result through. Where a scene
 * reference does not serve, the step that needs it is skipped and the rest of the setup goes on.
 */
#include "game/flow/GameManager.h"

#include "game/flow/CharacterSelection.h"
#include "game/flow/FlowChecks.h"
#include "game/flow/LevelSelectionManager.h"
#include "game/flow/SavedProgress.h"
#include "platform/core/Registration.h"
#include "platform/render/Renderer.h"
#include "platform/services/Analytics.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/shooter/Health.h"

namespace tobbin {

TOBBIN_REGISTER(GameManager) {
    t.field("CamersScript", &GameManager::CamersScript);
    t.field("uiManRef", &GameManager::uiManRef);
    t.field("tobbin", &GameManager::tobbin);
    t.field("lv1", &GameManager::lv1);
    t.field("lv2", &GameManager::lv2);
    t.field("lv3", &GameManager::lv3);
    t.field("lv4", &GameManager::lv4);
    t.field("lv5", &GameManager::lv5);
    t.field("lv6", &GameManager::lv6);
    t.field("lv7", &GameManager::lv7);
    t.field("lv8", &GameManager::lv8);
    t.field("lv9", &GameManager::lv9);
    t.field("lv10", &GameManager::lv10);
    t.field("lv11", &GameManager::lv11);
    t.field("lv12", &GameManager::lv12);
    t.field("bodyMatList", &GameManager::bodyMatList);
    t.field("bodyMat", &GameManager::bodyMat);
    t.field("playerGudgets", &GameManager::playerGudgets);
    t.field("gunsButton", &GameManager::gunsButton);
    t.field("levelStatsRef", &GameManager::levelStatsRef);
    t.field("levelObjectives", &GameManager::levelObjectives);
    t.field("enemyCount", &GameManager::enemyCount);
    t.field("GALevel", &GameManager::GALevel);
    t.field("levelDecided", &GameManager::levelDecided);
    t.op("killingGangstarCount", &GameManager::killingGangstarCount);
    t.op("levelFailed", &GameManager::levelFailed);
    t.op("levelCompleted", &GameManager::levelCompleted);
    t.op("Level8Pick", &GameManager::Level8Pick);
    t.op("ActivateBGSFX", &GameManager::ActivateBGSFX);
    t.op("DataOnOffLevel", &GameManager::DataOnOffLevel);
    t.instance(&GameManager::instance);
}

namespace {

// One level's row in kLevels, found at index level - 1. facing is the yaw in degrees, given to
// both the hero and the camera. The markers are indexes into levelObjectives: level 8 starts with
// 0, 2 and 3, and its marker 1 waits for Level8Pick().
struct LevelSetup {
    vec3 position;
    float facing;
    int goal;
    std::array<int, 3> markers;  // objective markers on at the start; -1: none
};

// Level 1 starts a little higher than the others: its start point stands on a kerb.
constexpr LevelSetup kLevels[12] = {
    {{-854.5f, 47.18f, -46.4f}, 0, 4, {0, 1, -1}},   {{-851.2917f, 47.17f, 160.93f}, -90, 6, {0, 1, -1}},
    {{-813.0f, 47.17f, 92.0f}, 90, 6, {0, 1, -1}},   {{-876.0f, 47.17f, -130.0f}, 0, 6, {0, 1, -1}},
    {{-876.0f, 47.17f, -130.0f}, 0, 4, {0, 1, -1}},  {{-851.2917f, 47.17f, 160.93f}, -90, 8, {0, 1, -1}},
    {{-1123.4f, 47.17f, 83.1f}, 180, 6, {0, 1, -1}}, {{-1123.4f, 47.17f, 83.1f}, 180, 4, {0, 2, 3}},
    {{-813.0f, 47.17f, 92.0f}, 90, 10, {0, 1, -1}},  {{-851.2917f, 47.17f, 160.93f}, -90, 8, {0, 1, -1}},
    {{-1123.4f, 47.17f, 83.1f}, 180, 6, {0, 1, -1}}, {{-1123.4f, 47.17f, 83.1f}, 180, 8, {0, 1, -1}},
};

// In level 9 the fifth event, halfway to the goal of 10, brings up marker 2, which the level's row
// leaves off at the start.
constexpr int kLevel9MarkerCount = 5;
constexpr float kHeroHealth = 2000.0f;

// Guards each use of level - 1 as an index; 0, the value for no selection, fails here too.
bool validLevel(int level) {
    return level >= 1 && level <= 12;
}

}  // namespace

// A goal of 0 would be reached by a count of 0 or more, so killingGangstarCount() checks the level
// itself before it compares.
int GameManager::goalOf(int level) {
    return validLevel(level) ? kLevels[level - 1].goal : 0;
}

// Does no range check: the caller must have passed the level through validLevel(), as start()
// does. The order of the array is what ties a level number to its group.
Ref<GameObject>& GameManager::group(int level) {
    Ref<GameObject>* groups[12] = {&lv1, &lv2, &lv3, &lv4, &lv5, &lv6, &lv7, &lv8, &lv9, &lv10, &lv11, &lv12};
    return *groups[level - 1];
}

// The order of the last two calls matters: owned weapons are switched on first, then the level's
// limit switches buttons off. The other way round, an owned rifle would be usable again in level
// 11 or 12.
void GameManager::awake() {
    instance.set(this);
    uiManRef = getComponent<UIManager>();
    if (!uiManRef) reportBadField(*this, "uiManRef", "no UIManager on the same object");
    level_ = LevelSelectionManager::levelToPlay();
    dressHero(CharacterSelection::characterToWear());
    enableOwnedWeapons();
    applyWeaponLimits(level_);
}

void GameManager::dressHero(int character) {
    if (character < 0 || character >= CharacterSelection::kCharacters) {
        Log::error(str(describe(), ": character ", character, " does not exist; character 0 is worn"));
        character = 0;
    }
    size_t k = static_cast<size_t>(character);
    // The accessory and the body material are handled apart, so a list too short for one still
    // lets the other be put on.
    if (k < playerGudgets.size())
        flow::show(*this, playerGudgets[k], str("playerGudgets.", k), true);
    else
        reportBadField(*this, "playerGudgets", str("has no accessory ", k));
    // bodyMat is the object whose renderer wears the material; the materials themselves are in
    // bodyMatList, indexed by character.
    GameObject* body = flow::need(*this, bodyMat, "bodyMat");
    Renderer* renderer = body ? body->getComponent<Renderer>() : nullptr;
    if (body && !renderer) reportBadField(*this, "bodyMat", "'" + body->path() + "' has no renderer");
    if (renderer && k < bodyMatList.size())
        renderer->setSharedMaterial(bodyMatList[k].shared);
    else if (renderer)
        reportBadField(*this, "bodyMatList", str("has no material ", k));
}

// Only switches buttons on: the button of a weapon that is not owned keeps the state the scene
// gave it.
void GameManager::enableOwnedWeapons() {
    // The position of a key is the index of its button in gunsButton, and applyWeaponLimits()
    // counts on the same order. The keys must match those the weapon shop lists, letter for
    // letter.
    static constexpr const char* kWeaponKeys[] = {"kestrelbay.riffle1", "kestrelbay.riffle2",
                                                  "kestrelbay.getlin", "kestrelbay.bazooka"};
    for (size_t i = 0; i < std::size(kWeaponKeys); ++i) {
        if (!progress::isUnlocked(kWeaponKeys[i])) continue;
        if (i >= gunsButton.size()) {
            reportBadField(*this, "gunsButton", str("has no button ", i));
            continue;
        }
        if (Button* button = flow::need(*this, gunsButton[i], str("gunsButton.", i)))
            button->interactable = true;
    }
}

// Level 11 is fought with the gatling gun only and level 12 with the bazooka only.
void GameManager::applyWeaponLimits(int level) {
    // An index into gunsButton: level 11 keeps button 2 and level 12 button 3, the places of the
    // getlin and bazooka keys in kWeaponKeys. SIZE_MAX stands for no limit.
    size_t keep = level == 11 ? 2 : level == 12 ? 3 : SIZE_MAX;
    if (keep == SIZE_MAX) return;
    for (size_t i = 0; i < 6; ++i) {
        // The kept button is not switched on here; it stays as enableOwnedWeapons() left it.
        if (i == keep) continue;
        if (i >= gunsButton.size()) {
            reportBadField(*this, "gunsButton", str("has no button ", i));
            continue;
        }
        if (Button* button = flow::need(*this, gunsButton[i], str("gunsButton.", i)))
            button->interactable = false;
    }
}

// Relies on awake() having set level_. With a level outside 1 to 12 nothing is placed or shown,
// but the start event is still sent.
void GameManager::start() {
    enemyCount = 0;
    int n = level_;
    if (validLevel(n)) {
        placeHero(n);
        fillHeroHealth();
        if (GameObject* content = flow::need(*this, group(n), str("lv", n))) {
            content->setActive(true);
            levelStatsRef = content->getComponent<LevelStats>();
            if (LevelStats* stats = levelStatsRef.tryGet())
                levelObjectives = stats->mainObjectives;
            else
                reportBadField(*this, str("lv", n), "'" + content->path() + "' has no LevelStats");
        }
        if (UIManager* ui = flow::need(*this, uiManRef, "uiManRef")) {
            // The texts count from 0, so level 1 shows landindText[0].
            size_t text = static_cast<size_t>(n - 1);
            if (text < ui->landindText.size())
                flow::show(*ui, ui->landindText[text], str("landindText.", text), true);
            else
                reportBadField(*ui, "landindText", str("has no text for level ", n));
        }
        // Must come after levelObjectives has been taken from the level's LevelStats, because the
        // markers are looked up in that list.
        DataOnOffLevel();
        ActivateBGSFX(0);
    } else {
        Log::error(str(describe(), ": level ", n, " does not exist (1 to 12); no level is set up"));
    }
    GALevel = n + 1;
    Analytics::progressionEvent(ProgressionStatus::Start, str("Level ", GALevel, "Started"));
}

// Without a hero the camera is left alone as well. The level must be valid, since it indexes
// kLevels directly.
void GameManager::placeHero(int level) {
    GameObject* hero = flow::need(*this, tobbin, "tobbin");
    if (!hero) return;
    const LevelSetup& setup = kLevels[level - 1];
    hero->transform().setPosition(setup.position);
    hero->transform().setEulerAngles(vec3(0.0f, setup.facing, 0.0f));
    // The level opens looking the way the hero faces, from behind him: the camera woke up behind
    // wherever the scene had put him, before he was moved here.
    GameObject* cameraObject = CamersScript.tryGet();
    // A missing camera object and an object without a FollowCamera both end up as null here and
    // share one report.
    FollowCamera* camera = cameraObject ? cameraObject->getComponent<FollowCamera>() : nullptr;
    if (!camera) {
        reportBadField(*this, "CamersScript", "has no FollowCamera to put behind the hero");
        return;
    }
    // The yaw is set before snap(), which would otherwise run with the old one.
    camera->yaw = setup.facing;
    camera->snap();
}

// The hero's health belongs to the shooter framework, which reaches this scene later; until then
// the level fills whatever component answers to "Health" on the hero, if any.
void GameManager::fillHeroHealth() {
    GameObject* hero = tobbin.tryGet();
    Health* health = hero ? hero->getComponent<Health>() : nullptr;
    if (!health) return;
    health->health = kHeroHealth;
    health->maxHealth = kHeroHealth;
}

// Markers are only ever switched on here, so asking for the same one twice does no harm. An index
// past the end of the level's list is reported and skipped.
void GameManager::switchOnMarker(size_t index) {
    if (index < levelObjectives.size()) {
        flow::show(*this, levelObjectives[index], str("levelObjectives.", index), true);
    } else {
        reportBadField(*this, "levelObjectives", str("level ", level_, " has no objective marker ", index));
    }
}

// Also registered as an operation, so it checks the level itself rather than rely on start().
// Level 1's row {0, 1, -1} switches on two markers, level 8's {0, 2, 3} three.
void GameManager::DataOnOffLevel() {
    if (!validLevel(level_)) return;
    for (int marker : kLevels[level_ - 1].markers) {
        if (marker >= 0) switchOnMarker(static_cast<size_t>(marker));
    }
}

void GameManager::killingGangstarCount() {
    enemyCount = saturatingAdd(enemyCount, 1);  // the console may have set it to the largest int
    if (!validLevel(level_)) return;
    // Level 1 has a goal of 4, so the fourth event wins it. The test is >= because the count can
    // be set from outside and jump past the goal; events after the win call levelCompleted()
    // again, and endLevel() ignores them.
    if (enemyCount >= goalOf(level_)) levelCompleted();
    if (level_ == 9 && enemyCount >= kLevel9MarkerCount) switchOnMarker(2);
}

// The first result stands: a win reported after a loss changes nothing, nor does a loss after a
// win.
void GameManager::endLevel(bool won) {
    if (levelDecided) return;
    UIManager* ui = flow::need(*this, uiManRef, "uiManRef");
    if (!ui) return;
    // Set only once the UI is found, so a call that fails for want of it leaves the level open for
    // a later result. It is set before the sequence starts, so a result that arrives from there on
    // is already turned away.
    levelDecided = true;
    ui->startSequence(ui->GameOverUI(won, 2.0f));
}

void GameManager::levelFailed() {
    endLevel(false);
}

void GameManager::levelCompleted() {
    endLevel(true);
}

// Marker 1 is the one level 8's row leaves off at the start; the rows of the other levels already
// have it on.
void GameManager::Level8Pick() {
    switchOnMarker(1);
}

// 0 shows the UI's GamePlay_Bg object and 1 hides it; other numbers do nothing.
void GameManager::ActivateBGSFX(int bgNum) {
    if (bgNum != 0 && bgNum != 1) return;
    UIManager* ui = flow::need(*this, uiManRef, "uiManRef");
    if (ui) flow::show(*ui, ui->GamePlay_Bg, "GamePlay_Bg", bgNum == 0);
}

}  // namespace tobbin
