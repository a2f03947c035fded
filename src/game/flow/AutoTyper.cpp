#include "game/flow/AutoTyper.h"

#include <cstddef>
#include <string_view>

#include "game/flow/FlowChecks.h"
#include "platform/core/Registration.h"
#include "platform/core/Time.h"
#include "platform/ui/Text.h"

namespace tobbin {

TOBBIN_REGISTER(AutoTyper) {
    t.field("textBox", &AutoTyper::textBox);
    t.field("text", &AutoTyper::text);
}

namespace {

// Where the character that starts at `at` ends. A stray continuation byte or a cut-off sequence
// counts as a character of its own, so a badly encoded text still types to its end.
size_t nextCharacter(std::string_view s, size_t at) {
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

}  // namespace

void AutoTyper::start() {
    started_ = true;
    message_ = text;
    at_ = 0;
    if (!flow::need(*this, textBox, "textBox")) return;
    typing_ = startSequence(typeText());
}

void AutoTyper::onEnable() {
    // The first activation types from start(); a later one finishes a text that was cut off.
    if (!started_ || at_ >= message_.size() || !textBox.tryGet()) return;
    // Only the object's switching off stops the typing; a typer that was merely disabled may still
    // be running, and two runs would type the rest twice.
    stopSequence(typing_);
    typing_ = startSequence(typeText());
}

// Character k (from 1) of this run is due k × 0.04 s after it starts. Waiting for those fixed
// moments rather than 0.04 s after each frame that typed keeps the pace at 25 a second whatever
// the frame rate; a slow frame types every character that fell due during it.
Sequence AutoTyper::typeText() {
    const double started = Time::time();
    size_t typed = 0;  // characters appended by this run
    co_await waitSeconds(kCharacterDelay);
    while (at_ < message_.size()) {
        const double now = Time::time();
        while (at_ < message_.size() &&
               started + kCharacterDelay * static_cast<double>(typed + 1) <= now + 1e-6) {
            Text* box = textBox.tryGet();
            if (!box) {
                flow::need(*this, textBox, "textBox");
                co_return;
            }
            size_t end = nextCharacter(message_, at_);
            box->text.append(message_, at_, end - at_);
            at_ = end;
            ++typed;
        }
        if (at_ >= message_.size()) break;
        co_await waitSeconds(started + kCharacterDelay * static_cast<double>(typed + 1) - now);
    }
}

}  // namespace tobbin
