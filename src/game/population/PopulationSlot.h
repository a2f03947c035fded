#pragma once
// The spawner's mark on what it counted. A car or pedestrian the spawner created carries one on
// its root, holding the registry's counters it raised; whatever takes the object out of the scene
// (the despawner, an explosion, being run over, water, the scene's own end), the slot is given
// back exactly once, when the object goes. Objects the scene placed itself carry no mark and give
// nothing back, so the counters always equal the counted objects alive.

#include "platform/core/Component.h"

namespace tobbin {

class AIContoller;

class PopulationSlot : public Component {
public:
    void onDestroy() override;

    // Which counters this object holds a place in.
    bool human = false;
    bool vehicle = false;
    // The registry that counted it.
    Ref<AIContoller> registry;

private:
    bool released_ = false;
};

}  // namespace tobbin
