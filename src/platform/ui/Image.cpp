/*
 * Builds the triangles of a UI picture. populate works out the rectangle and colour, shrinks the
 * rectangle if the sprite's proportions are to be kept, selects the texture in the draw list, and
 * then adds a plain quad, up to nine slices or a partial fill. Shapes are computed in local units
 * and pass through the element's matrix one vertex at a time. Texture v runs downwards, so a
 * bottom edge has v = 1.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Registration.h"
#include "platform/render/FieldCheck.h"

namespace tobbin {

TOBBIN_REGISTER_ENUM(ImageType, {{"Simple", 0}, {"Sliced", 1}, {"Filled", 2}});
TOBBIN_REGISTER_ENUM(FillMethod, {{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}});

TOBBIN_REGISTER(Image) {
    t.base<Graphic>();
    t.field("sprite", &Image::sprite);
    t.field("imageType", &Image::type);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("fillAmount", &Image::fillAmount);
    t.field("fillClockwise", &Image::fillClockwise);
    t.field("preserveAspect", &Image::preserveAspect);
    t.field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

void Image::awake() {
    Graphic::awake();
    // Catches NaN as well as zero and negatives; drawSliced divides by this value.
    if (!(pixelsPerUnitMultiplier > 0.0f)) {
        reportBadField(*this, "pixelsPerUnitMultiplier", "must be above 0; 1 is used");
        pixelsPerUnitMultiplier = 1.0f;
    }
}

void Image::populate(UiDrawContext& ctx) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    UiRect r = rt->rect();
    vec4 col = drawColor();
    // Besides skipping invisible work, this protects the later divisions by the rectangle's width
    // and height.
    if (r.size.x <= 0.0f || r.size.y <= 0.0f || col.w <= 0.0f) return;
    Texture* tex = sprite.get();
    if (preserveAspect && tex && tex->height() > 0) {
        float aspect = static_cast<float>(tex->width()) / static_cast<float>(tex->height());
        vec2 s = r.size;
        if (s.x / s.y > aspect)
            s.x = s.y * aspect;
        else
            s.y = s.x / aspect;
        // The space left over is shared out by the pivot. A square sprite in a 200x100 rectangle
        // becomes 100 wide, and a pivot of 0.5 moves it 50 to the right.
        r.min += (r.size - s) * rt->pivot;
        r.size = s;
    }
    glm::mat4 m = transform().localToWorldMatrix();
    ctx.list->use(sprite.texture, ctx.camera, ctx.planeDistance);
    if (type == ImageType::Filled) {
        drawFilled(ctx, m, r, col);
    } else if (type == ImageType::Sliced && tex && tex->border() != vec4(0.0f)) {
        // Needs a loaded texture with a border, which the condition above ensures; without either,
        // a sliced image becomes the plain quad below.
        drawSliced(ctx, m, r, col);
    } else {
        vec2 a = r.min, b = r.max();
        ctx.list->addQuad(vertex(m, a, {0, 1}, col), vertex(m, {a.x, b.y}, {0, 0}, col),
                          vertex(m, b, {1, 0}, col), vertex(m, {b.x, a.y}, {1, 1}, col));
    }
}

void Image::drawSliced(UiDrawContext& ctx, const glm::mat4& m, UiRect r, const vec4& col) {
    Texture& tex = *sprite.get();
    vec4 px = tex.border();  // left, bottom, right, top
    vec2 texSize(static_cast<float>(tex.width()), static_cast<float>(tex.height()));
    vec4 units = px / pixelsPerUnitMultiplier;
    // Borders wider than the element shrink together, so small buttons stay round.
    float fit = std::min(
        {1.0f, r.size.x / std::max(units.x + units.z, 1e-3f), r.size.y / std::max(units.y + units.w, 1e-3f)});
    // Borders of 20 on both sides of an element 30 wide give 30 / 40 = 0.75, so each is drawn 15
    // wide. One factor serves both axes, which keeps the corners' proportions.
    units *= fit;
    float xs[4] = {r.min.x, r.min.x + units.x, r.max().x - units.z, r.max().x};
    float ys[4] = {r.min.y, r.min.y + units.y, r.max().y - units.w, r.max().y};
    // Taken from the unscaled pixel borders: shrinking a border changes its size on screen, not
    // the part of the texture it shows.
    float us[4] = {0.0f, px.x / texSize.x, 1.0f - px.z / texSize.x, 1.0f};
    float vs[4] = {1.0f, 1.0f - px.y / texSize.y, px.w / texSize.y, 0.0f};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Skips empty slices, such as the middle column when the borders meet.
            if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
            ctx.list->addQuad(vertex(m, {xs[x], ys[y]}, {us[x], vs[y]}, col),
                              vertex(m, {xs[x], ys[y + 1]}, {us[x], vs[y + 1]}, col),
                              vertex(m, {xs[x + 1], ys[y + 1]}, {us[x + 1], vs[y + 1]}, col),
                              vertex(m, {xs[x + 1], ys[y]}, {us[x + 1], vs[y]}, col));
        }
    }
}

void Image::drawFilled(UiDrawContext& ctx, const glm::mat4& m, UiRect r, const vec4& col) {
    float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0.0f) return;
    // Maps a point to its place in the full rectangle, so a partial fill cuts the sprite off
    // instead of squeezing it. A bar 200 wide at 0.25 from the left covers 50 units and shows u
    // from 0 to 0.25.
    auto uvOf = [&](vec2 p) { return vec2((p.x - r.min.x) / r.size.x, 1.0f - (p.y - r.min.y) / r.size.y); };
    if (fillMethod != FillMethod::Radial360) {
        vec2 a = r.min, b = r.max();
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 1)
                a.x = b.x - r.size.x * amount;
            else
                b.x = a.x + r.size.x * amount;
        } else {
            if (fillOrigin == 1)
                a.y = b.y - r.size.y * amount;
            else
                b.y = a.y + r.size.y * amount;
        }
        ctx.list->addQuad(vertex(m, a, uvOf(a), col), vertex(m, {a.x, b.y}, uvOf({a.x, b.y}), col),
                          vertex(m, b, uvOf(b), col), vertex(m, {b.x, a.y}, uvOf({b.x, a.y}), col));
        return;
    }
    // Radial: a fan from the centre over the rectangle's edge, from the origin side round by the
    // filled share of a turn.
    vec2 c = r.center(), half = r.size * 0.5f;
    const float starts[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    float start = starts[std::clamp(fillOrigin, 0, 3)];
    // Angles grow counter-clockwise with y up, so a clockwise fill sweeps negative. From the top
    // (90) with an amount of 0.25 it runs from 90 to 0, the upper right quarter.
    float sweep = 360.0f * amount * (fillClockwise ? -1.0f : 1.0f);
    // Follows the direction until it meets the nearer of the side and the top or bottom edge. A
    // component close to zero yields a huge distance, so the other one decides.
    auto edgePoint = [&](float deg) {
        vec2 d(std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad));
        float t = std::min(std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f,
                           std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f);
        return c + d * t;
    };
    std::vector<float> angles;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i)
        angles.push_back(start + sweep * static_cast<float>(i) / steps);
    // The rectangle's corners inside the sweep keep the edge straight between samples.
    for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
        // The corner's real angle depends on the proportions: about 26.6 degrees, not 45, in a
        // 200x100 rectangle.
        float ca =
            std::atan2(half.y * std::sin(corner * kDeg2Rad), half.x * std::cos(corner * kDeg2Rad)) * kRad2Deg;
        // atan2 stays within half a turn of zero while the sweep can run from -450 to 540, so
        // whole turns are added to find the corner inside it.
        for (int k = -2; k <= 2; ++k) {
            float a = ca + 360.0f * static_cast<float>(k);
            if ((sweep < 0 && a < start && a > start + sweep) ||
                (sweep > 0 && a > start && a < start + sweep)) {
                angles.push_back(a);
            }
        }
    }
    // The corners were appended after the samples; unless sorted into sweep order, the outline
    // would double back on itself.
    std::sort(angles.begin(), angles.end(), [&](float a, float b) { return sweep < 0 ? a > b : a < b; });
    std::vector<UiVertex> fan;
    fan.push_back(vertex(m, c, uvOf(c), col));
    for (float a : angles) {
        vec2 p = edgePoint(a);
        fan.push_back(vertex(m, p, uvOf(p), col));
    }
    ctx.list->addPolygon(fan.data(), fan.size());
}

}  // namespace tobbin
