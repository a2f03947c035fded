#pragma once
// What Blast and Blast2 share: the level controller they report to, and the components of other
// subsystems (the driving model, the traffic driver, the despawner, the bike) that they find by
// their registered names, so a build or a scene without one of them simply has none to find.

#include <string_view>

namespace tobbin {

class Component;
class GameObject;

namespace destruction {

// The component of that registered type on `o` (a subclass counts), one already on its way out
// included; nullptr when there is none or no such type exists.
Component* carried(const GameObject& o, std::string_view kind);
// Removes the first component of that type found on `from` or up its parents.
void removeNearest(GameObject& from, std::string_view kind);
// A destroyed vehicle or walker leaves the population: its despawners go (the wreck is not
// despawned as traffic); the spawner's mark on the root gives the counted slot back once when
// the root goes.
void freePopulationSlot(GameObject& root);
// One more progress event for the running level; false (logged by the caller) without a level.
bool countForLevel();

}  // namespace destruction
}  // namespace tobbin
