#pragma once
// Types an instruction text into a text box one character at a time, 25 characters a second after
// a short pause, added to whatever the box already shows. Characters are whole UTF-8 code points:
// a letter written with two or more bytes appears at once, never as half a letter.

#include <string>

#include "platform/core/Component.h"

namespace tobbin {

class Text;

class AutoTyper : public Component {
public:
    static constexpr double kCharacterDelay = 0.04;

    void start() override;

    Ref<Text> textBox;
    std::string text;

private:
    Sequence typeText(std::string message);
};

}  // namespace tobbin
