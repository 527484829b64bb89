// One frame's collision query of 10,000 particles against 200 box colliders,
// against a sweep of every particle against every collider's fixture with
// the same time-of-impact routine and no candidate or lane boxes.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/r2Distance.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsParticles2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Modules/ParticlePhysics2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"

namespace
{
// Builds one 2D physics world with a grid of box colliders and a fixed set of moving particles,
// then counts particle hits in it two ways. The baseline runs a time-of-impact test for each pair
// of particle and fixture; the other benchmark hands the same particle blocks to
// FindParticleCollisions2D. GetParticles2DBenchWorld creates the world once, before either timed
// loop, and both benchmarks only read it. Each publishes a hits counter, so the results can be
// compared along with the times.
constexpr int32_t kParticleBenchParticles = 10000;
constexpr int32_t kParticleBenchColumns = 20;
constexpr int32_t kParticleBenchRows = 10;
constexpr float kParticleBenchSpacing = 5.0f;
constexpr float kParticleBenchStep = 0.02f;

struct Particles2DBenchWorld
{
    const PhysicsScene2D* scene = nullptr;
    // One fixture per box, borrowed from its collider, so these pointers are good only while the
    // colliders keep their fixtures.
    std::vector<const r2Fixture*> fixtures;
    std::vector<ParticleCollisionBlock2D> blocks;
};

// Particles spread over the colliders' field, each moving a tenth of a unit in a random direction.
std::vector<ParticleCollisionBlock2D> MakeParticleBenchBlocks()
{
    // A block holds four particles, so 10,000 need 2,500 blocks. The count must stay a multiple of
    // four: the baseline reads all four lanes of each block.
    std::vector<ParticleCollisionBlock2D> blocks(kParticleBenchParticles / 4);
    uint32_t seed = 12345u;
    // A linear congruential generator that wraps modulo 2^32. The top 24 bits divided by 2^24 give
    // a value in [0, 1) that a float holds exactly, and the fixed seed gives the same particles on
    // each run.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    // The field is 100 by 50 units, the area covered by the collider grid.
    const float width = kParticleBenchSpacing * kParticleBenchColumns, height = kParticleBenchSpacing * kParticleBenchRows;
    for (int32_t i = 0; i < kParticleBenchParticles; ++i)
    {
        ParticleCollisionBlock2D& block = blocks[static_cast<size_t>(i / 4)];
        const int32_t lane = i % 4;
        // Particle 10, for example, goes to block 2, lane 2.
        block.index[lane] = i;
        block.previousX[lane] = next() * width;
        block.previousY[lane] = next() * height;
        // Each axis moves by -0.1 up to 0.1: a draw of 0.75 adds 0.05.
        block.currentX[lane] = block.previousX[lane] + 0.2f * (next() - 0.5f);
        block.currentY[lane] = block.previousY[lane] + 0.2f * (next() - 0.5f);
        block.previousZ[lane] = block.currentZ[lane] = 0.0f;
        block.radius[lane] = 0.05f;
    }
    return blocks;
}

Particles2DBenchWorld* MakeParticles2DBenchWorld()
{
    InitializeBaseObjectModule();
    // The callback registers the test collider classes, which must happen before the loop below
    // creates a TestBoxCollider2D.
    if (!StartObjectModelClasses(&RegisterTestColliders2D))
        return nullptr;
    CreatePhysicsManager2D();
    PhysicsManager2D& manager = *GetPhysicsManager2DPtr();
    manager.RegisterSystems();
    // Static so that the pointer returned at the end stays valid after this function returns.
    static Particles2DBenchWorld world;
    for (int32_t row = 0; row < kParticleBenchRows; ++row)
    {
        for (int32_t column = 0; column < kParticleBenchColumns; ++column)
        {
            GameObject* gameObject = NewRegisteredObject<GameObject>();
            Transform* transform = NewRegisteredObject<Transform>();
            gameObject->AddComponentInternal(transform);
            // Centres each box in its 5 by 5 cell: column 0 lies at x = 2.5 and column 19 at 97.5.
            transform->SetPosition(Vector3f(kParticleBenchSpacing * (static_cast<float>(column) + 0.5f),
                                            kParticleBenchSpacing * (static_cast<float>(row) + 0.5f), 0.0f));
            gameObject->Activate();
            // The size is set before the box joins the already active object, and the fixture is
            // read after that, so the fixture comes from a collider that is attached.
            auto* box = NewRegisteredObject<TestBoxCollider2D>();
            box->size = Vector2f(1.5f, 1.5f);
            gameObject->AddComponentInternal(box);
            world.fixtures.push_back(box->GetFixtures()[0]);
        }
    }
    world.scene = manager.FindScene(manager.GetDefaultPhysicsSceneHandle());
    world.blocks = MakeParticleBenchBlocks();
    return &world;
}

// The static holds the result of a single attempt. A null is kept as well, so after a failed start
// both benchmarks skip without trying again.
Particles2DBenchWorld* GetParticles2DBenchWorld()
{
    static Particles2DBenchWorld* world = MakeParticles2DBenchWorld();
    return world;
}

// Every particle swept against every fixture; the earliest impact counts.
size_t SweepEveryParticleAgainstEveryCollider(const Particles2DBenchWorld& world)
{
    r2CircleShape circle;
    r2TOIInput input;
    // Sweep time runs from 0 at the previous position to 1 at the current one, so this covers the
    // whole frame's motion.
    input.tMax = 1.0f;
    size_t hits = 0;
    for (const ParticleCollisionBlock2D& block : world.blocks)
    {
        for (int32_t lane = 0; lane < 4; ++lane)
        {
            circle.m_radius = block.radius[lane];
            // Set after the radius, so the proxy is built from a circle that already has this
            // particle's size.
            input.proxyA.Set(&circle, 0);
            input.sweepA.localCenter.SetZero();
            input.sweepA.c0 = r2Vec2(block.previousX[lane], block.previousY[lane]);
            input.sweepA.c = r2Vec2(block.currentX[lane], block.currentY[lane]);
            float best = 1.0f;
            bool hit = false;
            for (const r2Fixture* fixture : world.fixtures)
            {
                const r2Body& body = *fixture->GetBody();
                input.sweepB.localCenter = body.GetLocalCenter();
                // Start and end are the same for the body's centre, and likewise for its angle
                // below, so the collider stands still during the sweep.
                input.sweepB.c0 = input.sweepB.c = body.GetWorldCenter();
                input.sweepB.a0 = input.sweepB.a = body.GetAngle();
                input.proxyB.Set(fixture->GetShape(), 0);
                r2TOIOutput output;
                r2TimeOfImpact(&output, &input);
                // A start in overlap counts as a hit, as does a touch. Because best starts at 1
                // and the test is <=, an impact at exactly the end of the motion counts too.
                // Impacts at 0.7, 0.4 and 0.6 leave best at 0.4.
                if ((output.state == r2TOIOutput::e_overlapped || output.state == r2TOIOutput::e_touching) && output.t <= best)
                {
                    best = output.t;
                    hit = true;
                }
            }
            // A particle adds at most one, however many fixtures it meets.
            hits += hit ? 1 : 0;
        }
    }
    return hits;
}

void BM_ParticleBaselineSweepEveryColliderByTimeOfImpact(benchmark::State& state)
{
    Particles2DBenchWorld* world = GetParticles2DBenchWorld();
    if (!world)
    {
        state.SkipWithError("no 2D world");
        return;
    }
    size_t hits = 0;
    for (auto _ : state)
    {
        // Assigned, not added, so the counter shows one pass over 10,000 * 200 = 2,000,000 pairs,
        // whatever the number of iterations.
        hits = SweepEveryParticleAgainstEveryCollider(*world);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * kParticleBenchParticles);
}
BENCHMARK(BM_ParticleBaselineSweepEveryColliderByTimeOfImpact)->Unit(benchmark::kMillisecond);

void BM_ParticleFindParticleCollisions(benchmark::State& state)
{
    Particles2DBenchWorld* world = GetParticles2DBenchWorld();
    if (!world)
    {
        state.SkipWithError("no 2D world");
        return;
    }
    dynamic_array<ParticleCollision2D> collisions(kMemTempAlloc);
    dynamic_array<ParticleCollisionForce> forces(kMemTempAlloc);
    const float steps[4] = {kParticleBenchStep, kParticleBenchStep, kParticleBenchStep, kParticleBenchStep};
    ParticleCollisionParameters2D parameters;
    for (auto _ : state)
    {
        // Emptied before each query, so the size read after the loop belongs to the last iteration
        // and not to a sum over all of them.
        collisions.clear();
        ParticleCollisionOutput2D output{collisions, forces};
        // Takes both the number of blocks, 2,500, and the number of particles in them, 10,000.
        FindParticleCollisions2D(world->scene, steps, world->blocks.data(), world->blocks.size(), kParticleBenchParticles, parameters, output);
        benchmark::DoNotOptimize(collisions.data());
    }
    state.counters["hits"] = static_cast<double>(collisions.size());
    state.SetItemsProcessed(state.iterations() * kParticleBenchParticles);
}
BENCHMARK(BM_ParticleFindParticleCollisions)->Unit(benchmark::kMillisecond);
} // namespace
