/*
 * Runs the game: it owns the current scene, the frame with its ordered slots, and the life of
 * objects and components. Each frame advances the clocks, runs the fixed-step slots as often as
 * the accumulated time asks, then the remaining slots once. Objects enter by creation, instancing
 * or a scene install; their components get awake, then onEnable, and wait in pendingStarts_ for
 * start. Destroying and in-frame scene loading only queue work, because callbacks of the current
 * scene may still be on the stack; later slots tear down, free and switch. The hook lists hold raw
 * pointers, so they are compacted before component memory is freed.
 */
#include "platform/core/Runtime.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/Assets.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"

namespace tobbin {

Runtime& Runtime::get() {
    static Runtime runtime;
    return runtime;
}

// Starts with an empty scene so that scene_ can be dereferenced before anything is loaded.
// clearWorld is handed to World here, which is how reset() and shutdown() are tied to it.
Runtime::Runtime() : scene_(std::make_unique<Scene>()) {
    World::enroll("runtime", World::Scope::World, World::kSceneOwner, [this] { clearWorld(); });
}

const char* slotName(Slot slot) {
    // Names match Slot by position, so a slot added or moved in the enum needs the same change
    // here. One name too few still compiles and leaves a null pointer at the end.
    static constexpr const char* kNames[kSlotCount] = {
        "fixed update", "driver input", "vehicle models", "physics step", "contact delivery",
        "body poses",   "input",        "nav crowd",      "update",       "calls and sequences",
        "late update",  "animation",    "audio",          "destruction",  "scene switch",
        "render",       "UI pass",      "frame end"};
    int i = static_cast<int>(slot);
    return i >= 0 && i < kSlotCount ? kNames[i] : "?";
}

void Time::setTimeScale(float scale) {
    // Zero is accepted and acts as a pause: deltaTime becomes 0 and no fixed step falls due, while
    // the per-frame slots go on running.
    if (!std::isfinite(scale) || scale < 0.0f) {
        Log::error(str("time scale ", scale, " refused; it stays ", s_.timeScale));
        return;
    }
    s_.timeScale = scale;
}

void Runtime::reportFailure(Component& c, const char* callback, const std::exception& e) {
    const char* kind = dynamic_cast<const MissingReference*>(&e) ? "MissingReference" : "error";
    Log::error(str(kind, " in ", c.describe(), " during ", callback, ": ", e.what()));
}

// ---- The frame ----

void Runtime::frame(float dt) {
    // A NaN, infinite or negative dt becomes 0, not the maximum, and the frame still runs its
    // slots.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    // Clamp before the accumulator sees it: a long hitch must not turn into a spiral of steps.
    dt = std::min(dt, Time::kMaximumDeltaTime);
    auto& t = Time::s_;
    // While this is set, loadScene(name) parks the built scene in pendingScene_ instead of
    // installing it under the running callbacks.
    inFrame_ = true;
    t.frameCount++;
    t.unscaledDeltaTime = dt;
    // With dt 0.02 and a time scale of 0.5, deltaTime is 0.01 while unscaledDeltaTime stays 0.02.
    t.deltaTime = dt * t.timeScale;
    t.unscaledTime += dt;
    t.time += t.deltaTime;

    // What was enabled since the last frame starts before this frame's first hook.
    runStarts();
    fixedSteps();
    // Slots below kFirstFrameSlot belong to the fixed step and have already run, perhaps several
    // times or not at all.
    for (int slot = static_cast<int>(kFirstFrameSlot); slot < kSlotCount; ++slot)
        runSlot(static_cast<Slot>(slot));
    inFrame_ = false;
}

void Runtime::fixedSteps() {
    auto& t = Time::s_;
    // Scaled time is saved up and spent in whole steps. With a step of 0.02 and a deltaTime of
    // 0.05, two steps run and 0.01 is carried into the next frame.
    t.accumulator += t.deltaTime;
    // The small tolerance lets a step run when rounding leaves the sum a hair short of it. The
    // subtraction can then go slightly below zero, which is why the rest is raised to 0 after the
    // loop.
    while (t.accumulator >= t.fixedDeltaTime - 1e-7) {
        t.accumulator -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        for (int slot = 0; slot < static_cast<int>(kFirstFrameSlot); ++slot)
            runSlot(static_cast<Slot>(slot));
        t.inFixedStep = false;
    }
    if (t.accumulator < 0) t.accumulator = 0;
}

// The runtime's own part of a slot, then the system registered in it.
void Runtime::runSlot(Slot slot) {
    switch (slot) {
        case Slot::FixedUpdate:
            // A component created during the last step (a rocket fired from a contact callback) starts
            // before its first fixedUpdate.
            runStarts();
            // By index, with the size read each turn: a callback may create components, and
            // registerHooks then appends to this very list, which would invalidate iterators. The
            // other hook loops do the same.
            for (size_t i = 0; i < fixedUpdates_.size(); ++i) {
                Component* c = fixedUpdates_[i];
                if (c->runnable()) callSafely(*c, "fixedUpdate", [c] { c->fixedUpdate(); });
            }
            break;
        case Slot::Update:
            runStarts();
            for (size_t i = 0; i < updates_.size(); ++i) {
                Component* c = updates_[i];
                if (c->runnable()) callSafely(*c, "update", [c] { c->update(); });
            }
            break;
        case Slot::Calls:
            scheduler_.step();
            break;
        case Slot::LateUpdate:
            for (size_t i = 0; i < lateUpdates_.size(); ++i) {
                Component* c = lateUpdates_[i];
                if (c->runnable()) callSafely(*c, "lateUpdate", [c] { c->lateUpdate(); });
            }
            break;
        case Slot::Destruction:
            processDestroyed();
            break;
        case Slot::SceneSwitch:
            // Loads advance first, so an asynchronous scene that becomes ready to activate is
            // installed in this same slot and not a frame later.
            advanceAsyncLoads();
            processSceneSwitch();
            break;
        case Slot::UiPass:
            for (size_t i = 0; i < guis_.size(); ++i) {
                Component* c = guis_[i];
                if (c->runnable()) callSafely(*c, "onGui", [c] { c->onGui(); });
            }
            break;
        default:
            break;
    }
    runSystems(static_cast<int>(slot));
}

void Runtime::runStarts() {
    if (pendingStarts_.empty()) return;
    // start() may enable more components; they wait for the next pass.
    auto pending = std::move(pendingStarts_);
    // A moved-from vector has no guaranteed content; clearing it makes sure that what start() adds
    // lands in an empty list.
    pendingStarts_.clear();
    for (Component* c : pending) {
        // A component enabled, disabled and enabled again before its start is queued twice; the
        // started_ test drops the second entry.
        if (c->destroyed_ || c->started_) continue;
        // Switched off before its start came: it keeps its place in the queue and is tried again
        // on each pass until it is active.
        if (!c->isActiveAndEnabled()) {
            pendingStarts_.push_back(c);
            continue;
        }
        // Set before the call, so a start() that throws is not repeated, and toggling the
        // component inside start() does not queue it again.
        c->started_ = true;
        callSafely(*c, "start", [c] { c->start(); });
    }
}

int Runtime::addSystem(Slot slot, std::function<void()> fn) {
    // addSystem, addProbe and addSceneLoaded draw ids from one counter, so removeSystem can take
    // an id from any of them.
    int id = nextSystemId_++;
    systems_.push_back({id, static_cast<int>(slot), false, std::move(fn)});
    return id;
}

int Runtime::addProbe(Slot slot, std::function<void()> fn) {
    int id = nextSystemId_++;
    systems_.push_back({id, static_cast<int>(slot), true, std::move(fn)});
    return id;
}

int Runtime::addSceneLoaded(std::function<void()> fn) {
    int id = nextSystemId_++;
    // kSlotCount serves as a slot number past the last real one. The frame loop stops before it,
    // so these entries run only when install() asks for them.
    systems_.push_back({id, kSlotCount, false, std::move(fn)});
    return id;
}

void Runtime::removeSystem(int id) {
    std::erase_if(systems_, [id](const SystemEntry& h) { return h.id == id; });
}

// Systems are made lazily (the physics world with the first collider), so a probe may have
// registered before the system it watches: the slot's systems run first, then its probes.
void Runtime::runSystems(int slot) {
    runEntries(slot, false);
    runEntries(slot, true);
}

void Runtime::runEntries(int slot, bool probes) {
    // By index: a system may add or remove systems while it runs.
    for (size_t i = 0; i < systems_.size(); ++i) {
        if (systems_[i].slot != slot || systems_[i].probe != probes) continue;
        // One failing entry is logged and the loop goes on with the next; the entry stays
        // registered and is called again next time.
        try {
            systems_[i].fn();
        } catch (const std::exception& e) {
            Log::error(str("engine step failed in ",
                           slot < kSlotCount ? slotName(static_cast<Slot>(slot)) : "scene loaded", ": ",
                           e.what()));
        }
    }
}

// ---- Lifecycle ----

void Runtime::registerHooks(Component& c) {
    // Callers set awoken_ first and pass a component only once, so each list holds it once, in
    // wake order. Disabling does not take it out of the lists.
    uint32_t hooks = c.type_->hooks;
    if (hooks & kHookFixedUpdate) fixedUpdates_.push_back(&c);
    if (hooks & kHookUpdate) updates_.push_back(&c);
    if (hooks & kHookLateUpdate) lateUpdates_.push_back(&c);
    if (hooks & kHookGui) guis_.push_back(&c);
}

void Runtime::callEnable(Component& c) {
    // Makes repeated calls harmless: wakeTree and onActivationChanged may both reach the same
    // component, yet onEnable runs once until callDisable clears the flag.
    if (c.enabledCalled_ || c.destroyed_ || !c.awoken_) return;
    c.enabledCalled_ = true;
    callSafely(c, "onEnable", [&] { c.onEnable(); });
    // Checked after onEnable. A component that has already started gets onEnable again on later
    // activations, but never a second start.
    if (!c.started_) pendingStarts_.push_back(&c);
}

void Runtime::callDisable(Component& c) {
    // onDisable is only the counterpart of an earlier onEnable; a component that was never enabled
    // gets none.
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    callSafely(c, "onDisable", [&] { c.onDisable(); });
}

namespace {
void preOrder(GameObject& o, bool activeOnly, const std::function<void(GameObject&)>& fn) {
    // An inactive object cuts off its whole subtree, since nothing below it can be active in the
    // hierarchy.
    if (activeOnly && !o.activeInHierarchy()) return;
    fn(o);
    for (size_t i = 0; i < o.childCount(); ++i)
        preOrder(*o.child(i), activeOnly, fn);
}
}  // namespace

// Wakes an object tree that has just joined the running scene: every active component gets
// awake in file order, then every enabled one onEnable. Inactive parts wake when they turn on.
void Runtime::wakeTree(GameObject& root) {
    // Inactive parts are marked too, so that an object later created under one of them goes
    // through wakeTree and is marked live as well.
    preOrder(root, false, [](GameObject& o) { o.live_ = true; });
    std::vector<Component*> woken;
    preOrder(root, true, [&](GameObject& o) {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            // Skips what is already awake, such as a component that another awake added to an
            // active object: onComponentAdded woke it at once.
            if (c.awoken_ || c.destroyed_) continue;
            c.awoken_ = true;
            registerHooks(c);
            callSafely(c, "awake", [&] { c.awake(); });
            woken.push_back(&c);
        }
    });
    for (Component* c : woken) {
        // Tested again because any awake in between may have disabled the component, detached it
        // or switched its object off.
        if (c->enabled_ && c->gameObject_ && c->gameObject_->activeInHierarchy_) callEnable(*c);
    }
}

