// The physics world under city load: a triangle-mesh ground of 100,000 triangles, 200 crates
// and 64 four-wheel cars driving in circles, stepped through our components and, as the
// baseline, the same scene built with Bullet directly (its own ray-cast vehicle for the cars).
// Also 1,000 ray casts and 1,000 sphere overlaps against our scene.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <random>
#include <vector>

#include "BenchRatios.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace tobbin {
namespace {

constexpr int kGridCells = 224;  // 224 × 224 × 2 = 100,352 triangles
// The grid is centred on the origin, so the ground reaches 224 × 2 / 2 = 224 to each side; cars,
// crates and probes must start within that.
constexpr float kCellSize = 2.0f;
constexpr int kCrates = 200;
constexpr int kCars = 64;
constexpr int kStepsPerRound = 250;  // 5 s of play, then everything is put back
constexpr float kStep = 0.02f;

// Relative to the car's own origin. The first two have positive z and are the front wheels; both
// drive() methods steer by k < 2, so the order matters.
const vec3 kWheelPlaces[4] = {
    {0.8f, -0.3f, 1.4f}, {-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, -1.4f}, {-0.8f, -0.3f, -1.4f}};

float groundHeight(float x, float z) {
    return 0.15f * std::sin(x / 7.0f) * std::cos(z / 9.0f);
}

struct Layout {
    // Row by row along z, kGridCells + 1 = 225 vertices to a row; the triangle indices below rely
    // on this order.
    std::vector<vec3> vertices;
    std::vector<int> triangles;
    std::vector<vec3> crates;
    std::vector<vec3> crateSpins;
    std::vector<vec3> cars;

    Layout() {
        float half = kGridCells * kCellSize / 2;
        for (int z = 0; z <= kGridCells; ++z) {
            for (int x = 0; x <= kGridCells; ++x) {
                float px = x * kCellSize - half, pz = z * kCellSize - half;
                vertices.push_back({px, groundHeight(px, pz), pz});
            }
        }
        for (int z = 0; z < kGridCells; ++z) {
            for (int x = 0; x < kGridCells; ++x) {
                // The four corners of a cell. Cell (0, 0) gives a = 0, b = 1, c = 225, d = 226,
                // hence triangles (0, 225, 1) and (1, 225, 226), both wound so that their
                // right-handed normals point up.
                int a = z * (kGridCells + 1) + x, b = a + 1, c = a + kGridCells + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        }
        // A fixed seed, so that repeated runs start from the same scene and their times can be
        // compared.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(-1, 1);
        for (int i = 0; i < kCrates; ++i) {
            // Rows of 20 at a spacing of 6, dropped from heights 1 to 4. Crate 45 is in column 5,
            // row 2: x = -30, z = -18, height 2, before a shift of up to 1 in x and z that still
            // keeps neighbours about 4 apart.
            crates.push_back(
                {(i % 20) * 6.0f - 60 + unit(random), 1.0f + (i % 4), (i / 20) * 6.0f - 30 + unit(random)});
            crateSpins.push_back({unit(random) * 30, unit(random) * 180, unit(random) * 30});
        }
        // Eight by eight, 40 apart. With 2.8 between the axles and 15 degrees of steering, a car
        // without slip circles at a radius of about 2.8 / tan 15° = 10.4, so neighbours stay clear
        // of each other. Some cars start among the crates.
        for (int i = 0; i < kCars; ++i)
            cars.push_back({(i % 8) * 40.0f - 140, 1.0f, (i / 8) * 40.0f - 140});
    }
};

// Built at the first call and then shared, so both worlds get identical numbers.
const Layout& layout() {
    static Layout l;
    return l;
}

// How a driver of the benchmark drives: round in circles at about 12 m/s.
float torqueFor(float speed) {
    // Full torque or none: there is no braking, and a car rolling backwards also gets the full
    // torque.
    return speed < 12 ? 600.0f : 0.0f;
}

// ---- Our components ----

struct OurCity {
    // Borrowed pointers to components living in the Runtime; they are good only until
    // Runtime::reset().
    std::vector<Rigidbody*> crates;
    std::vector<Rigidbody*> cars;
    std::vector<std::array<WheelCollider*, 4>> wheels;

