#pragma once
// The ears of the game: sounds are heard from the object this sits on, normally the camera that
// is showing the scene. When several listeners are switched on, the one switched on last hears;
// switching it off hands over to the one before.

#include "platform/core/Component.h"

namespace tobbin {

class AudioListener : public Component {
public:
    ~AudioListener() override;
    void onEnable() override;
    void onDisable() override;

private:
    bool attached_ = false;
};

}  // namespace tobbin
