#pragma once
// Reads the player's settings when a screen opens (the first screen of a launch reads them from
// the store and applies them), so that every scene starts at the saved volumes, look speed and
// quality, whichever scene a launch begins with.

#include "platform/core/Component.h"

namespace tobbin {

class SettingsLoader : public Component {
public:
    void awake() override;
};

}  // namespace tobbin
