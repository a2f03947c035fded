#pragma once
// Builds objects from scene and template files. Nothing is woken here: a file is built in full,
// its references resolved, and only then handed to the runtime, so a bad file leaves the
// running scene untouched.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"

namespace tobbin {

class SceneLoader {
public:
    // Throws SceneError naming the file, the object path and the field.
    static std::unique_ptr<Scene> loadScene(const std::filesystem::path& file, std::string name,
                                            int buildIndex);
    static std::unique_ptr<GameObject> buildTemplate(std::string_view templateName);
    static bool templateExists(std::string_view templateName);
    static void clearCache();

    // Marks a template as being instanced for as long as it lives: its build and the waking of
    // what was built, which may instance further templates (a loadout's weapons). Instancing a
    // template already on the chain would never end, so that throws SceneError naming the chain
    // ("Hero -> Pistol -> Hero").
    class InstancingGuard {
    public:
        explicit InstancingGuard(std::string_view templateName);
        ~InstancingGuard();
        InstancingGuard(const InstancingGuard&) = delete;
        InstancingGuard& operator=(const InstancingGuard&) = delete;
    };

private:
    struct Build;
};

}  // namespace tobbin