void Runtime::onActivationChanged(GameObject& object, bool nowActive) {
    if (nowActive) {
        // The caller must have updated activeInHierarchy_ already: the wake walk visits only
        // active objects.
        wakeTree(object);
        // Components that were awake before the object went inactive only need onEnable.
        preOrder(object, true, [&](GameObject& o) {
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component& c = *o.components_[i];
                if (c.enabled_) callEnable(c);
            }
        });
    } else {
        // Walks inactive objects too; they already read as inactive here, and an active-only walk
        // would stop at the first one.
        preOrder(object, false, [&](GameObject& o) {
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component& c = *o.components_[i];
                callDisable(c);
                // An object switched off ends the sequences its components were running.
                if (c.awoken_) scheduler_.stopAll(c);
            }
        });
    }
}

void Runtime::onComponentEnabledChanged(Component& c) {
    // A component not yet awake needs nothing now: the wake reads enabled_ when its turn comes.
    // Unlike switching off the object, disabling a component leaves its sequences running.
    if (!c.awoken_ || !c.gameObject_->activeInHierarchy_) return;
    if (c.enabled_) {
        callEnable(c);
    } else {
        callDisable(c);
    }
}

void Runtime::onComponentAdded(Component& c) {
    // On an inactive object the component waits; wakeTree gives it awake when the object is
    // switched on.
    if (!c.gameObject_->activeInHierarchy_) return;
    c.awoken_ = true;
    registerHooks(c);
    callSafely(c, "awake", [&] { c.awake(); });
    if (c.enabled_ && c.gameObject_ && c.gameObject_->activeInHierarchy_) callEnable(c);
}

