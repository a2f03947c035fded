#pragma once
// The runtime that plays the part of a game engine: it owns the running scene, calls every
// component's hooks and every engine system in one written-down order, and switches scenes.
//
// The frame is one list of slots (Slot below, in the order they run). The runtime does its own
// part of a slot (the components' hooks, the timing step, destruction, the scene switch) and then
// runs the engine system registered in it, so the order is the list's, never the order in which
// the systems happened to register. The fixed-step slots repeat as many times as the scaled time
// owes, before the rest of the frame runs once.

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

// The slots of one frame, in order.
enum class Slot : int {
    // Each fixed step (as many as the scaled time owes):
    FixedUpdate,      // components' fixedUpdate (a component that has not started starts first)
    DriverInput,      // drivers write their vehicles' control records
    VehicleModels,    // car and bike models turn those records into wheel torque and steering
    PhysicsStep,      // the simulation advances one fixed step
    ContactDelivery,  // the trigger and collision callbacks of that step
    // Then once:
    BodyPoses,    // blended poses of interpolated bodies for what this frame shows
    Input,        // this frame's keys, buttons, axes and pointers
    NavCrowd,     // navigation agents move, so updates see where they are this frame
    Update,       // components' start (when due), then update
    Calls,        // delayed calls, repeating calls and sequences that are due
    LateUpdate,   // components' lateUpdate
    Animation,    // animators pose their rigs
    Audio,        // voices follow their sources and the listener
    Destruction,  // objects and components destroyed during the frame go away
    SceneSwitch,  // an asynchronous load advances; a requested scene switch happens
    Render,       // visibility, and drawing when there is a window
    UiPass,       // every onGui, then the UI systems
    FrameEnd,     // this frame's input edges are cleared
};
inline constexpr int kSlotCount = static_cast<int>(Slot::FrameEnd) + 1;
inline constexpr Slot kFirstFrameSlot = Slot::BodyPoses;  // the first slot after the fixed steps
const char* slotName(Slot slot);

class Runtime {
public:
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

    // Registers an engine system's work in its slot of the frame (a slot holds one engine system).
    int addSystem(Slot slot, std::function<void()> fn);
    // Something that watches a slot (a test's probe, a tool): it runs after the slot's system,
    // whenever that system registered, in the order added.
    int addProbe(Slot slot, std::function<void()> fn);
    // Runs once a scene has been installed and woken (the navigation mesh builds then).
    int addSceneLoaded(std::function<void()> fn);
    void removeSystem(int id);

    // The one world reset (World::reset): the scene, every pending call, time, the class-wide
    // instances and every engine system's world state. Registered systems stay.
    void reset();
    // The program's end (World::shutdown): the scene is torn down while the systems live.
    static void shutdown();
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
    void runSlot(Slot slot);
    void runSystems(int slot);
    void runEntries(int slot, bool probes);
    void clearWorld();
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
    struct SystemEntry {
        int id;
        int slot;  // kSlotCount: the scene-loaded event
        bool probe;
        std::function<void()> fn;
    };
    std::vector<SystemEntry> systems_;
    int nextSystemId_ = 1;
    bool inFrame_ = false;
    bool unloading_ = false;
};

}  // namespace tobbin
