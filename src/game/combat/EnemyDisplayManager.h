#pragma once
// The enemy indicators of the level's screen: every living enemy the camera sees gets a health
// bar floating over him, every other one an arrow at the screen's edge turned towards him. It runs
// after every per-frame update (the camera has moved), so the indicators sit where the frame
// shows the characters. It sits on a full-screen element of a screen-space canvas, and the bars
// and arrows are its children, placed in screen pixels.
//
// "In sight" is the shooter's test with a margin of 1 % of the screen height inside every edge,
// in front of the camera; there is no line-of-sight test, so an enemy behind a wall but on screen
// has a bar. An enemy behind the camera is mirrored through the screen's centre, so his arrow
// points the way to turn. Indicators are made from their templates when first needed, kept while
// the enemy stays in sight (or out of it), and destroyed as soon as he leaves that state, dies or
// joins the hero's side: never a bar and an arrow for the same enemy in one frame.

#include <cstdint>
#include <unordered_map>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"
#include "platform/math/Math.h"

namespace tobbin {

class Combatant;

class EnemyDisplayManager : public Component {
public:
    void lateUpdate() override;
    void onDestroy() override;

    // The indicator now shown for a character (nullptr: none), for the console and the tests.
    GameObject* barOf(const GameObject& character) const;
    GameObject* arrowOf(const GameObject& character) const;
    int barCount() const { return static_cast<int>(bars_.size()); }
    int arrowCount() const { return static_cast<int>(arrows_.size()); }

    // The arrow's turn (degrees, counter-clockwise, 0 pointing up) for a viewport point, mirrored
    // already when behind the camera: the corners point diagonally, the edges straight out.
    static float arrowAngle(vec2 viewport);

    TemplateRef HealthPrototype;
    TemplateRef ArrowPrototype;
    Ref<Combatant> Player;    // unset: every character with an actor is marked, the hero too
    vec2 Offset{0.0f, 0.1f};  // the bar above the character, in screen heights
    // World units above the character's position that the bar is projected from (0: the position
    // itself), so that a bar sits over the head at any distance; the in-sight test stays on the
    // position.
    float HeadHeight = 0.0f;

private:
    struct Indicator {
        Ref<GameObject> who;  // the character (dead reference: a stale entry)
        Ref<GameObject> shown;
        uint64_t pass = 0;  // the last pass that kept it
    };
    using Indicators = std::unordered_map<const GameObject*, Indicator>;

    // The kept indicator for a character, made from the template when it has none yet.
    GameObject* indicatorFor(Indicators& list, GameObject& character, const TemplateRef& prototype, bool bar);
    // Destroys every indicator this pass did not keep.
    void dropUnkept(Indicators& list);
    bool marks(const Combatant* actor) const;

    Indicators bars_, arrows_;
    uint64_t pass_ = 0;
    bool reportedNoWidget_ = false;
};

}  // namespace tobbin
