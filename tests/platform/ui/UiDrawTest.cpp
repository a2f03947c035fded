/*
 * Checks the geometry that UI images, text and overlay labels turn into, by measuring triangles
 * instead of comparing pixels. Each test adds an element under the fixture's canvas, changes its
 * fields and calls drawn(), which rebuilds the draw list and reduces it to a total area and a
 * bounding box. The same element is measured again after each change, so a test's later steps
 * start from the state its earlier ones left. Positions are in screen pixels with y growing
 * upwards. The label test also runs whole frames and reads the batches themselves, because both
 * timing and draw order matter there.
 */
#include <gtest/gtest.h>

#include "platform/core/Assets.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/render/Graphics.h"
#include "platform/services/Platform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tobbin {
namespace {

// Builds UI elements in code on an overlay canvas at 1280x720 and reads back the triangles the
// renderer would get (no window needed).
class UiDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::get().reset();
        Input::reset();
        EventSystem::reset();
        Platform::setScreenSize(1280, 720);
        GameObject& c = Runtime::get().createObject("Canvas");
        c.addComponent<Canvas>();
        canvas = &c;
    }
    // Label requests live in Gui's static state and not in the scene, so they are cleared
    // separately or they could reach the next test.
    void TearDown() override {
        Gui::clear();
        Runtime::get().reset();
    }

    // A 200x200 element centred on the screen.
    template <class T>
    T& element(const char* name) {
        // With the default anchors the 200-unit square spans 540..740 by 260..460, the numbers the
        // tests below rely on.
        GameObject& o = Runtime::get().createObject(name, canvas);
        auto& r = o.addComponent<RectTransform>();
        r.sizeDelta = vec2(200.0f);
        return o.addComponent<T>();
    }

    // Area and bounding box of what was drawn.
    struct Shape {
        // The box starts inside out so that the first vertex replaces both corners. When nothing
        // is drawn it stays that way, so only the area means anything then.
        float area = 0.0f;
        vec2 min{1e9f}, max{-1e9f};
    };
    // Sums every triangle in the list, so overlapping ones count twice and anything drawn over a
    // panel still raises the area.
    static Shape drawn() {
        UiDrawList list;
        Graphics::buildUi(list);
        Shape s;
        for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
            vec2 a = list.vertices[list.indices[i]].position, b = list.vertices[list.indices[i + 1]].position,
                 c = list.vertices[list.indices[i + 2]].position;
            // Half the absolute cross product of two edges: the winding of a triangle makes no
            // difference.
            s.area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
            for (vec2 p : {a, b, c})
                s.min = glm::min(s.min, p), s.max = glm::max(s.max, p);
        }
        return s;
    }

    GameObject* canvas = nullptr;
};

TEST_F(UiDrawTest, FilledImagesCoverTheirShareFromTheirOrigin) {
    auto& img = element<Image>("Bar");
    img.type = ImageType::Filled;
    struct Case {
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        vec2 min, max;  // the drawn box (the element spans 540..740 by 260..460)
    };
    // Filling 0.7 from origin 0 ends at 540 + 0.7 * 200 = 680; filling 0.25 from origin 1 starts
    // at 740 - 50 = 690.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, true, 0.7f, {540, 260}, {680, 460}},
        {FillMethod::Horizontal, 1, true, 0.25f, {690, 260}, {740, 460}},
        {FillMethod::Vertical, 0, true, 0.5f, {540, 260}, {740, 360}},
        {FillMethod::Vertical, 1, true, 0.5f, {540, 360}, {740, 460}},
        // A quarter turn from the top, clockwise: the top-right quarter.
        {FillMethod::Radial360, 2, true, 0.25f, {640, 360}, {740, 460}},
        // From the bottom, anticlockwise: the bottom-right quarter.
        {FillMethod::Radial360, 0, false, 0.25f, {640, 260}, {740, 360}},
        {FillMethod::Radial360, 2, true, 0.5f, {640, 260}, {740, 460}},
    };
    for (const Case& c : cases) {
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.fillClockwise = c.clockwise;
        img.fillAmount = c.amount;
        Shape s = drawn();
        std::string what =
            str("method ", static_cast<int>(c.method), " origin ", c.origin, " amount ", c.amount);
        // The area catches what the box can't: a radial fill of the wrong shape may still touch
        // the same four sides. The tolerance of 40 is a thousandth of the full 40000.
        EXPECT_NEAR(s.area, 200.0f * 200.0f * c.amount, 40.0f) << what;
        EXPECT_NEAR(s.min.x, c.min.x, 0.5f) << what;
        EXPECT_NEAR(s.min.y, c.min.y, 0.5f) << what;
        EXPECT_NEAR(s.max.x, c.max.x, 0.5f) << what;
        EXPECT_NEAR(s.max.y, c.max.y, 0.5f) << what;
    }
    // The image still has the last case's radial fill, so both limits are checked on that method.
    img.fillAmount = 0.0f;
    EXPECT_EQ(drawn().area, 0.0f);
    img.fillAmount = 3.0f;  // out of range reads as full
    EXPECT_NEAR(drawn().area, 200.0f * 200.0f, 1.0f);
}

