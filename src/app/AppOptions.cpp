/*
 * Picks the scene the game starts with; one named in the options is tried even when the build
 * order is empty, as only the fallback to index 0 needs that list.
 */
#include "app/AppOptions.h"

#include <iostream>

#include "platform/core/Assets.h"
#include "platform/core/Runtime.h"

namespace tobbin {

bool loadStartScene(const AppOptions& options) {
    auto& rt = Runtime::get();
    if (options.scene) return rt.loadScene(*options.scene);
    if (rt.buildOrder().empty()) {
        std::cerr << "tobbin: no scenes in " << (Assets::root() / "scenes" / "build.json").string()
                  << " yet; the game starts with an empty scene\n";
        return false;
    }
    return rt.loadScene(0);
}

}  // namespace tobbin
