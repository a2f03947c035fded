/*
 * Wraps a hit record as a message value by address and type, and unwraps it again without copying.
 */
#include "platform/shooter/HitRecord.h"

#include "platform/core/Registration.h"
#include "platform/shooter/Combatant.h"

namespace tobbin {

Value HitRecord::toValue() const {
    // RecordValue takes a mutable address, hence the cast; from gives the record back as const.
    return RecordValue{const_cast<HitRecord*>(this), &TypeInfo::of<HitRecord>()};
}

const HitRecord* HitRecord::from(const Value& value) {
    if (!value.is<RecordValue>()) return nullptr;
    const RecordValue& r = value.as<RecordValue>();
    // The type must match before the cast below, since the address alone does not tell what it
    // points at.
    if (r.type != &TypeInfo::of<HitRecord>()) return nullptr;
    return static_cast<const HitRecord*>(r.address);
}

TOBBIN_REGISTER_ENUM(HitType, {{"Bullet", 0}, {"Melee", 1}, {"Explosion", 2}});

TOBBIN_REGISTER(HitRecord) {
    t.field("position", &HitRecord::position);
    t.field("normal", &HitRecord::normal);
    t.field("damage", &HitRecord::damage);
    t.field("attacker", &HitRecord::attacker);
    t.field("target", &HitRecord::target);
    t.field("hitType", &HitRecord::hitType);
    t.field("reactionDelay", &HitRecord::reactionDelay);
}

}  // namespace tobbin