// ---- Objects ----

GameObject& Runtime::createObject(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(std::move(name));
    // Taken before the unique_ptr is moved; the object itself stays at the same heap address.
    GameObject& ref = *object;
    if (parent) {
        ref.parent_ = parent;
        ref.scene_ = parent->scene_;
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(object));
    } else {
        ref.scene_ = scene_.get();
        scene_->roots_.push_back(std::move(object));
    }
    // Under a parent that is not live yet nothing wakes here; the child wakes with the parent's
    // tree.
    if (!parent || parent->live_) wakeTree(ref);
    return ref;
}

GameObject* Runtime::instantiate(std::string_view templateName, const vec3& position, const quat& rotation,
                                 GameObject* parent) {
    std::unique_ptr<GameObject> built;
    // Held through the wake below: an awake that instances this template again is a cycle.
    std::optional<SceneLoader::InstancingGuard> instancing;
    try {
        // Built inside the try so that a refusal is logged like a failed build, while the optional
        // keeps the guard alive until the function returns.
        instancing.emplace(templateName);
        built = SceneLoader::buildTemplate(templateName);
    } catch (const std::exception& e) {
        Log::error(str("could not instantiate template '", templateName, "': ", e.what()));
        return nullptr;
    }
    GameObject& ref = *built;
    // For a root, local and world pose are the same. Under a parent both are set again below, once
    // the link exists to convert them.
    built->transform_.setLocalPosition(position);
    built->transform_.setLocalRotation(rotation);
    if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(std::move(built));
        ref.setSceneRecursive(parent->scene_);
        // The pose is given in world space.
        ref.transform_.setPosition(position);
        ref.transform_.setRotation(rotation);
    } else {
        scene_->roots_.push_back(std::move(built));
        ref.setSceneRecursive(scene_.get());
    }
    // Must come before the wake, which gives awake only to objects already marked active in the
    // hierarchy.
    ref.refreshActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
    if (!parent || parent->live_) wakeTree(ref);
    return &ref;
}

