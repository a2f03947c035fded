#pragma once
// The runtime that plays the part of a game engine: it owns the running scene, calls every
// component's hooks in one written-down order, and switches scenes. One frame is:
//   (1) as many fixed steps as the scaled time owes, each: every fixedUpdate, then the physics
//       step and its trigger and collision callbacks (a FixedStep hook);
//   (2) input events (Input hooks);  (3) every update;
//   (4) delayed calls, repeating calls and sequences that are due;  (5) every lateUpdate;
//   (6) objects destroyed during the frame go away, and a requested scene switch happens;
//   (7) rendering (Render hooks);  (8) the overlay pass: every onGui, then Overlay hooks.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Time.h"

namespace tobbin {

// An asynchronous scene load: progress rises over a few frames, then the scene switches.
struct AsyncLoad {
    std::string sceneName;
    float progress = 0.0f;
    bool isDone = false;
    bool failed = false;
    // While false the load holds at 0.9 and does not switch.
    bool allowSceneActivation = true;
};

class Runtime {
public:
    enum class Stage { FixedStep, Input, Render, Overlay, SceneLoaded };

    static Runtime& get();

    // One frame of the loop; dt is the real time since the last frame.
    void frame(float dt);
    bool inFrame() const { return inFrame_; }

    Scene& scene() { return *scene_; }
    // Loads a scene by name or build index. The file is read at once: a bad file is refused
    // (logged, false) and the running scene stays. Called inside a frame, the switch happens at
    // the end of that frame; outside one, at once.
    bool loadScene(std::string_view name);
    bool loadScene(int buildIndex);
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    bool reloadScene();
    // Installs an already built scene (tests build scenes in code).
    void setScene(std::unique_ptr<Scene> scene);
    std::vector<std::string> buildOrder() const;

    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // Builds a template's objects at a pose under an optional parent and wakes them; nullptr
    // (with the error logged) when the template cannot be used.
    GameObject* instantiate(std::string_view templateName, const vec3& position, const quat& rotation,
                            GameObject* parent = nullptr);
    void destroy(GameObject& object, float delay = 0.0f);
    void destroy(Component& component, float delay = 0.0f);

    Scheduler& scheduler() { return scheduler_; }

    int addHook(Stage stage, std::function<void()> fn);
    void removeHook(int id);

    // Drops the scene and every pending call and resets time: a fresh start for tests. Hooks stay.
    void reset();
    // True while the running scene is being torn down (a switch, a reload or a reset): contact
    // bookkeeping uses it to drop pairs quietly instead of calling into objects on their way out.
    bool unloadingScene() const { return unloading_; }

    // Runs one callback of a component. A MissingReference (or any other exception) ends that
    // callback only: it is logged with the component's type, object path and the callback's name.
    template <class F>
    static bool callSafely(Component& c, const char* callback, F&& fn) {
        try {
            fn();
            return true;
        } catch (const std::exception& e) {
            reportFailure(c, callback, e);
            return false;
        }
    }
    static void reportFailure(Component& c, const char* callback, const std::exception& e);

    // Lifecycle plumbing used by objects and components.
    void wakeTree(GameObject& root);
    void onActivationChanged(GameObject& object, bool nowActive);
    void onComponentEnabledChanged(Component& component);
    void onComponentAdded(Component& component);

private:
    Runtime();
    void fixedSteps();
    void runStarts();
    void runHooks(Stage stage);
    void processDestroyed();
    void processSceneSwitch();
    void advanceAsyncLoads();
    void unloadCurrent();
    void install(std::unique_ptr<Scene> scene);
    std::unique_ptr<Scene> buildScene(std::string_view name, int index);
    void teardown(GameObject& object);
    void teardown(Component& component);
    void callEnable(Component& c);
    void callDisable(Component& c);
    void registerHooks(Component& c);
    void compactLists();

    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> pendingScene_;
    Scheduler scheduler_;
    std::vector<Component*> fixedUpdates_, updates_, lateUpdates_, guis_, pendingStarts_;
    std::vector<GameObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    std::vector<std::shared_ptr<AsyncLoad>> asyncLoads_;
    std::map<AsyncLoad*, std::unique_ptr<Scene>> asyncScenes_;
    struct HookEntry {
        int id;
        Stage stage;
        std::function<void()> fn;
    };
    std::vector<HookEntry> hooks_;
    int nextHookId_ = 1;
    bool inFrame_ = false;
    bool listsDirty_ = false;
    bool unloading_ = false;
};

}  // namespace tobbin
