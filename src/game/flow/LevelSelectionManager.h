#pragma once
// The level-selection screen: opens the level buttons whose keys the won levels stored, and
// remembers which level the player chose, for the game scene to set up after this screen is gone.

#include <vector>

#include "game/flow/SceneLoading.h"
#include "platform/ui/Button.h"

namespace tobbin {

class LevelSelectionManager : public SceneLoading {
public:
    static inline Instance<LevelSelectionManager> instance{InstanceScope::AcrossScenes};
    static constexpr int kLockableButtons = 11;
    static constexpr int kLevels = 12;

    // The level the game scene plays: the one chosen last, or level 1 when the game scene was
    // started without going through this screen (the console, a developer).
    static int levelToPlay();

    void awake() override;
    void start() override;

    void SelectChapter(int chapterNum);
    void GoBack();

    std::vector<Ref<Button>> levelbtns;
    std::vector<Ref<GameObject>> buttonsAniamtions;
    int unlockedlevel = 0;
    int selectedLevelNumber = 0;

private:
    void openButton(int number);
};

}  // namespace tobbin
