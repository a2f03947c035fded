/*
 * Builds scenes directly in the shared Runtime: object() makes and places a game object, box() and
 * meshGround() give it a collider, and body() adds a Rigidbody. Tests then advance time with run()
 * or step(). The helpers keep no state of their own and hand out references to what the Runtime
 * made.
 */
#pragma once
// Small scenes for the physics tests: a fresh runtime, objects with colliders and bodies, and a
// clock that runs real frames.

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "support/RuntimeFixture.h"

namespace tobbin::testing {

class PhysicsScene : public RuntimeTest {
protected:
    // The position is in world space, with a parent too, and is set before a caller adds a
    // collider.
    static GameObject& object(const std::string& name, const vec3& position, GameObject* parent = nullptr) {
        GameObject& o = Runtime::get().createObject(name, parent);
        o.transform().setPosition(position);
        return o;
    }
    static GameObject& box(const std::string& name, const vec3& position, const vec3& size,
                           GameObject* parent = nullptr) {
        GameObject& o = object(name, position, parent);
        o.addComponent<BoxCollider>().setSize(size);
        return o;
    }
    static GameObject& ground() { return box("Ground", {0, -0.5f, 0}, {100, 1, 100}); }
    static Rigidbody& body(GameObject& o, float mass = 1.0f) {
        auto& b = o.addComponent<Rigidbody>();
        b.setMass(mass);
        return b;
    }
    // A flat square of triangles facing up, `cells` by `cells`, `size` across, centred on the origin.
    static GameObject& meshGround(int cells, float size) {
        std::vector<vec3> vertices;
        std::vector<int> triangles;
        for (int z = 0; z <= cells; ++z) {
            for (int x = 0; x <= cells; ++x) {
                vertices.push_back(vec3(x * size / cells - size / 2, 0, z * size / cells - size / 2));
            }
        }
        for (int z = 0; z < cells; ++z) {
            for (int x = 0; x < cells; ++x) {
                // Each row holds cells + 1 vertices: with 2 cells, the cell at x = 1, z = 1 has a
                // = 4, b = 5, c = 7, d = 8. The order a, c, b goes from +z to +x, which makes the
                // normal point up.
                int a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        }
        GameObject& o = object("MeshGround", {0, 0, 0});
        o.addComponent<MeshCollider>().setMesh(std::move(vertices), std::move(triangles));
        return o;
    }
    static void run(float seconds) {
        // Rounded, not cut off, so that a float product just under a whole number does not lose a
        // frame.
        int frames = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < frames; ++i)
            Runtime::get().frame(1.0f / 60.0f);
    }
    static void step() { Runtime::get().frame(0.02f); }
};

}  // namespace tobbin::testing