void Runtime::destroy(GameObject& object, float delay) {
    if (delay > 0.0f) {
        GameObject* target = &object;
        // The lambda holds a raw pointer, so the call is registered with the object's life token.
        // When due, it comes back here without a delay and is queued.
        scheduler_.callLater(
            delay, [this, target] { destroy(*target); }, object.lifeToken());
        return;
    }
    // A second request for the same object is ignored, so the queue holds it once. The object
    // stays in memory until processDestroyed runs.
    if (object.destroyRequested_) return;
    object.destroyRequested_ = true;
    destroyObjects_.push_back(&object);
}

void Runtime::destroy(Component& component, float delay) {
    if (delay > 0.0f) {
        Component* target = &component;
        scheduler_.callLater(
            delay, [this, target] { destroy(*target); }, component.lifeToken());
        return;
    }
    if (component.destroyed_) return;
    // Set at once, unlike for objects: from here on runStarts and callEnable pass the component
    // over, though onDisable and onDestroy wait for processDestroyed.
    component.destroyed_ = true;
    destroyComponents_.push_back(&component);
}

// The way out for one component: onDisable, onDestroy, its calls and sequences stop, and every
// reference to it reads as gone. Its memory stays while a class-wide instance holds it.
void Runtime::teardown(Component& c) {
    c.destroyed_ = true;
    // A component that never woke gets neither onDisable nor onDestroy.
    if (c.awoken_) {
        callDisable(c);
        callSafely(c, "onDestroy", [&] { c.onDestroy(); });
    }
    scheduler_.cancel(c);
    scheduler_.stopAll(c);
    // Comes last, so the component's own callbacks run before references to it read as gone.
    c.markDead();
}

void Runtime::teardown(GameObject& object) {
    preOrder(object, false, [&](GameObject& o) {
        o.destroyRequested_ = true;
        for (size_t i = 0; i < o.components_.size(); ++i)
            teardown(*o.components_[i]);
    });
    // A second walk, so that the objects of the tree still count as alive during every onDestroy
    // in it, whichever part goes first.
    preOrder(object, false, [](GameObject& o) { o.markDead(); });
}

