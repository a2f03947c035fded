/*
 * Counts `left` down each frame and fails the level when it reaches zero. Enabling starts the
 * clock, and update then checks for a decided level, a reached zone and an open briefing before it
 * takes any time off. `running` and `expired` carry the state between these calls, and showLabel
 * keeps the display in step with them.
 */
#include "game/flow/Countdown.h"

#include <cmath>
#include <cstdio>

#include "game/flow/DropZone.h"
#include "game/flow/GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/Time.h"
#include "platform/render/FieldCheck.h"
#include "game/flow/UIManager.h"
#include "platform/ui/Text.h"

namespace tobbin {

TOBBIN_REGISTER(Countdown) {
    t.field("seconds", &Countdown::seconds);
    t.field("zone", &Countdown::zone);
    t.field("label", &Countdown::label);
    t.field("panel", &Countdown::panel);
    t.field("caption", &Countdown::caption);
    t.field("left", &Countdown::left);
    t.field("running", &Countdown::running);
    t.field("expired", &Countdown::expired);
}

void Countdown::onEnable() {
    // A clock switched off in mid-race still has `running` set, so it goes on from `left` instead
    // of starting afresh; an expired one stays finished.
    if (running || expired) return;
    // The negated comparison also catches NaN, which fails every comparison; isfinite catches
    // infinity.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        reportBadField(*this, "seconds", "must be a positive number of seconds; 60 is used");
        seconds = 60.0f;
    }
    if (!label.wasSet()) reportBadField(*this, "label", "is not set; the clock runs without showing");
    left = seconds;
    running = true;
    showLabel(true);
}

void Countdown::onDisable() {
    // A zone on the same object hides it on arrival: the race is over then, not paused.
    DropZone* target = zone.tryGet();
    if (!target) target = getComponent<DropZone>();
    if (target && target->reached) running = false;
    showLabel(false);
}

void Countdown::showLabel(bool on) {
    Text* text = label.tryGet();
    GameObject* shown = panel.tryGet();
    if (!shown && text) shown = &text->gameObject();
    if (shown && shown->activeSelf() != on) shown->setActive(on);
    if (on && text) {
        // Rounded up, so 0:00 never shows while time remains: 59.2 gives 60 and reads "TIME 1:00",
        // and 0.3 reads "TIME 0:01".
        int whole = static_cast<int>(std::ceil(std::max(left, 0.0f)));
        char buf[32];
        std::snprintf(buf, sizeof buf, " %d:%02d", whole / 60, whole % 60);
        std::string time = caption + buf;
        if (text->text != time) text->text = time;
    }
}

void Countdown::stop() {
    running = false;
    showLabel(false);
}

void Countdown::update() {
    if (!running) return;
    DropZone* target = zone.tryGet();
    if (!target) target = getComponent<DropZone>();
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->isAttached() || gm->levelDecided) {
        stop();
        return;
    }
    // Tested before time is taken off, so an arrival already marked wins over a clock that would
    // run out this frame.
    if (target && target->reached) {
        stop();
        return;
    }
    // The clock starts when the player has read the briefing and let go of it.
    if (UIManager* ui = gm->uiManRef.tryGet()) {
        GameObject* briefing = ui->landingInstrutionPanel.tryGet();
        if (briefing && briefing->activeInHierarchy()) {
            showLabel(true);
            return;
        }
    }
    left -= Time::deltaTime();
    if (left <= 0.0f) {
        left = 0.0f;
        expired = true;
        stop();
        gm->levelFailed();
        return;
    }
    showLabel(true);
}

}  // namespace tobbin
