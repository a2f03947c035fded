#pragma once
// Scene references the flow screens use. A screen with a missing panel or text must still let the
// player go on, so instead of ending the whole button handler on the first unset reference, each
// step asks for its target here: a missing one is logged with the file, object and field, and
// only that step is skipped.

#include <string_view>

#include "platform/core/Component.h"
#include "platform/render/FieldCheck.h"

namespace tobbin::flow {

template <class T>
T* need(const Component& owner, const Ref<T>& ref, std::string_view field) {
    T* target = ref.tryGet();
    if (!target) reportBadField(owner, field, ref.wasSet() ? "its object is gone" : "is not set");
    return target;
}

// Switches an object on or off when it is there; reports it when it is not.
inline void show(const Component& owner, const Ref<GameObject>& ref, std::string_view field, bool on) {
    if (GameObject* o = need(owner, ref, field)) o->setActive(on);
}

}  // namespace tobbin::flow
