#include "app/AppOptions.h"
#include "platform/core/Log.h"

namespace tobbin {

// The windowed program comes with the renderer; until then every run is headless.
std::optional<int> runWindow(const AppOptions&) {
    Log::warning("this build has no window yet");
    return std::nullopt;
}

}  // namespace tobbin
