#pragma once
// The rounds left in the hero's gun, beside the fire button: "12 / 12", "RELOADING" while he
// reloads, nothing while he is unarmed or holds a bat or his fists (they never run out).

#include "platform/core/Component.h"

namespace tobbin {

class Text;

class AmmoCounter : public Component {
public:
    void lateUpdate() override;

    Ref<GameObject> hero;  // the character whose gun is shown
    Ref<Text> label;       // unset: the Text on this object
};

}  // namespace tobbin
