#pragma once
// The Escape key (or the "Cancel" button) on foot: puts a taken-out grenade away first;
// otherwise pauses or resumes the game by the time scale.

#include "platform/core/Component.h"

namespace tobbin {

class EscapeHandler : public Component {
public:
    void update() override;
    void onDisable() override;
    void escape();

    bool paused = false;
    bool pauses = true;  // off where the level's own pause screen answers Escape

private:
    float resumeScale_ = 1.0f;
};

}  // namespace tobbin
