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
    if (!flow::need(*this, textBox, "textBox")) return;
    startSequence(typeText(text));
}

// Character k (from 1) is due k × 0.04 s after the start. Waiting for those fixed moments rather
// than 0.04 s after each frame that typed keeps the pace at 25 a second whatever the frame rate;
// a slow frame types every character that fell due during it.
Sequence AutoTyper::typeText(std::string message) {
    const double started = Time::time();
    size_t typed = 0;  // characters appended so far
    size_t at = 0;     // byte where the next one starts
    co_await waitSeconds(kCharacterDelay);
    while (at < message.size()) {
        const double now = Time::time();
        while (at < message.size() &&
               started + kCharacterDelay * static_cast<double>(typed + 1) <= now + 1e-6) {
            Text* box = textBox.tryGet();
            if (!box) {
                flow::need(*this, textBox, "textBox");
                co_return;
            }
            size_t end = nextCharacter(message, at);
            box->text.append(message, at, end - at);
            at = end;
            ++typed;
        }
        if (at >= message.size()) break;
        co_await waitSeconds(started + kCharacterDelay * static_cast<double>(typed + 1) - now);
    }
}

}  // namespace tobbin