    OurCity() {
        auto& rt = Runtime::get();
        // The Runtime is shared by the whole process, so objects left by an earlier benchmark must
        // go first.
        rt.reset();
        const Layout& l = layout();
        rt.createObject("Ground").addComponent<MeshCollider>().setMesh(l.vertices, l.triangles);
        for (int i = 0; i < kCrates; ++i) {
            GameObject& o = rt.createObject("Crate");
            o.transform().setPosition(l.crates[i]);
            o.addComponent<BoxCollider>();
            auto& rb = o.addComponent<Rigidbody>();
            rb.setMass(50);
            crates.push_back(&rb);
        }
        for (int i = 0; i < kCars; ++i) {
            GameObject& car = rt.createObject("Car");
            car.transform().setPosition(l.cars[i]);
            car.addComponent<BoxCollider>().setSize({1.8f, 0.5f, 4.0f});
            auto& rb = car.addComponent<Rigidbody>();
            rb.setMass(1200);
            // Puts the centre of mass below the wheel mounts, which sit at -0.3. The Bullet cars
            // have to copy this offset in their shape, wheel places and start position.
            rb.setCenterOfMass({0, -0.8f, 0});
            std::array<WheelCollider*, 4> set{};
            for (int k = 0; k < 4; ++k) {
                GameObject& w = rt.createObject("WheelCollider", &car);
                w.transform().setLocalPosition(kWheelPlaces[k]);
                auto& wheel = w.addComponent<WheelCollider>();
                wheel.radius = 0.4f;
                wheel.mass = 1000;
                wheel.suspensionDistance = 0.2f;
                wheel.suspensionSpring = {25000, 1500, 0.5f};
                wheel.forwardFriction = {2, 1, 20, 5000, 2};
                wheel.sidewaysFriction = {0.2f, 1, 2, 7500, 2};
                set[k] = &wheel;
            }
            cars.push_back(&rb);
            wheels.push_back(set);
        }
        // Also gives the crates their starting rotations, which the loop above leaves out.
        reset();
    }
    ~OurCity() { Runtime::get().reset(); }

    // Restores poses and clears velocities, since a body moved alone would carry its old motion
    // into the next round. Torque and steering need no reset: drive() writes them before each
    // step.
    void reset() {
        const Layout& l = layout();
        for (int i = 0; i < kCrates; ++i) {
            crates[i]->transform().setPositionAndRotation(l.crates[i], eulerToQuat(l.crateSpins[i]));
            crates[i]->setVelocity({0, 0, 0});
            crates[i]->setAngularVelocity({0, 0, 0});
        }
        for (int i = 0; i < kCars; ++i) {
            cars[i]->transform().setPositionAndRotation(l.cars[i], quat(1, 0, 0, 0));
            cars[i]->setVelocity({0, 0, 0});
            cars[i]->setAngularVelocity({0, 0, 0});
        }
    }
    void drive() {
        for (int i = 0; i < kCars; ++i) {
            // Only the part of the velocity along the car's nose counts, so sideways sliding does
            // not cut the torque.
            float speed = glm::dot(cars[i]->velocity(), cars[i]->transform().forward());
            for (int k = 0; k < 4; ++k) {
                wheels[i][k]->motorTorque = torqueFor(speed);
                wheels[i][k]->steerAngle = k < 2 ? 15.0f : 0.0f;
            }
        }
    }
    void step() {
        drive();
        Runtime::get().frame(kStep);
    }
};

// ---- The same scene with Bullet alone ----

struct BulletCity {
    // Declaration order matters here: the world takes pointers to the four members above it and
    // the ray caster one to the world, so each must be built before its user and destroyed after
    // it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet's mesh keeps pointers into these two arrays instead of copying them, so they must not
    // be resized or freed while the ground shape exists.
    std::vector<int> indices;
    std::vector<btScalar> vertices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> groundShape;
    std::unique_ptr<btRigidBody> ground;
    // Bullet takes half extents: this is a cube of side 1, and the chassis below is 1.8 × 0.5 × 4,
    // as in our scene.
    btBoxShape crateShape{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape chassisBox{btVector3(0.9f, 0.25f, 2.0f)};
    btCompoundShape chassisShape;
    std::vector<std::unique_ptr<btRigidBody>> crates, cars;
    btDefaultVehicleRaycaster raycaster{&world};
    btRaycastVehicle::btVehicleTuning tuning;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

    BulletCity() {
        const Layout& l = layout();
        world.setGravity(btVector3(0, -9.81f, 0));
        indices = l.triangles;
        for (const vec3& v : l.vertices)
            vertices.insert(vertices.end(), {v.x, v.y, v.z});
        mesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
            static_cast<int>(l.vertices.size()), vertices.data(), 3 * sizeof(btScalar));
        // The flags ask for a compressed bounding-volume tree, built right here and so outside the
        // timed loop.
        groundShape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true);
        // A body of no mass: Bullet's vehicle ray caster only stands on rigid bodies.
        ground = std::make_unique<btRigidBody>(0, nullptr, groundShape.get());
        world.addRigidBody(ground.get());

