#pragma once
// The level controller of the game scene: turns the level chosen on the selection screen into a
// running level (the hero's look, usable weapons, start pose, content group, objective markers),
// counts the level's progress events and ends the level as won or lost through the in-level UI.

#include <array>
#include <vector>

#include "game/flow/LevelStats.h"
#include "game/flow/UIManager.h"
#include "platform/render/Material.h"
#include "platform/ui/Button.h"

namespace tobbin {

class GameManager : public Component {
public:
    static inline Instance<GameManager> instance;

    void awake() override;
    void start() override;

    void killingGangstarCount();
    void levelFailed();
    void levelCompleted();
    void Level8Pick();
    void ActivateBGSFX(int bgNum);
    void DataOnOffLevel();

    // The level's goal: the count of progress events that wins it; 0 outside levels 1 to 12.
    static int goalOf(int level);
    // The level being played, 1 to 12; 0 when the selection gave none.
    int runningLevel() const { return level_; }

    Ref<GameObject> CamersScript;
    Ref<UIManager> uiManRef;
    Ref<GameObject> tobbin;
    Ref<GameObject> lv1, lv2, lv3, lv4, lv5, lv6, lv7, lv8, lv9, lv10, lv11, lv12;
    std::vector<MaterialSlot> bodyMatList;
    Ref<GameObject> bodyMat;
    std::vector<Ref<GameObject>> playerGudgets;
    std::vector<Ref<Button>> gunsButton;
    Ref<LevelStats> levelStatsRef;
    std::vector<Ref<GameObject>> levelObjectives;
    int enemyCount = 0;
    int GALevel = 0;
    // Set by the first result of this run; a level ends once, or it would pay its reward twice.
    bool levelDecided = false;

private:
    int level_ = 0;
    Ref<GameObject>& group(int level);
    void dressHero(int character);
    void enableOwnedWeapons();
    void applyWeaponLimits(int level);
    void placeHero(int level);
    void fillHeroHealth();
    void switchOnMarker(size_t index);
    void endLevel(bool won);
};

}  // namespace tobbin
