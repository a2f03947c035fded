#pragma once
// What a destructible vehicle (Blast) or target (Blast2) offers to the guns and the blasts: damage
// dealt to it through the collider object that was struck. The guns find those components by
// their type names and reach them through this interface, so a scene without them simply takes no
// such damage.

namespace tobbin {

class GameObject;

class Destructible {
public:
    // `struck` is the object of the collider that was hit; nullptr is refused with a log line.
    virtual void GetDamage(float damageAmt, GameObject* struck) = 0;
    // Health has run out: later damage changes nothing.
    virtual bool isDestroyed() const = 0;

protected:
    ~Destructible() = default;
};

}  // namespace tobbin