void Runtime::processDestroyed() {
    const bool any = !destroyObjects_.empty() || !destroyComponents_.empty();
    // Destruction may destroy more (an onDestroy that removes a neighbour): loop until quiet.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        // The queues are emptied before any callback runs, so what an onDestroy adds goes to the
        // next round of the loop.
        auto components = std::move(destroyComponents_);
        destroyComponents_.clear();
        auto objects = std::move(destroyObjects_);
        destroyObjects_.clear();

        for (Component* c : components) {
            if (c->alive()) teardown(*c);
        }
        std::vector<GameObject*> removed;
        for (GameObject* o : objects) {
            // A child of an object already gone went with it.
            bool covered = false;
            // With a parent queued before its child, the parent's teardown already took the child,
            // and erasing the parent frees both.
            for (GameObject* r : removed)
                covered = covered || r == o || o->isDescendantOf(*r);
            if (covered || !o->alive()) continue;
            teardown(*o);
            removed.push_back(o);
        }
        // The per-hook lists must forget them before their memory goes.
        compactLists();
        // Components are detached before the objects are freed, because this step still reads
        // their owner.
        for (Component* c : components) {
            GameObject* owner = c->gameObject_;
            // The owner is going as well, and its component list goes with it.
            if (!owner || !owner->alive()) continue;
            auto& list = owner->components_;
            auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
            if (it != list.end()) {
                // Cleared because the component can outlive the erase while a class-wide instance
                // holds it, and must not point at an owner that may go first.
                c->gameObject_ = nullptr;
                list.erase(it);
            }
        }
        for (GameObject* o : removed) {
            auto& from = o->parent_ ? o->parent_->children_ : o->scene_->roots_;
            auto it = std::find_if(from.begin(), from.end(), [o](auto& p) { return p.get() == o; });
            // The erased unique_ptr owns the object, so this frees it with its children and its
            // hold on their components.
            if (it != from.end()) from.erase(it);
        }
    }
    // The delayed calls of what went are dropped now, not when they fall due.
    if (any) scheduler_.dropDead();
}

void Runtime::compactLists() {
    // One flag covers both routes, since teardown also sets it on the components of a destroyed
    // object. The test reads through the pointers, so it has to run while their memory still
    // exists.
    auto dead = [](Component* c) { return c->destroyed_; };
    std::erase_if(fixedUpdates_, dead);
    std::erase_if(updates_, dead);
    std::erase_if(lateUpdates_, dead);
    std::erase_if(guis_, dead);
    std::erase_if(pendingStarts_, dead);
}

// ---- Scenes ----

std::vector<std::string> Runtime::buildOrder() const {
    return Assets::buildOrder();
}

std::unique_ptr<Scene> Runtime::buildScene(std::string_view name, int index) {
    // The name becomes part of a file path, so it is checked before any path is made from it.
    if (!Assets::isSafeName(name)) {
        Log::error(str("could not load scene '", name, "': not a scene name"));
        return nullptr;
    }
    auto order = Assets::buildOrder();
    if (index < 0) {
        auto it = std::find(order.begin(), order.end(), name);
        // A scene missing from the build order can still load; it just carries index -1.
        index = it == order.end() ? -1 : static_cast<int>(it - order.begin());
    }
    try {
        return SceneLoader::loadScene(Assets::scenePath(name), std::string(name), index);
    } catch (const std::exception& e) {
        Log::error(str("could not load scene '", name, "': ", e.what()));
        return nullptr;
    }
}

bool Runtime::loadScene(std::string_view name) {
    auto built = buildScene(name, -1);
    if (!built) return false;
    // The file is read and built either way, so true means the build succeeded, not that the scene
    // is running. A second load in the same frame replaces the parked one.
    if (inFrame_) {
        pendingScene_ = std::move(built);
    } else {
        install(std::move(built));
    }
    return true;
}

bool Runtime::loadScene(int buildIndex) {
    auto order = Assets::buildOrder();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(order.size())) {
        Log::error(str("could not load scene ", buildIndex, ": the build has ", order.size(), " scenes"));
        return false;
    }
    return loadScene(order[buildIndex]);
}

bool Runtime::reloadScene() {
    if (scene_->name().empty()) {
        Log::error("reload: no scene file is loaded");
        return false;
    }
    return loadScene(scene_->name());
}

std::shared_ptr<AsyncLoad> Runtime::loadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncLoad>();
    op->sceneName = std::string(name);
    // Nothing is read yet. The caller shares the handle, follows its progress and can hold the
    // switch back through allowSceneActivation.
    asyncLoads_.push_back(op);
    return op;
}

