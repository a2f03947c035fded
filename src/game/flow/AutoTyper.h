#pragma once
// Types an instruction text into a text box one character at a time, 25 characters a second after
// a short pause, added to whatever the box already shows. Characters are whole UTF-8 code points:
// a letter written with two or more bytes appears at once, never as half a letter.
//
// The text is typed once. Switching the object off stops the typing where it is; when the object
// comes back the rest of the text follows at the same pace, so the box never shows half a sentence
// for good, nor the sentence twice.

#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace tobbin {

class Text;

class AutoTyper : public Component {
public:
    static constexpr double kCharacterDelay = 0.04;

    void start() override;
    void onEnable() override;

    Ref<Text> textBox;
    std::string text;

private:
    Sequence typeText();

    bool started_ = false;
    std::string message_;  // the text being typed, as it was when typing began
    size_t at_ = 0;        // byte where the next character starts
    uint64_t typing_ = 0;  // the running typing sequence; one at a time
};

}  // namespace tobbin