TEST_F(UiDrawTest, HiddenParentsDisabledImagesAndInvisibleColoursDrawNothing) {
    auto& img = element<Image>("Panel");
    EXPECT_NEAR(drawn().area, 40000.0f, 1.0f);
    img.setEnabled(false);
    EXPECT_EQ(drawn().area, 0.0f);
    // Each cause is undone before the next is tried, so that every zero has a single cause.
    img.setEnabled(true);
    img.color.w = 0.0f;
    EXPECT_EQ(drawn().area, 0.0f);
    img.color.w = 1.0f;
    canvas->setActive(false);
    EXPECT_EQ(drawn().area, 0.0f);
}

TEST_F(UiDrawTest, TextWrapsAtItsWidthAndSitsWhereItIsAligned) {
    auto& text = element<Text>("Caption");
    text.fontSize = 20;
    text.text = "WIN";
    text.alignment = TextAnchor::MiddleCenter;
    Shape one = drawn();
    ASSERT_GT(one.area, 0.0f) << "the DejaVu font must be installed";
    EXPECT_NEAR((one.min.x + one.max.x) * 0.5f, 640.0f, 3.0f);
    EXPECT_NEAR((one.min.y + one.max.y) * 0.5f, 360.0f, 6.0f);
    // The height of one drawn line, used below as the measure for the wrapped text.
    float lineHeight = one.max.y - one.min.y;

    text.text = "A LONGER LINE THAT CANNOT FIT INTO TWO HUNDRED UNITS";
    Shape wrapped = drawn();
    EXPECT_GE(wrapped.min.x, 540.0f - 0.5f);
    EXPECT_LE(wrapped.max.x, 740.0f + 0.5f);
    EXPECT_GT(wrapped.max.y - wrapped.min.y, lineHeight * 2.0f) << "three lines or more";

    text.wrap = false;
    EXPECT_GT(drawn().max.x - drawn().min.x, 300.0f) << "one long line runs past the box";

    text.wrap = true;
    text.text = "WIN";
    text.alignment = TextAnchor::UpperLeft;
    Shape corner = drawn();
    // The upper left corner of the element is (540, 460), since the top is the larger y.
    EXPECT_NEAR(corner.min.x, 540.0f, 3.0f);
    EXPECT_NEAR(corner.max.y, 460.0f, 6.0f);
}

TEST_F(UiDrawTest, AnOverlayLabelDrawsFromTheTopLeftOverTheCanvasesUntilItIsNoLongerAskedFor) {
    auto& panel = element<Image>("Panel");
    // The panel fills the screen, giving a known area of 921600 that any glyph drawn over it would
    // exceed.
    panel.gameObject().getComponent<RectTransform>()->sizeDelta = vec2(1280.0f, 720.0f);
    // Asked for in the overlay pass of a frame, shown once that pass is over.
    Gui::setColor(vec4(0, 0, 0, 1));
    // The label's rectangle is measured down from the top: y 30 to 50 here becomes 690 down to 670
    // in the vertices checked below.
    Gui::label({{10.0f, 30.0f}, {200.0f, 20.0f}}, "FPS: 60.0");
    EXPECT_NEAR(drawn().area, 1280.0f * 720.0f, 1.0f) << "not before the pass is over";
    Runtime::get().frame(1.0f / 60.0f);
    UiDrawList list;
    Graphics::buildUi(list);
    // Stops the test here if there is no batch beyond the panel's, before back() is read.
    ASSERT_GE(list.batches.size(), 2u);
    const UiBatch& last = list.batches.back();
    ASSERT_TRUE(last.texture) << "the label's glyphs come last, over the panel";
    // Its glyphs lie within the 200 x 20 box whose top edge is 30 pixels below the screen's top.
    vec2 lo{1e9f}, hi{-1e9f};
    // A batch is a range of the shared index list, so this visits the label's vertices and none of
    // the panel's.
    for (uint32_t i = last.firstIndex; i < last.firstIndex + last.indexCount; ++i) {
        const UiVertex& v = list.vertices[list.indices[i]];
        lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
        EXPECT_EQ(v.color, vec4(0, 0, 0, 1));
    }
    EXPECT_GE(lo.x, 10.0f);
    EXPECT_LE(hi.x, 210.0f);
    EXPECT_GE(lo.y, 720.0f - 50.0f);
    EXPECT_LE(hi.y, 720.0f - 30.0f);
    EXPECT_GT(hi.x - lo.x, 40.0f) << "the whole text, not one glyph";
    // The next pass asks for nothing: the label is gone.
    Runtime::get().frame(1.0f / 60.0f);
    EXPECT_NEAR(drawn().area, 1280.0f * 720.0f, 1.0f);
}

}  // namespace
}  // namespace tobbin