        btVector3 crateInertia;
        // One shape and one inertia serve all crates. The bodies get no motion state, so their
        // world transform is set directly in reset().
        crateShape.calculateLocalInertia(50, crateInertia);
        for (int i = 0; i < kCrates; ++i) {
            crates.push_back(std::make_unique<btRigidBody>(50, nullptr, &crateShape, crateInertia));
            // Our bodies' sleeping thresholds, so both worlds let the same crates rest.
            crates.back()->setSleepingThresholds(0.2f, 0.25f);
            crates.back()->setFriction(0.6f);
            world.addRigidBody(crates.back().get());
        }
        // The chassis box sits 0.8 above the centre of mass, as our cars' does.
        chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.8f, 0)),
                                   &chassisBox);
        btVector3 carInertia;
        // Must follow addChildShape, because the inertia is worked out from what the compound
        // contains.
        chassisShape.calculateLocalInertia(1200, carInertia);
        // Bullet multiplies the suspension force by the chassis mass, so our spring and damper are
        // divided by it: 25000 / 1200 is about 20.8. Damping is set alike for compression and
        // rebound.
        tuning.m_suspensionStiffness = 25000.0f / 1200.0f;
        tuning.m_suspensionDamping = 1500.0f / 1200.0f;
        tuning.m_suspensionCompression = 1500.0f / 1200.0f;
        // In centimetres, matching our suspension distance of 0.2.
        tuning.m_maxSuspensionTravelCm = 20;
        tuning.m_frictionSlip = 2;
        for (int i = 0; i < kCars; ++i) {
            cars.push_back(std::make_unique<btRigidBody>(1200, nullptr, &chassisShape, carInertia));
            btRigidBody* chassis = cars.back().get();
            // Engine force does not wake a sleeping body, so the cars must never fall asleep. The
            // state survives the activate() call in reset().
            chassis->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(chassis);
            auto vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, &raycaster);
            // Right, up and forward are the axes x, y and z.
            vehicle->setCoordinateSystem(0, 1, 2);
            for (int k = 0; k < 4; ++k) {
                // Bullet places wheels relative to the centre of mass, so -0.3 becomes 0.5.
                vec3 p = kWheelPlaces[k] + vec3(0, 0.8f, 0);
                btWheelInfo& wheel = vehicle->addWheel(btVector3(p.x, p.y, p.z), btVector3(0, -1, 0),
                                                       btVector3(-1, 0, 0), 0.2f, 0.4f, tuning, k < 2);
                wheel.m_rollInfluence = 0.5f;
            }
            // The world then updates the vehicle inside stepSimulation. It keeps a bare pointer,
            // which stays valid when the unique_ptr moves into the vector.
            world.addAction(vehicle.get());
            vehicles.push_back(std::move(vehicle));
        }
        reset();
    }
    // The world owns neither actions nor bodies, and it is destroyed after them as an earlier
    // member. They are taken out here so that it is not left with dangling pointers.
    ~BulletCity() {
        for (auto& v : vehicles)
            world.removeAction(v.get());
        for (auto& c : cars)
            world.removeRigidBody(c.get());
        for (auto& c : crates)
            world.removeRigidBody(c.get());
        world.removeRigidBody(ground.get());
    }

    void reset() {
        const Layout& l = layout();
        auto place = [](btRigidBody& b, const btTransform& t) {
            b.setWorldTransform(t);
            // Bullet keeps a second pose for interpolation; both are set so that neither remembers
            // the old place.
            b.setInterpolationWorldTransform(t);
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
            // A crate that had gone to sleep would otherwise hang in the air at its start
            // position.
            b.activate(true);
        };
        for (int i = 0; i < kCrates; ++i) {
            quat q = eulerToQuat(l.crateSpins[i]);
            // btQuaternion takes w last, while the quat constructor used for our cars takes it
            // first.
            place(*crates[i], btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                                          btVector3(l.crates[i].x, l.crates[i].y, l.crates[i].z)));
        }
        for (int i = 0; i < kCars; ++i) {
            // A Bullet body's origin is its centre of mass: a car at height 1 gets its body at
            // 0.2, and the shape's offset lifts the box back to 1.
            vec3 p = l.cars[i] + vec3(0, -0.8f, 0);
            place(*cars[i], btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        }
    }
    void drive() {
        for (int i = 0; i < kCars; ++i) {
            btRigidBody& chassis = *cars[i];
            // Column 2 of the basis is the body's z axis in world space, its forward direction.
            float speed =
                chassis.getLinearVelocity().dot(chassis.getWorldTransform().getBasis().getColumn(2));
            for (int k = 0; k < 4; ++k) {
                // Bullet wants a force at the tyre, not a torque: 600 / 0.4 = 1500 per wheel.
                vehicles[i]->applyEngineForce(torqueFor(speed) / 0.4f, k);
                if (k < 2) vehicles[i]->setSteeringValue(15.0f * kDeg2Rad, k);
            }
        }
    }
    void step() {
        drive();
        // With 0 substeps Bullet makes exactly one step of the given length and carries no
        // leftover time over.
        world.stepSimulation(kStep, 0, kStep);
    }
};

