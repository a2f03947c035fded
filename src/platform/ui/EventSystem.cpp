/*
 * Turns the pointer events of an input step into calls on UI handlers. onInputStep first brings
 * the layout up to date, then handles each event: a press looks up the handler under it and
 * records it by pointer id, and later moves and the release go to that recorded handler wherever
 * the pointer is. Held pointers then get their step call, and hover is updated last. Lookups walk
 * the same bottom-to-top list that collect builds, read backwards.
 */
#include "platform/ui/EventSystem.h"

#include <map>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/render/Graphics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"

namespace tobbin {
namespace {

// A handler held through its life token: a control destroyed while pressed is simply dropped.
struct HeldHandler {
    // Follow this pointer only after get() has returned non-null; until then it may point at a
    // destroyed component.
    Component* component = nullptr;
    std::shared_ptr<LifeToken> life;

    HeldHandler() = default;
    explicit HeldHandler(Component* c) : component(c), life(c ? c->lifeToken() : nullptr) {}
    PointerHandler* get() const {
        return component && life && life->alive ? dynamic_cast<PointerHandler*>(component) : nullptr;
    }
    // An empty or dead holder equals nothing, not even another empty one, so a release over empty
    // space can't match a press that had no handler.
    bool operator==(const HeldHandler& o) const { return get() && component == o.component; }
};

struct PressedPointer {
    HeldHandler handler;
    vec2 pressPosition{0.0f};
    vec2 lastPosition{0.0f};
};

struct EventState {
    std::map<int, PressedPointer> pressed;
    HeldHandler hover;
    // Kept between lookups so that its memory is reused. Its pointers may be stale by then, but
    // collect clears it before anything is read.
    std::vector<GraphicEntry> scratch;
    bool mouseSeen = false;  // pointer 0 has come: there is a mouse to hover with
};

EventState& state() {
    static EventState s;
    return s;
}

// Adds a parent's graphics before its children's, and children in order, so later entries lie on
// top. An inactive object ends the walk for its whole subtree, while a disabled graphic drops out
// alone.
void collectTree(GameObject& o, Canvas* canvas, std::vector<GraphicEntry>& out) {
    if (!o.activeInHierarchy()) return;
    // A switched-off canvas hides its whole subtree, nested ones included.
    if (auto* c = o.getComponent<Canvas>(); c && !c->enabled()) return;
    for (auto& comp : o.components()) {
        if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->enabled() && !o.isDestroyed())
            out.push_back({g, canvas});
    }
    for (auto& child : o.children())
        collectTree(*child, canvas, out);
}

PointerEventData dataFor(int id, vec2 position, const PressedPointer* p) {
    PointerEventData d;
    d.pointerId = id;
    d.position = position;
    if (p) {
        d.pressPosition = p->pressPosition;
        d.delta = position - p->lastPosition;
    }
    return d;
}

void updateHover() {
    auto& s = state();
    HeldHandler now;
    // While the mouse is held its press target keeps the hover, as on every desktop.
    if (auto it = s.pressed.find(0); it != s.pressed.end())
        now = it->second.handler;
    else
        now = HeldHandler(EventSystem::handlerAt(Input::mousePosition()));
    // When nothing was hovered and nothing is now, this test fails, but both get() calls below
    // return null and no handler is called.
    if (now == s.hover) return;
    if (auto* old = s.hover.get()) old->onPointerExit();
    s.hover = now;
    if (auto* h = s.hover.get()) h->onPointerEnter();
}

void onInputStep(const std::vector<PointerEvent>& events) {
    auto& s = state();
    // Layout comes before the hit tests, so a press is checked against where the elements are now
    // and not where they were last frame.
    bool laidOut = RectTransform::layoutAll();
    for (const PointerEvent& e : events) {
        if (e.id == 0) s.mouseSeen = true;
        switch (e.phase) {
            case PointerPhase::Down: {
                PressedPointer p;
                p.handler = HeldHandler(EventSystem::handlerAt(e.position));
                p.pressPosition = p.lastPosition = e.position;
                // Stored before the callback, and also when no handler was hit: the pointer then
                // stays bound to nothing until released, so sliding onto a button doesn't press
                // it.
                s.pressed[e.id] = p;
                if (auto* h = p.handler.get()) {
                    Runtime::callSafely(*p.handler.component, "onPointerDown",
                                        [&] { h->onPointerDown(dataFor(e.id, e.position, &p)); });
                }
                break;
            }
            case PointerPhase::Move: {
                auto it = s.pressed.find(e.id);
                if (it == s.pressed.end()) break;
                PressedPointer& p = it->second;
                if (auto* h = p.handler.get()) {
                    auto d = dataFor(e.id, e.position, &p);
                    Runtime::callSafely(*p.handler.component, "onDrag", [&] { h->onDrag(d); });
                }
                // Updated after the drag call, because dataFor measures the movement from it.
                // Pressed at x = 100 and moved to 110, then 125, the handler sees 10 and then 15.
                p.lastPosition = e.position;
                break;
            }
            case PointerPhase::Up: {
                auto it = s.pressed.find(e.id);
                if (it == s.pressed.end()) break;
                // Copied and erased before any callback, so the pointer already counts as released
                // when the handler runs and the callbacks don't depend on the map entry.
                PressedPointer p = it->second;
                s.pressed.erase(it);
                auto d = dataFor(e.id, e.position, &p);
                // Worked out before onPointerUp runs, since that call may move or hide the control
                // and change what lies under the pointer.
                d.overPressTarget =
                    p.handler.get() && HeldHandler(EventSystem::handlerAt(e.position)) == p.handler;
                if (auto* h = p.handler.get()) {
                    Runtime::callSafely(*p.handler.component, "onPointerUp", [&] { h->onPointerUp(d); });
                }
                if (d.overPressTarget) {
                    // Asked again because onPointerUp may have destroyed the component; the click
                    // is then dropped.
                    if (auto* h = p.handler.get()) {
                        Runtime::callSafely(*p.handler.component, "onPointerClick",
                                            [&] { h->onPointerClick(d); });
                    }
                }
                break;
            }
        }
    }
    // Runs after all the events, so a pointer pressed in this step already gets its call, and one
    // released in it gets none.
    for (const Pointer& ptr : Input::pointers()) {
        auto it = s.pressed.find(ptr.id);
        if (it == s.pressed.end()) continue;
        if (auto* h = it->second.handler.get()) {
            PointerEventData d;
            d.pointerId = ptr.id;
            d.position = ptr.position;
            d.pressPosition = ptr.pressPosition;
            d.delta = ptr.delta;
            Runtime::callSafely(*it->second.handler.component, "onPointerStep", [&] { h->onPointerStep(d); });
        }
    }
    // Hover needs a mouse, and changes only when a pointer did something or the UI was laid out
    // again (elements switched on or off, moved by a new layout). A phone, or the console without
    // a mouse, never hit-tests for it.
    if (s.mouseSeen && (!events.empty() || laidOut)) updateHover();
}

[[maybe_unused]] const bool hooked = [] {
    Input::addPointerListener(onInputStep);
    return true;
}();

}  // namespace

