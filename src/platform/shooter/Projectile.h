#pragma once
// A visible round in flight: bullets with a trail, rockets, thrown grenades. Every frame it moves
// by its speed along its direction (a grenade arcs under its own gravity) and adds the distance
// to its path. A projectile with a rigid body of its own (a thrown grenade) is thrown instead:
// the physics world carries it on its arc, and it lands, bounces and rolls like any body until
// its lifetime (or its fuse) ends it. When the path reaches the distance its gun worked out, it
// arrives: the target gets the hit as "OnHit" and the projectile goes. With an explosion radius
// it bursts instead, hurting every character in reach with damage falling off to nothing at the
// edge.
//
// Place left for the game: `onReachedDistance()` decides what reaching the distance does. With
// `isGrenade` nothing happens there: the projectile flies on (a rocket) until its collision or its
// lifetime ends it.

#include "platform/core/Registration.h"
#include "platform/shooter/HitRecord.h"

namespace tobbin {

class Projectile : public Component {
public:
    void onEnable() override;
    void update() override;

    // The arrival: sends the hit to the target (once), bursts when it is explosive, and goes.
    void arrive();
    // The burst of an explosive projectile at its position.
    void explode();
    // Throws it with this starting velocity: its own rigid body takes it when it has one,
    // otherwise it arcs under `gravity` and rests where it first touches something.
    void launch(const vec3& velocity);
    bool hasArrived() const { return arrived_; }

    float speed = 40.0f;
    vec3 direction{0.0f, 0.0f, 1.0f};
    float distance = 0.0f;  // the computed distance to the end of the shot; 0: none
    float path = 0.0f;      // distance travelled so far
    HitRecord hit;
    Ref<GameObject> target;
    float lifetime = 10.0f;  // gone after this long whatever happens
    float gravity = 0.0f;    // downwards acceleration of an arcing throw
    float fuse = 0.0f;       // an explosive with a fuse bursts this long after it became active
    float explosionRadius = 0.0f;
    float explosionDamage = 0.0f;  // at the centre
    float shakeIntensity = 60.0f;
    float shakeDuration = 0.4f;
    TemplateRef explosionEffect;
    // Keeps flying past its computed distance (a rocket): its collision or its lifetime ends it.
    bool isGrenade = false;

protected:
    virtual void onReachedDistance() {
        if (!isGrenade) arrive();
    }

private:
    vec3 velocity_{0.0f};
    bool arcing_ = false;
    bool physical_ = false;  // thrown as a rigid body: the physics world moves it
    bool resting_ = false;
    bool reached_ = false;
    bool arrived_ = false;
    float age_ = 0.0f;
};

}  // namespace tobbin
