#pragma once
// How much the renderer asks of the machine, chosen from the GL renderer string when the window
// opens. A software renderer (Mesa's llvmpipe on a machine without a GPU driver) spends a third
// of its frame on 4x multisampling and a sixth on a 2048 shadow map, so it starts without
// multisampling and with a smaller map. TOBBIN_MSAA (samples, 0 for none) and TOBBIN_SHADOWS
// (off, low or high) override the choice.

#include <optional>
#include <string>
#include <string_view>

namespace tobbin {

struct RenderQuality {
    bool softwareRenderer = false;
    int samples = 4;           // multisampling; 0 or 1 for none
    int shadowMapSize = 2048;  // 0: no shadows drawn
    std::string describe() const;
};

// The player's choice in the settings. Auto is the machine's choice above (with the TOBBIN_MSAA and
// TOBBIN_SHADOWS overrides); Low draws without multisampling and with a 1024 shadow map, High with
// 4x multisampling and a 2048 map, on any machine.
enum class QualityLevel { Auto, Low, High };
RenderQuality withQualityLevel(const RenderQuality& automatic, QualityLevel level);
const char* qualityLevelName(QualityLevel level);

// Software rasterisers by the names their drivers give in GL_RENDERER.
bool isSoftwareRenderer(std::string_view glRenderer);

// `msaa` and `shadows` are the settings as given (environment), absent when unset. A setting that
// cannot be read is reported in `problems` and left out of the choice.
RenderQuality chooseRenderQuality(std::string_view glRenderer, std::optional<std::string_view> msaa,
                                  std::optional<std::string_view> shadows, std::string* problems = nullptr);

// The same, with the settings read from TOBBIN_MSAA and TOBBIN_SHADOWS; problems are logged.
RenderQuality chooseRenderQuality(std::string_view glRenderer);

}  // namespace tobbin
