#pragma once
// References between scene objects and components. A reference never dangles: reading one whose
// target was never set or has been destroyed throws MissingReference, which the runtime catches
// around every callback, so one broken reference ends that callback and not the frame.

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace tobbin {

class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shared between an object and every reference to it; cleared when the object is destroyed.
struct LifeToken {
    bool alive = true;
};

// Base of everything a reference can point at: scene objects, their transforms and components.
class Object {
public:
    Object() : life_(std::make_shared<LifeToken>()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->alive = false; }

    const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }
    bool alive() const { return life_->alive; }

protected:
    // A transform shares its object's token: they live and die together.
    void shareLifeWith(const Object& owner) { life_ = owner.life_; }
    void markDead() { life_->alive = false; }

private:
    std::shared_ptr<LifeToken> life_;
};

[[noreturn]] void throwMissingReference(bool wasSet, const char* typeName);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : target_(target), life_(target ? target->lifeToken() : nullptr) {}
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.tryGet()) {}

    T& get() const {
        if (!target_ || !life_->alive) throwMissingReference(target_ != nullptr, typeid(T).name());
        return *target_;
    }
    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }
    // The target, or nullptr when unset or gone: for code that checks before it reads.
    T* tryGet() const noexcept { return target_ && life_->alive ? target_ : nullptr; }
    explicit operator bool() const noexcept { return tryGet() != nullptr; }
    bool wasSet() const noexcept { return target_ != nullptr; }
    void reset() noexcept {
        target_ = nullptr;
        life_.reset();
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.tryGet() == b.tryGet(); }
    friend bool operator==(const Ref& a, const T* b) { return a.tryGet() == b; }

private:
    T* target_ = nullptr;
    std::shared_ptr<LifeToken> life_;
};

}  // namespace tobbin
