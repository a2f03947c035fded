#pragma once
// A UI text: anti-aliased DejaVu (or an assets font) laid out inside the element's rectangle,
// wrapped at its width, aligned, optionally shrunk to fit and given a drop shadow for legibility
// over the city.

#include <string>

#include "platform/ui/Graphic.h"

namespace tobbin {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FontStyle { Normal, Bold };

class Text : public Graphic {
public:
    Text();
    void populate(UiDrawContext& ctx) override;
    void awake() override;
    // The font size in use: fontSize, or 14 when fontSize cannot be used.
    int effectiveFontSize() const;

    std::string text;
    std::string font = "DejaVuSans";
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    bool wrap = true;
    // Shrinks the text until it fits the rectangle (not below 6).
    bool bestFit = false;
    vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.0f};  // alpha 0: no shadow
    vec2 shadowOffset{1.5f, -1.5f};

private:
    bool reported_ = false;
};

}  // namespace tobbin
