#pragma once
// The one owner of world state. Every engine system keeps process-wide state (the runtime's scene,
// the physics world's settings, the navigation mesh, input, the UI's pressed buttons, the roster of
// characters, recorded analytics ...), and class-wide instance holders keep components past their
// scene. Each of them enrolls here once, beside its own code, so that:
//   - a scene switch forgets the instances that belong to the scene;
//   - a world reset (a fresh start for a test, or a benchmark) clears all of it, scene first;
//   - the program's end tears it down in a safe order: the scene's objects first while every
//     system still lives, then the instances, then the systems in reverse order of their frame slots.
// Core knows the entries only as callbacks, so it includes nothing from the layers above it.

#include <functional>
#include <string>
#include <vector>

namespace tobbin {

class Component;

class World {
public:
    // How far an entry reaches.
    enum class Scope {
        Scene,    // forgotten at every scene switch (a class-wide instance of a scene's manager)
        World,    // cleared by a world reset: what a new launch of the game would not carry over
        Program,  // the program's settings (asset folder, store file, platform name, the log):
                  // chosen by the program or a test fixture, cleared by resetProgram() only
    };

    // Enrolls a system's state. `rank` orders the resets and the shutdown: higher ranks go first
    // (systems use the position of their frame slot, so later systems are cleared before the
    // earlier ones they may lean on). `shutdown` runs once at the program's end; it may be empty.
    // Returns true, so a registration can initialise a namespace-scope constant.
    static constexpr int kSceneOwner = 1 << 20;  // the runtime's rank: its scene goes before all else
    static bool enroll(std::string name, Scope scope, int rank, std::function<void()> reset,
                       std::function<void()> shutdown = {});

    // Enrolls a class-wide instance holder; `held` names what it still holds (nullptr when empty).
    static int enrollInstance(Scope scope, std::function<void()> forget,
                              std::function<const Component*()> held);
    static void withdrawInstance(int id);

    // A scene has been torn down: forget the instances that belonged to it.
    static void sceneUnloaded();
    // A fresh world: the scene goes (its objects torn down while the systems live), every instance
    // is forgotten, every World-scope system is cleared. Program settings stay.
    static void reset();
    // reset(), and the program's settings back to their defaults too: a test's clean slate.
    static void resetProgram();
    // The program's end: the world reset in teardown order, then every shutdown in rank order.
    // Safe to call more than once; after it, static destructors find nothing left to release.
    static void shutdown();

    // The types of the components class-wide instances still hold (for tests of the resets).
    static std::vector<std::string> heldInstances();
    static std::vector<std::string> enrolledSystems();
};

}  // namespace tobbin
