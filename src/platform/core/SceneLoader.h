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

private:
    struct Build;
};

}  // namespace tobbin
