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
    t.op("press", &Button::press);
}

namespace {

bool hasOp(GameObject& o, const std::string& component, const std::string& op) {
    if (component == "GameObject") return op == "SetActive";
    for (auto& c : o.components()) {
        if (!component.empty() && !c->typeInfo().isA(*TypeInfo::find(component))) continue;
        if (c->typeInfo().op(op)) return true;
    }
    return false;
}

Value argValue(ArgKind kind, const std::string& text) {
    switch (kind) {
        case ArgKind::None:
            return {};
        case ArgKind::Int:
            return std::stoi(text);
        case ArgKind::Float:
            return std::stof(text);
        case ArgKind::Bool:
            return text == "true" || text == "1";
        case ArgKind::String:
            return text;
    }
    return {};
}

}  // namespace

Value FieldCodec<ButtonCall>::get(ButtonCall& c) {
    GameObject* o = c.target.tryGet();
    std::string out =
        (o ? o->path() : std::string("null")) + ":" + (c.component.empty() ? "" : c.component + ".") + c.op;
    if (c.hasArg) out += "(" + c.arg + ")";
    return out;
}

void FieldCodec<ButtonCall>::load(ButtonCall& c, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("a button call is an object with \"target\" and \"op\"");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "target" && it.key() != "component" && it.key() != "op" && it.key() != "arg") {
            ctx.fail("unknown key '" + it.key() + "' in a button call");
        }
    }
    if (!j.contains("target") || !j.contains("op") || !j["op"].is_string()) {
        ctx.fail("a button call needs a \"target\" object path and an \"op\" name");
    }
    FieldCodec<Ref<GameObject>>::load(c.target, j["target"], ctx);
    c.op = j["op"].get<std::string>();
    c.component = j.value("component", std::string());
    if (!c.component.empty() && c.component != "GameObject" && !TypeInfo::find(c.component)) {
        ctx.fail("no component type named '" + c.component + "'");
    }
    if (auto it = j.find("arg"); it != j.end()) {
        c.hasArg = true;
        if (it->is_string())
            c.arg = it->get<std::string>();
        else if (it->is_boolean())
            c.arg = it->get<bool>() ? "true" : "false";
        else if (it->is_number())
            c.arg = it->dump();
        else
            ctx.fail("a button's argument is a number, a bool or a string");
    }
    ButtonCall* call = &c;
    // Once the file's objects and components exist, a misspelt operation is reported at load
    // (and the call stays silent) instead of at the player's press.
    ctx.later([call](LoadContext& cx) {
        GameObject* o = call->target.tryGet();
        if (o && !hasOp(*o, call->component, call->op)) {
            Log::error(str(cx.where(), ": '", o->path(), "' has no operation '", call->op, "'",
                           call->component.empty() ? "" : " on " + call->component,
                           "; the call is left out"));
            call->op.clear();
        }
    });
}

void runCalls(std::vector<ButtonCall> calls, const Component& from, const char* event) {
    for (auto& call : calls) {
        if (call.op.empty()) continue;
        GameObject* o = call.target.tryGet();
        if (!o) {
            Log::error(str(from.describe(), ": the object of its '", call.op, "' call is gone"));
            continue;
        }
        if (call.component == "GameObject") {
            o->setActive(argValue(ArgKind::Bool, call.arg).toBool());
            continue;
        }
        const TypeInfo* type = call.component.empty() ? nullptr : TypeInfo::find(call.component);
        for (auto& c : o->components()) {
            if (type && !c->typeInfo().isA(*type)) continue;
            const OpInfo* op = c->typeInfo().op(call.op);
            if (!op) continue;
            Component* target = c.get();
            Runtime::callSafely(*target, event, [&] { op->call(target, argValue(op->arg, call.arg)); });
            break;
        }
    }
}

Graphic* Button::target() const {
    if (Graphic* g = targetGraphic.tryGet()) return g;
    return getComponent<Graphic>();
}

bool Button::isPressable() const {
    if (!isAttached() || !isActiveAndEnabled() || !interactable) return false;
    Canvas* c = gameObject().getComponentInParent<Canvas>();
    return c && c->isActiveAndEnabled();
}

bool Button::press() {
    return click();
}

void Button::onPointerClick(const PointerEventData&) {
    click();
}

void Button::onPointerDown(const PointerEventData&) {
    ++pressedBy_;
}
void Button::onPointerUp(const PointerEventData&) {
    pressedBy_ = std::max(0, pressedBy_ - 1);
}

bool Button::click() {
    if (!isPressable()) return false;
    runCalls(onClick, *this, "onClick");
    return true;
}

void Button::lateUpdate() {
    Graphic* g = target();
    if (!g) return;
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
    pressedBy_ = 0;
    hovered_ = false;
    if (Graphic* g = target()) g->setTint(interactable ? normalColor : disabledColor);
}

}  // namespace tobbin
