#pragma once
// A race against the clock: from the moment it comes on, `seconds` run down on the HUD's timer
// text; reaching its zone (a DropZone) in time stops the clock, and running out of time fails
// the level. The clock waits while the briefing is on screen; its text shows only while it runs.

#include <string>

#include "platform/core/Component.h"

namespace tobbin {

class DropZone;
class Text;

class Countdown : public Component {
public:
    void onEnable() override;
    void onDisable() override;
    void update() override;

    float seconds = 60.0f;
    Ref<DropZone> zone;  // unset: the DropZone on this object
    Ref<Text> label;     // the HUD text the time is written into
    Ref<GameObject> panel;  // what shows and hides with the clock; unset: the label's object
    std::string caption = "TIME";
    float left = 0.0f;
    bool running = false;
    bool expired = false;

private:
    void showLabel(bool on);
    void stop();
};

}  // namespace tobbin
