#pragma once
// The mission's progress on the HUD: "TARGETS 2 / 4", the progress events counted so far against
// the running level's goal. The count stops at the goal: events after the win do not read as more.

#include <string>

#include "platform/core/Component.h"

namespace tobbin {

class Text;

class MissionCounter : public Component {
public:
    void lateUpdate() override;

    Ref<Text> label;  // unset: the Text on this object
    std::string caption = "TARGETS";
};

}  // namespace tobbin