// An asynchronous load reads its file on its first frame, climbs to 0.9 over the next ones and
// switches once activation is allowed, so a loading bar has a few frames to show.
void Runtime::advanceAsyncLoads() {
    for (auto& op : asyncLoads_) {
        if (op->isDone) continue;
        // Progress 0 doubles as the mark for "not read yet". Successive frames show 0.3, 0.6 and
        // 0.9, and the fourth can switch.
        if (op->progress == 0.0f) {
            auto built = buildScene(op->sceneName, -1);
            if (!built) {
                op->failed = true;
                op->isDone = true;
                continue;
            }
            asyncScenes_[op.get()] = std::move(built);
            op->progress = 0.3f;
        } else if (op->progress < 0.9f) {
            op->progress = std::min(0.9f, op->progress + 0.3f);
        } else if (op->allowSceneActivation && !pendingScene_) {
            pendingScene_ = std::move(asyncScenes_[op.get()]);
            asyncScenes_.erase(op.get());
            op->progress = 1.0f;
            op->isDone = true;
        }
    }
    std::erase_if(asyncLoads_, [this](auto& op) { return op->isDone && !asyncScenes_.count(op.get()); });
}

void Runtime::processSceneSwitch() {
    if (!pendingScene_) return;
    // The move empties pendingScene_ before install() runs, so an awake in the new scene can park
    // another one for the next switch.
    install(std::move(pendingScene_));
}

void Runtime::unloadCurrent() {
    // Copied first, because an onDestroy may create root objects and so move the storage of
    // roots_.
    std::vector<GameObject*> roots;
    for (auto& r : scene_->roots_)
        roots.push_back(r.get());
    unloading_ = true;
    for (GameObject* r : roots)
        teardown(*r);
    unloading_ = false;
    compactLists();
    // Entries still queued point into the tree freed below, so they must not survive it.
    destroyObjects_.clear();
    destroyComponents_.clear();
    scene_->roots_.clear();
}

void Runtime::install(std::unique_ptr<Scene> scene) {
    // The old scene is torn down while scene_ still points to it, so its onDestroy callbacks see
    // their own scene as the current one.
    unloadCurrent();
    World::sceneUnloaded();
    scene_ = std::move(scene);
    Time::s_.levelLoadTime = Time::s_.time;
    for (size_t i = 0; i < scene_->roots_.size(); ++i) {
        GameObject& root = *scene_->roots_[i];
        root.setSceneRecursive(scene_.get());
        root.refreshActiveInHierarchy(true);
        preOrder(root, false, [](GameObject& o) { o.live_ = true; });
    }
    // Awake for the whole scene in file order first, then onEnable: a component's awake may
    // look at any other object of the scene.
    std::vector<Component*> woken;
    // One walk over all roots instead of wakeTree for each, which would enable the first root's
    // components before the second root's were awake.
    for (size_t i = 0; i < scene_->roots_.size(); ++i) {
        preOrder(*scene_->roots_[i], true, [&](GameObject& o) {
            for (size_t k = 0; k < o.components_.size(); ++k) {
                Component& c = *o.components_[k];
                if (c.awoken_) continue;
                c.awoken_ = true;
                registerHooks(c);
                callSafely(c, "awake", [&] { c.awake(); });
                woken.push_back(&c);
            }
        });
    }
    for (Component* c : woken) {
        if (c->enabled_ && c->gameObject_ && c->gameObject_->activeInHierarchy_) callEnable(*c);
    }
    // Runs the entries from addSceneLoaded. Awake and onEnable are done by now, but start() still
    // waits for the next runStarts.
    runSystems(kSlotCount);
}

void Runtime::setScene(std::unique_ptr<Scene> scene) {
    // Switches at once, even inside a frame, unlike loadScene. The scene must not be null, since
    // install() dereferences it.
    install(std::move(scene));
}

void Runtime::reset() {
    World::reset();
}

void Runtime::shutdown() {
    World::shutdown();
}

void Runtime::clearWorld() {
    // Goes first, while the scheduler and hook lists are intact: teardown uses both. Clearing the
    // scheduler afterwards also drops calls that an onDestroy has just added.
    unloadCurrent();
    scene_ = std::make_unique<Scene>();
    pendingScene_.reset();
    asyncLoads_.clear();
    asyncScenes_.clear();
    scheduler_.clear();
    fixedUpdates_.clear();
    updates_.clear();
    lateUpdates_.clear();
    guis_.clear();
    pendingStarts_.clear();
    // Puts the whole clock back to its defaults, time scale and frame count included. Registered
    // systems are not touched here.
    Time::s_ = TimeState{};
    SceneLoader::clearCache();
}

}  // namespace tobbin
