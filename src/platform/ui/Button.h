#pragma once
// A pressable UI button. A press is taken only by the topmost button under the pointer, and only
// while the button is enabled, interactable and shown; it then calls the operations bound to it
// by name in the scene data (with typed arguments: numbers, booleans, strings, vectors, object
// paths), in order.
// The target graphic is tinted while hovered and pressed, and greyed while not interactable.

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"

namespace tobbin {

// One call of a button, written in scene data as
//   {"target": "GameManager", "component": "UIManager", "op": "OnPause"}
//   {"target": "LevelSelection", "op": "SelectChapter", "arg": 3}
//   {"target": "Tutorial", "op": "TriggerTutorialWithDelay", "args": [5, 0.5]}
// Without a component, the first component of the target that has the operation is called;
// "component": "GameObject" with "op": "SetActive" switches the target object itself. An argument
// is a number, a bool, a string, a list of numbers (a vector) or null; an object is named by its
// path from the scene's root objects.
struct ButtonCall {
    Ref<GameObject> target;
    std::string component;
    std::string op;
    std::vector<Value> args;  // as written; converted to the operation's parameters when called
};

template <>
struct FieldCodec<ButtonCall> {
    static std::string kind() { return "button call"; }
    static Value get(ButtonCall& c);
    static void set(ButtonCall&, const Value&) {
        throw std::invalid_argument("button calls are set in scene data");
    }
    static void load(ButtonCall& c, const DataNode& j, LoadContext& ctx);
};

// Runs a list of calls in order, as a button does when clicked; `event` names the moment in the
// log when a call fails. The list is taken by value: a call may change the list it came from.
void runCalls(std::vector<ButtonCall> calls, const Component& from, const char* event);

class Button : public Component, public PointerHandler {
public:
    // The console's and the tests' press: the same path as a real click. True when taken.
    bool press();
    // Whether a press would be taken now.
    bool isPressable() const;
    Graphic* target() const;

    void onPointerDown(const PointerEventData&) override;
    void onPointerUp(const PointerEventData&) override;
    void onPointerClick(const PointerEventData&) override;
    void onPointerEnter() override { hovered_ = true; }
    void onPointerExit() override { hovered_ = false; }
    void lateUpdate() override;
    void onDisable() override;

    bool interactable = true;
    Ref<Graphic> targetGraphic;
    vec4 normalColor{1.0f};
    vec4 highlightedColor{0.92f, 0.95f, 1.0f, 1.0f};
    vec4 pressedColor{0.70f, 0.74f, 0.80f, 1.0f};
    vec4 disabledColor{0.62f, 0.62f, 0.62f, 0.55f};
    std::vector<ButtonCall> onClick;

private:
    bool click();
    int pressedBy_ = 0;  // pointers holding it down
    bool hovered_ = false;
};

}  // namespace tobbin
