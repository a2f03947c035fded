/*
 * Picks multisampling and shadow map size from the GL renderer string, then lets the environment
 * settings change them. The one-argument chooseRenderQuality() reads the environment and hands it
 * to the longer overload, whose result depends on its arguments alone. withQualityLevel() takes a
 * finished choice, so Low and High replace the environment's values as well.
 */
#include "platform/render/RenderQuality.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/core/Log.h"

namespace tobbin {
namespace {

constexpr int kHighShadowMap = 2048;
constexpr int kLowShadowMap = 1024;
constexpr int kMaxSamples = 8;

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower() is undefined for negative values, so each char goes through unsigned char first.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A variable set to nothing counts as unset, so it keeps the automatic choice instead of being
// reported as unreadable. The view points at getenv()'s own text; nothing is copied.
std::optional<std::string_view> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string_view(v);
}

}  // namespace

std::string RenderQuality::describe() const {
    std::string shadows = shadowMapSize <= 0 ? "shadows off" : str("shadow map ", shadowMapSize);
    return str(samples > 1 ? str(samples, "x multisampling") : std::string("no multisampling"), ", ", shadows,
               softwareRenderer ? " (software renderer)" : "");
}

// Auto passes the automatic choice through unchanged, and softwareRenderer is kept at every level.
RenderQuality withQualityLevel(const RenderQuality& automatic, QualityLevel level) {
    RenderQuality q = automatic;
    if (level == QualityLevel::Low) {
        q.samples = 0;
        q.shadowMapSize = kLowShadowMap;
    } else if (level == QualityLevel::High) {
        q.samples = 4;
        q.shadowMapSize = kHighShadowMap;
    }
    return q;
}

const char* qualityLevelName(QualityLevel level) {
    switch (level) {
        case QualityLevel::Low:
            return "low";
        case QualityLevel::High:
            return "high";
        default:
            return "auto";
    }
}

bool isSoftwareRenderer(std::string_view glRenderer) {
    // The names below are in lower case and may stand anywhere in the string, since drivers add
    // versions and other details around them.
    std::string r = lower(glRenderer);
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
                             "microsoft basic render", "gdi generic", "apple software renderer"}) {
        if (r.find(name) != std::string::npos) return true;
    }
    return false;
}

RenderQuality chooseRenderQuality(std::string_view glRenderer, std::optional<std::string_view> msaa,
                                  std::optional<std::string_view> shadows, std::string* problems) {
    RenderQuality q;
    q.softwareRenderer = isSoftwareRenderer(glRenderer);
    if (q.softwareRenderer) {
        q.samples = 0;
        q.shadowMapSize = kLowShadowMap;
    }
    auto complain = [&](std::string text) {
        // Problems are joined into one text with "; " between them, after whatever the caller's
        // string already holds.
        if (problems) *problems += (problems->empty() ? "" : "; ") + text;
    };
    if (msaa) {
        int n = 0;
        auto [end, ec] = std::from_chars(msaa->data(), msaa->data() + msaa->size(), n);
        // from_chars() stops at the first character it cannot use, so the end is checked too: "4x"
        // reads as 4 but is refused. A number too large for int sets ec, while a readable 16 is
        // cut to 8.
        if (ec != std::errc() || end != msaa->data() + msaa->size() || n < 0) {
            complain(str("TOBBIN_MSAA '", *msaa, "' is not a number of samples (0 to ", kMaxSamples, ")"));
        } else {
            q.samples = std::min(n, kMaxSamples);
        }
    }
    if (shadows) {
        std::string s = lower(*shadows);
        if (s == "off" || s == "0") {
            q.shadowMapSize = 0;
        } else if (s == "low") {
            q.shadowMapSize = kLowShadowMap;
        } else if (s == "high" || s == "on") {
            q.shadowMapSize = kHighShadowMap;
        } else {
            complain(str("TOBBIN_SHADOWS '", *shadows, "' is not off, low or high"));
        }
    }
    return q;
}

RenderQuality chooseRenderQuality(std::string_view glRenderer) {
    std::string problems;
    RenderQuality q = chooseRenderQuality(glRenderer, env("TOBBIN_MSAA"), env("TOBBIN_SHADOWS"), &problems);
    if (!problems.empty()) Log::warning(problems + "; the setting is ignored");
    return q;
}

}  // namespace tobbin