void EventSystem::collect(std::vector<GraphicEntry>& out) {
    out.clear();
    // Starts from root canvases only; nested ones are reached by the walk, and starting from them
    // too would list their graphics twice.
    for (Canvas* c : Canvas::inDrawOrder())
        collectTree(c->gameObject(), c, out);
}

Graphic* EventSystem::graphicAt(vec2 screen) {
    auto& list = state().scratch;
    collect(list);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->graphic->raycastTarget && it->graphic->hitTest(screen)) return it->graphic;
    }
    return nullptr;
}

Component* EventSystem::handlerAt(vec2 screen) {
    Graphic* g = graphicAt(screen);
    if (!g) return nullptr;
    // Climbs from the graphic to its root canvas, so a press on a button's text reaches the
    // button. Only the topmost graphic is tried: if no ancestor handles it, what lies beneath gets
    // nothing.
    for (GameObject* o = &g->gameObject(); o; o = o->parent()) {
        for (auto& c : o->components()) {
            if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled()) return c.get();
        }
        if (auto* canvas = o->getComponent<Canvas>(); canvas && canvas->isRoot()) break;
    }
    return nullptr;
}

[[maybe_unused]] const bool kEnrolled = World::enroll(
    "event system", World::Scope::World, static_cast<int>(Slot::UiPass), [] { EventSystem::reset(); });

// Drops held and hovered handlers without calling onPointerUp or onPointerExit on them.
void EventSystem::reset() {
    state().pressed.clear();
    state().hover = HeldHandler();
    state().mouseSeen = false;
}

}  // namespace tobbin
