#include "platform/core/World.h"

#include <algorithm>
#include <memory>

#include "platform/core/Component.h"

namespace tobbin {
namespace {

struct SystemEntry {
    std::string name;
    World::Scope scope;
    int rank;
    std::function<void()> reset;
    std::function<void()> shutdown;
};

struct InstanceEntry {
    int id;
    World::Scope scope;
    std::function<void()> forget;
    std::function<const Component*()> held;
};

struct Registry {
    std::vector<SystemEntry> systems;  // kept in rank order, highest first
    std::vector<InstanceEntry> instances;
    int nextId = 1;
    bool shutDown = false;
};

Registry& registry() {
    // Never destroyed: holders enroll at static initialisation and may withdraw at static
    // destruction, in any order relative to this.
    static Registry* r = new Registry();
    return *r;
}

void forgetInstances(bool sceneOnly) {
    // Copied first: forgetting a component runs its destructor, which may enroll or withdraw.
    std::vector<std::function<void()>> forget;
    for (auto& e : registry().instances) {
        if (!sceneOnly || e.scope == World::Scope::Scene) forget.push_back(e.forget);
    }
    for (auto& f : forget)
        f();
}

void resetSystems(bool program) {
    std::vector<const SystemEntry*> order;
    for (auto& e : registry().systems) {
        if (e.scope == World::Scope::Program && !program) continue;
        order.push_back(&e);
    }
    bool instancesForgotten = false;
    for (const SystemEntry* e : order) {
        // The scene goes first while everything it uses lives; then the instances that kept its
        // components; then the systems, the latest in the frame first.
        if (e->rank < World::kSceneOwner && !instancesForgotten) {
            forgetInstances(false);
            instancesForgotten = true;
        }
        if (e->reset) e->reset();
    }
    if (!instancesForgotten) forgetInstances(false);
}

}  // namespace

bool World::enroll(std::string name, Scope scope, int rank, std::function<void()> reset,
                   std::function<void()> shutdown) {
    auto& list = registry().systems;
    auto at = std::find_if(list.begin(), list.end(), [rank](const SystemEntry& e) { return e.rank < rank; });
    list.insert(at, SystemEntry{std::move(name), scope, rank, std::move(reset), std::move(shutdown)});
    return true;
}

int World::enrollInstance(Scope scope, std::function<void()> forget, std::function<const Component*()> held) {
    auto& r = registry();
    int id = r.nextId++;
    r.instances.push_back({id, scope, std::move(forget), std::move(held)});
    return id;
}

void World::withdrawInstance(int id) {
    std::erase_if(registry().instances, [id](const InstanceEntry& e) { return e.id == id; });
}

void World::sceneUnloaded() {
    forgetInstances(true);
}

void World::reset() {
    resetSystems(false);
}

void World::resetProgram() {
    resetSystems(true);
}

void World::shutdown() {
    auto& r = registry();
    if (r.shutDown) return;
    r.shutDown = true;
    resetSystems(false);
    std::vector<std::function<void()>> shutdowns;
    for (auto& e : r.systems) {
        if (e.shutdown) shutdowns.push_back(e.shutdown);
    }
    for (auto& f : shutdowns)
        f();
}

std::vector<std::string> World::heldInstances() {
    std::vector<std::string> out;
    for (auto& e : registry().instances) {
        if (const Component* c = e.held ? e.held() : nullptr) out.push_back(c->typeInfo().name);
    }
    return out;
}

std::vector<std::string> World::enrolledSystems() {
    std::vector<std::string> out;
    for (auto& e : registry().systems)
        out.push_back(e.name);
    return out;
}

}  // namespace tobbin