// City needs a default constructor, reset() and step(). It is built before the loop, so setting up
// is not timed.
template <class City>
void runCity(benchmark::State& state) {
    City city;
    int steps = 0;
    for (auto _ : state) {
        // True at steps 0, 250, 500 and so on. Each round thus covers the same fall and drive, and
        // putting things back is kept off the clock.
        if (steps++ % kStepsPerRound == 0) {
            state.PauseTiming();
            city.reset();
            state.ResumeTiming();
        }
        city.step();
    }
}

void BM_PhysicsCityStep(benchmark::State& state) {
    runCity<OurCity>(state);
}
// Five whole rounds, 1,250 steps, so that no part of a round weighs more than another; the Bullet
// run must use the same count.
BENCHMARK(BM_PhysicsCityStep)->Unit(benchmark::kMillisecond)->Iterations(5 * kStepsPerRound)->Repetitions(5);

void BM_PhysicsCityStepBullet(benchmark::State& state) {
    runCity<BulletCity>(state);
}
BENCHMARK(BM_PhysicsCityStepBullet)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5 * kStepsPerRound)
    ->Repetitions(5);

// Queries against the settled city: rays down at random places and along the street, and
// overlaps of the sizes the game asks for (pickups, explosions, the spawner's node search).
struct Probes {
    std::vector<vec3> origins, directions;
    std::vector<float> radii;
    Probes() {
        // Seeded, so that our scene and Bullet's are asked the same questions.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> across(-200, 200), unit(-1, 1);
        for (int i = 0; i < 1000; ++i) {
            origins.push_back({across(random), 3 + unit(random), across(random)});
            // Odd rays go straight down, even ones nearly level. Directions have length 1, so a
            // range of 100 is a true distance.
            directions.push_back(i % 2 ? vec3(0, -1, 0)
                                       : glm::normalize(vec3(unit(random), -0.05f, unit(random))));
            // Every tenth sphere is large; the rest have radii from 1 to 3.
            radii.push_back(i % 10 == 0 ? 20.0f : 2.0f + unit(random));
        }
    }
};

void BM_PhysicsRaycast1000(benchmark::State& state) {
    OurCity city;
    // Two simulated seconds, untimed, for the crates to drop; the scene then stands still while
    // the queries run.
    for (int i = 0; i < 100; ++i)
        city.step();
    Probes probes;
    for (auto _ : state) {
        int hits = 0;
        RaycastHit hit;
        for (int i = 0; i < 1000; ++i)
            hits += Physics::raycast(probes.origins[i], probes.directions[i], hit, 100);
        // Keeps the compiler from dropping the queries as unused work.
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PhysicsRaycast1000)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_PhysicsRaycast1000Bullet(benchmark::State& state) {
    BulletCity city;
    for (int i = 0; i < 100; ++i)
        city.step();
    Probes probes;
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < 1000; ++i) {
            vec3 o = probes.origins[i], e = o + probes.directions[i] * 100.0f;
            // Made anew for each ray, because it remembers the closest hit so far.
            btCollisionWorld::ClosestRayResultCallback ray(btVector3(o.x, o.y, o.z),
                                                           btVector3(e.x, e.y, e.z));
            city.world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
            hits += ray.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PhysicsRaycast1000Bullet)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_PhysicsOverlapSphere1000(benchmark::State& state) {
    OurCity city;
    for (int i = 0; i < 100; ++i)
        city.step();
    Probes probes;
    // One buffer serves all queries, so the loop itself allocates nothing for results.
    std::array<Collider*, 256> buffer{};
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < 1000; ++i)
            found += Physics::overlapSphere(probes.origins[i], probes.radii[i], buffer);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PhysicsOverlapSphere1000)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace
}  // namespace tobbin

// The most our time may be as a multiple of Bullet's. The sphere overlaps have no Bullet
// counterpart and so no limit.
TOBBIN_BENCH_RATIO(BM_PhysicsCityStep, BM_PhysicsCityStepBullet, 1.2);
TOBBIN_BENCH_RATIO(BM_PhysicsRaycast1000, BM_PhysicsRaycast1000Bullet, 1.5);
