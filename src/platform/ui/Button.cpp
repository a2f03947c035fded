/*
 * Turns the calls written in scene data into operations run when a button is clicked, and keeps
 * the button's tint in step with its state. Loading parses each call, then defers the check of its
 * operation and arguments until the objects exist; a call that fails this check has its op
 * emptied, which is the mark runCalls() skips on. A pointer click and press() both go through
 * click(), which tests isPressable() before running anything. Pointer down and up only move a
 * counter, which lateUpdate() reads when it picks the colour.
 */
#include "platform/ui/Button.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"

namespace tobbin {

TOBBIN_REGISTER(Button) {
    t.field("interactable", &Button::interactable);
    t.field("targetGraphic", &Button::targetGraphic);
    t.field("normalColor", &Button::normalColor);
    t.field("highlightedColor", &Button::highlightedColor);
    t.field("pressedColor", &Button::pressedColor);
    t.field("disabledColor", &Button::disabledColor);
    t.field("onClick", &Button::onClick);
    // Registered as an operation, so a call on one button can press another.
    t.op("press", &Button::press);
}

namespace {

// The operation a call would run on the object, or nullptr.
const OpInfo* findOp(GameObject& o, const std::string& component, const std::string& op) {
    // An empty component name leaves type null, and then any component may supply the operation.
    const TypeInfo* type = component.empty() ? nullptr : TypeInfo::find(component);
    for (auto& c : o.components()) {
        if (type && !c->typeInfo().isA(*type)) continue;
        // The first match in component order wins; runCalls() searches the same way, so the
        // operation checked at load is the one a press runs.
        if (const OpInfo* info = c->typeInfo().op(op)) return info;
    }
    return nullptr;
}

// A button's argument as written in scene data.
Value argumentFrom(const DataNode& j, LoadContext& ctx) {
    switch (j.kind()) {
        case DataNode::Kind::Null:
            return {};
        case DataNode::Kind::Bool:
            return j.asBool();
        case DataNode::Kind::Integer: {
            long long n = j.asInteger();
            // Checked before the cast because int is narrower: 3000000000 fails here instead of
            // turning into another number.
            if (n < INT32_MIN || n > INT32_MAX) ctx.fail("the integer is out of range");
            return static_cast<int>(n);
        }
        case DataNode::Kind::Number: {
            float f = 0.0f;
            FieldCodec<float>::load(f, j, ctx);
            return f;
        }
        case DataNode::Kind::String:
            return j.asString();
        case DataNode::Kind::List: {
            ValueList numbers;
            for (size_t i = 0; i < j.size(); ++i) {
                float f = 0.0f;
                FieldCodec<float>::load(f, j[i], ctx);
                numbers.push_back(f);
            }
            return numbers;
        }
        default:
            // No return follows, so this branch relies on ctx.fail() not coming back.
            ctx.fail("a button's argument is a number, a bool, a string, a list of numbers or null");
    }
}

// What is wrong with calling the operation with these arguments, or empty when nothing is.
// Objects are found when the call runs, so a path is not checked here.
std::string argumentProblem(const OpInfo& op, const std::vector<Value>& args) {
    if (args.size() != op.params.size()) {
        return op.signature() + " takes " + std::to_string(op.params.size()) + " argument(s), " +
               std::to_string(args.size()) + " given";
    }
    for (size_t i = 0; i < args.size(); ++i) {
        ArgKind kind = op.params[i].kind;
        if (kind == ArgKind::Object || kind == ArgKind::Component) continue;
        try {
            // Only the exception matters here; the converted value is dropped and the call keeps
            // its arguments as loaded.
            convertArgument(args[i], op.params[i]);
        } catch (const std::invalid_argument& e) {
            return op.signature() + ", argument " + std::to_string(i + 1) + ": " + e.what();
        }
    }
    return {};
}

}  // namespace

// Formats a call as path:Component.op(args). With no target, no component, op "press" and no
// arguments it gives "null:press".
Value FieldCodec<ButtonCall>::get(ButtonCall& c) {
    GameObject* o = c.target.tryGet();
    std::string out =
        (o ? o->path() : std::string("null")) + ":" + (c.component.empty() ? "" : c.component + ".") + c.op;
    if (!c.args.empty()) {
        out += "(";
        for (size_t i = 0; i < c.args.size(); ++i)
            out += (i ? ", " : "") + c.args[i].format();
        out += ")";
    }
    return out;
}

void FieldCodec<ButtonCall>::load(ButtonCall& c, const DataNode& j, LoadContext& ctx) {
    if (!j.isObject()) ctx.fail("a button call is an object with \"target\" and \"op\"");
    for (size_t i = 0; i < j.size(); ++i) {
        std::string_view key = j.keyAt(i);
        // Unknown keys are refused, so a misspelt optional key such as "agrs" is reported instead
        // of leaving the call without its arguments.
        if (key != "target" && key != "component" && key != "op" && key != "arg" && key != "args") {
            ctx.fail("unknown key '" + std::string(key) + "' in a button call");
        }
    }
    if (!j.has("target") || !j["op"].isString()) {
        ctx.fail("a button call needs a \"target\" object path and an \"op\" name");
    }
    if (j.has("arg") && j.has("args")) ctx.fail("a button call has \"arg\" or \"args\", not both");
    FieldCodec<Ref<GameObject>>::load(c.target, j["target"], ctx);
    c.op = j["op"].asString();
    if (DataNode component = j["component"]; component.exists()) {
        if (!component.isString()) ctx.fail("\"component\" is a component type name");
        c.component = component.asString();
    }
    // "GameObject" is let through without a type lookup because its one operation, SetActive, is
    // handled by hand in the check below and in runCalls().
    if (!c.component.empty() && c.component != "GameObject" && !TypeInfo::find(c.component)) {
        ctx.fail("no component type named '" + c.component + "'");
    }
    c.args.clear();
    if (DataNode arg = j["arg"]; arg.exists()) c.args.push_back(argumentFrom(arg, ctx));
    if (DataNode args = j["args"]; args.exists()) {
        if (!args.isList()) ctx.fail("\"args\" is a list of arguments");
        for (size_t i = 0; i < args.size(); ++i)
            c.args.push_back(argumentFrom(args[i], ctx));
    }
    // The deferred check keeps this address, so the call must stay where it is in memory until
    // that check has run.
    ButtonCall* call = &c;
    // Once the file's objects and components exist, a misspelt operation or arguments that do not
    // fit it are reported at load (and the call stays silent) instead of at the player's press.
    ctx.later([call](LoadContext& cx) {
        GameObject* o = call->target.tryGet();
        // A target that cannot be found is not reported here; runCalls() logs it when the button
        // is pressed.
        if (!o) return;
        std::string problem;
        if (call->component == "GameObject") {
            if (call->op != "SetActive")
                problem = "'" + o->path() + "' has no operation '" + call->op + "' on GameObject";
            else if (call->args.size() != 1 || !call->args[0].is<bool>())
                problem = "SetActive takes true or false";
        } else if (const OpInfo* op = findOp(*o, call->component, call->op)) {
            problem = argumentProblem(*op, call->args);
        } else {
            problem = "'" + o->path() + "' has no operation '" + call->op + "'" +
                      (call->component.empty() ? "" : " on " + call->component);
        }
        if (!problem.empty()) {
            Log::error(str(cx.where(), ": ", problem, "; the call is left out"));
            // The emptied op makes runCalls() pass over this call while the button's other calls
            // still run.
            call->op.clear();
        }
    });
}

// Takes the list by value, so an operation that changes the button's own onClick does not disturb
// this loop or the arguments being passed.
void runCalls(std::vector<ButtonCall> calls, const Component& from, const char* event) {
    for (auto& call : calls) {
        if (call.op.empty()) continue;
        GameObject* o = call.target.tryGet();
        if (!o) {
            Log::error(str(from.describe(), ": the object of its '", call.op, "' call is gone"));
            continue;
        }
        if (call.component == "GameObject") {
            // Only a first argument of true activates the object; a missing argument or one of
            // another type deactivates it.
            o->setActive(!call.args.empty() && call.args[0].is<bool>() && call.args[0].as<bool>());
            continue;
        }
        const TypeInfo* type = call.component.empty() ? nullptr : TypeInfo::find(call.component);
        for (auto& c : o->components()) {
            if (type && !c->typeInfo().isA(*type)) continue;
            const OpInfo* op = c->typeInfo().op(call.op);
            if (!op) continue;
            Component* target = c.get();
            Runtime::callSafely(*target, event, [&] { op->call(target, std::span<const Value>(call.args)); });
            // One component answers each call, even if several have the operation. Leaving at once
            // also means the component list is not walked further after an operation that may have
            // changed it.
            break;
        }
    }
}

Graphic* Button::target() const {
    // An explicitly set graphic comes first; otherwise the button tints the one on its own object,
    // and the result may be null.
    if (Graphic* g = targetGraphic.tryGet()) return g;
    return getComponent<Graphic>();
}

bool Button::isPressable() const {
    // Attachment is tested first, so gameObject() below is reached only by an attached button.
    if (!isAttached() || !isActiveAndEnabled() || !interactable) return false;
    Canvas* c = gameObject().getComponentInParent<Canvas>();
    // A button with no Canvas above it, or whose Canvas is inactive or disabled, cannot be
    // pressed.
    return c && c->isActiveAndEnabled();
}

bool Button::press() {
    return click();
}

void Button::onPointerClick(const PointerEventData&) {
    click();
}

void Button::onPointerDown(const PointerEventData&) {
    // A count and not a flag, so with two fingers down, lifting one leaves 1 and the button still
    // shows as pressed.
    ++pressedBy_;
}
void Button::onPointerUp(const PointerEventData&) {
    // Held at 0 because onDisable() may have reset the count while a pointer was down; its late
    // release would otherwise give -1, and the next press would only reach 0.
    pressedBy_ = std::max(0, pressedBy_ - 1);
}

bool Button::click() {
    if (!isPressable()) return false;
    runCalls(onClick, *this, "onClick");
    // True means the button accepted the click, even if some calls were skipped or their targets
    // were gone.
    return true;
}

void Button::lateUpdate() {
    Graphic* g = target();
    if (!g) return;
    // The order sets the priority: disabled, pressed, highlighted, normal. A button both hovered
    // and held gets pressedColor, and one that is not interactable gets disabledColor even while
    // held.
    if (!interactable)
        g->setTint(disabledColor);
    else if (pressedBy_ > 0)
        g->setTint(pressedColor);
    else if (hovered_)
        g->setTint(highlightedColor);
    else
        g->setTint(normalColor);
}

void Button::onDisable() {
    // Without this reset, a press whose release never arrives would leave the button looking held
    // when it is enabled again.
    pressedBy_ = 0;
    hovered_ = false;
    if (Graphic* g = target()) g->setTint(interactable ? normalColor : disabledColor);
}

}  // namespace tobbin
