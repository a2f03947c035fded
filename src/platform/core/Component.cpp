/*
 * Ties a component to its scene object and passes its timers, sequences and destruction on to the
 * Runtime. gameObject_ may be null, and destroyed_ may be set while the object still exists, so
 * calls that start something check both first. Operations are looked up by name in type_, both
 * when called directly and when put on a timer.
 */
#include "platform/core/Component.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace tobbin {

Component::~Component() = default;

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an object that is not live only the flag changes, and the Runtime is not told.
    if (gameObject_ && gameObject_->live_) Runtime::get().onComponentEnabledChanged(*this);
}

// The component's own switch is not enough: the object must also be active in its hierarchy, and
// the component not destroyed.
bool Component::isActiveAndEnabled() const {
    return gameObject_ && enabled_ && !destroyed_ && gameObject_->activeInHierarchy_;
}

GameObject& Component::gameObject() const {
    if (!gameObject_) {
        throw MissingReference(std::string(type_ ? type_->name : "component") +
                               " is no longer on a scene object");
    }
    return *gameObject_;
}

std::string Component::describe() const {
    return (type_ ? type_->name : std::string("component")) + " on '" +
           (gameObject_ ? gameObject_->path() : std::string("(detached)")) + "'";
}

void Component::invoke(std::string_view op, float delay) {
    invokeRepeating(op, delay, -1.0f);
}

void Component::invokeRepeating(std::string_view op, float first, float period) {
    // The name is checked now, so a misspelt one is logged at the call and not when the delay runs
    // out. It is then passed as a string of its own, because the view may not outlive the delay.
    if (!type_->op(op)) {
        Log::error(str("invoke: ", describe(), " has no operation '", op, "'"));
        return;
    }
    if (destroyed_ || !gameObject_) return;
    Runtime::get().scheduler().invoke(*this, std::string(op), first, period);
}

void Component::cancelInvoke() {
    Runtime::get().scheduler().cancel(*this);
}
void Component::cancelInvoke(std::string_view op) {
    Runtime::get().scheduler().cancel(*this, op);
}
bool Component::isInvoking(std::string_view op) const {
    return Runtime::get().scheduler().isInvoking(*this, op);
}

// Returns the id that stopSequence takes, or 0 when the component is destroyed or detached and the
// sequence was not started.
uint64_t Component::startSequence(Sequence sequence) {
    if (destroyed_ || !gameObject_) return 0;
    return Runtime::get().scheduler().start(*this, std::move(sequence));
}
void Component::stopSequence(uint64_t id) {
    Runtime::get().scheduler().stop(id);
}
void Component::stopAllSequences() {
    Runtime::get().scheduler().stopAll(*this);
}

// Runs the operation at once, even on a component that is switched off. An unknown name returns
// false without a log entry, unlike in invokeRepeating.
bool Component::callOperation(std::string_view op, const Value& arg) {
    const OpInfo* info = type_->op(op);
    if (!info) return false;
    info->call(this, arg);
    return true;
}

void destroy(GameObject& object, float delay) {
    Runtime::get().destroy(object, delay);
}
void destroy(Component& component, float delay) {
    Runtime::get().destroy(component, delay);
}

}  // namespace tobbin
