#pragma once
// What a fight tells the player on the level's screen: a short flash over the crosshair when one
// of the hero's shots lands on an enemy (a bigger, red one when it kills him), a red arc near the
// screen's edge turned towards whoever hurt the hero, fading, and a jolt of the camera for each
// wound (the blasts' own shake, from where the hero stands).
//
// Every character's health reports its landed hits here (report()); the scene's one instance
// sorts them: the hero's own wounds, the hero's hits on others, and everything else, which it
// leaves alone. It sits on a full-screen element of the HUD and places the arc in screen pixels
// after the frame's updates, so the arc follows the view as the player turns.

#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"
#include "platform/math/Math.h"
#include "platform/shooter/HitRecord.h"

namespace tobbin {

class Combatant;
class Graphic;
class Health;

class CombatFeedback : public Component {
public:
    // The enabled one of the scene (the last enabled), or nullptr.
    static CombatFeedback* current();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

    // A hit that landed on `struck` (its health already lowered by it).
    static void report(const Health& struck, const HitRecord& hit);
    void hitLanded(const Health& struck, const HitRecord& hit);

    // Where a hit came from: its attacker when it has one, else the blast's centre, else a step
    // out of the wound along its normal.
    static vec3 sourceOf(const HitRecord& hit);
    // The turn (degrees, counter-clockwise, 0 pointing up the screen) of an arc showing, to
    // someone at `at` looking along `viewForward`, the direction of `source`. 0 when the source
    // is where he stands or the view looks straight up or down with no other hint.
    static float arcTurn(const vec3& at, const vec3& source, const vec3& viewForward, const vec3& viewUp);

    bool hitShown() const { return markerLeft_ > 0.0f; }
    bool killShown() const { return killLeft_ > 0.0f; }
    bool arcShown() const { return arcLeft_ > 0.0f; }

    Ref<Combatant> hero;
    Ref<GameObject> hitMarker;   // over the crosshair: shown for a hit
    Ref<GameObject> killMarker;  // over the crosshair: shown for a kill
    Ref<GameObject> damageArc;   // turned and placed on the screen's edge towards the wound's source
    float markerTime = 0.18f;
    float killTime = 0.45f;
    float arcTime = 1.6f;
    // Half the screen's width and height (as fractions of them) that the arc sits out from the
    // middle, on an ellipse inside the edge.
    vec2 arcReach{0.42f, 0.40f};
    float hitShake = 30.0f;  // the blasts' shake units; a rocket's blast is about 100
    float hitShakeTime = 0.22f;
    // The record of what was shown, for the console and the tests.
    int hits = 0;
    int kills = 0;
    int wounds = 0;
    float damageTurn = 0.0f;

private:
    // A shown element and the opacity of each of its graphics when full.
    struct Faded {
        Ref<GameObject> shown;
        std::vector<std::pair<Ref<Graphic>, float>> graphics;
    };
    static Faded faded(const Ref<GameObject>& shown);
    // Switches the element on while time is left, with its graphics at that share of full.
    static void fade(Faded& f, float left, float total);

    Faded hit_, kill_, arc_;

    float markerLeft_ = 0.0f;
    float killLeft_ = 0.0f;
    float arcLeft_ = 0.0f;
    vec3 arcSource_{0.0f};
    bool reportedNoHero_ = false;
};

}  // namespace tobbin
