#pragma once
// What a destructible vehicle (Blast) or target (Blast2) offers to the guns: damage dealt to it
// through the collider object that was struck. The guns find those components by their type names
// and reach them through this interface, so a scene without them simply takes no such damage.

namespace tobbin {

class GameObject;

class Destructible {
public:
    virtual void GetDamage(float damage, GameObject& struck) = 0;

protected:
    ~Destructible() = default;
};

}  // namespace tobbin
