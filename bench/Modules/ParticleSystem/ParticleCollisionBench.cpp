// The collision module's step over 10,000 particles between six planes, one
// particle in ten hitting the floor, against a plain loop over the same
// arrays doing the same plane test and reflection in the same run (goal: at
// least 0.7 times the loop's speed). And 100,000 stores and lookups in the
// world collisions' voxel cache against a std::unordered_map of the same
// entries under the same keys (goal: at most 1.2 times the map's time).
#include <benchmark/benchmark.h>
#include <random>
#include <unordered_map>
#include <vector>
#include "bench/Modules/ParticleSystem/ParticleBenchObjectModel.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/ParticleCollisionVoxelCache.h"

namespace ParticleCollisionBench
{
constexpr size_t kParticles = 10000;
constexpr size_t kHitEvery = 10;
constexpr float kStep = 0.02f;
constexpr float kRadius = 0.05f;

// The floor y = 0, the ceiling y = 10, walls at x and z = +-10, inwards.
const Vector3f kNormals[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
// Added to Dot(normal, position) these give the signed distance, positive inside the box. A
// particle at y = 5 is -5 + 10 = 5 away from the ceiling.
const float kDistances[6] = {0.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f};

// Particles in the middle drifting slowly; every tenth just above the floor
// falling into it.
struct CollisionBenchWorld
{
    ParticleSystem* system = nullptr;
    ParticleSystemUpdateData* data = nullptr;
    // The state every particle was created with. Rewind reads it by particle index, so both
    // vectors hold kParticles entries.
    std::vector<Vector3f> start;
    std::vector<Vector3f> velocity;

    // The hitting particles put back where they were before the last step.
    void Rewind(ParticleSystemParticles& p) const
    {
        // Visits the same indices that were set up to hit (i % kHitEvery == 0); the other nine in
        // ten meet no plane and keep their values. Both benchmarks call this inside the timed
        // loop, so both carry the same cost of 1,000 particles.
        for (size_t i = 0; i < kParticles; i += kHitEvery)
            for (int axis = 0; axis < 3; ++axis)
            {
                p.position[axis][i] = start[i][axis];
                p.velocity[axis][i] = velocity[i][axis];
            }
    }
};

CollisionBenchWorld* GetCollisionBenchWorld()
{
    // Built on the first call and kept for the program. A failure gives null, which is kept as
    // well, so each benchmark then reports an error instead of retrying.
    static CollisionBenchWorld* world = []() -> CollisionBenchWorld* {
        if (!StartParticleBenchObjectModel())
            return nullptr;
        auto* made = new CollisionBenchWorld();
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        ParticleSystem* system = NewRegisteredObject<ParticleSystem>();
        // Set before Activate, so that activating the object does not start the system playing and
        // change the particles.
        system->GetReadOnlyState().playOnAwake = false;
        // World simulation keeps particle positions in the same space as the planes, as the plain
        // loop assumes.
        system->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
        gameObject->AddComponentInternal(system);
        gameObject->Activate();
        CollisionModule& collision = system->GetModules().collision;
        collision.SetEnabled(true);
        // Twice kRadius because this scales a diameter: size 1 gives a diameter of 0.1 and a
        // radius of 0.05, the radius the plain loop tests with.
        collision.radiusScale = 2.0f * kRadius;
        // Six plane transforms turning (0, 1, 0) into each normal.
        const Quaternionf turns[6] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, -0.70710678f, 0.70710678f}, {0, 0, 0.70710678f, 0.70710678f},
                                      {0.70710678f, 0, 0, 0.70710678f}, {-0.70710678f, 0, 0, 0.70710678f}};
        for (int k = 0; k < 6; ++k)
        {
            GameObject* planeObject = NewRegisteredObject<GameObject>();
            Transform* plane = NewRegisteredObject<Transform>();
            planeObject->AddComponentInternal(plane);
            planeObject->Activate();
            // The point of the plane nearest the origin. For the ceiling, (0, -1, 0) * -10 = (0,
            // 10, 0), where Dot(normal, point) + 10 is 0.
            plane->SetPosition(kNormals[k] * -kDistances[k]);
            // Quaternions are x, y, z, w. The second is a half turn about x, taking (0, 1, 0) to
            // (0, -1, 0); the third is a quarter turn about z, taking it to (1, 0, 0).
            plane->SetRotation(turns[k]);
            collision.m_Planes[k].instanceID = plane->GetInstanceID();
        }
        ParticleSystemParticles& p = system->GetParticles();
        p.Reserve(kParticles);
        p.Resize(kParticles);
        // A fixed seed, so repeated runs of one build work on the same particles.
        std::mt19937 random(170);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        made->start.resize(kParticles);
        made->velocity.resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            const bool hits = i % kHitEvery == 0;
            // Hitting particles start at y = 0.02, already closer to the floor than their radius
            // of 0.05. The others stay within 5 of the centre in x and z and between 4 and 6 in y,
            // at least 4 away from each plane.
            made->start[i] = hits ? Vector3f(5.0f * unit(random), 0.02f, 5.0f * unit(random)) : Vector3f(5.0f * unit(random), 5.0f + unit(random), 5.0f * unit(random));
            // A hitting particle falls at exactly 1, so its approach to the floor is the same
            // whatever its sideways speed.
            made->velocity[i] = hits ? Vector3f(unit(random), -1.0f, unit(random)) : Vector3f(unit(random), unit(random), unit(random));
            for (int axis = 0; axis < 3; ++axis)
            {
                p.position[axis][i] = made->start[i][axis];
                p.velocity[axis][i] = made->velocity[i][axis];
                p.animatedVelocity[axis][i] = 0.0f;
            }
            p.startSize[0][i] = 1.0f;
            p.agePercent[i] = 10.0f;
            p.invStartLifetime[i] = 0.5f;
            p.randomSeed[i] = uint32_t(random());
        }
        made->system = system;
        // The update data is made with the same step the benchmark later passes in, and it stays
        // alive with the world because the step context points at it.
        made->data = new ParticleSystemUpdateData(*system, system->GetReadOnlyState(), system->GetState(), 0, kStep);
        collision.PrepareWorldQuery(*system, *made->data);
        // All six planes must have arrived in the update data; with fewer, the module would do
        // less work than the plain loop and the comparison would mean nothing.
        return made->data->collisionPlaneCount == 6 ? made : nullptr;
    }();
    return world;
}

void BM_CollisionModuleUpdateOfTenThousandOnSixPlanes(benchmark::State& state)
{
    CollisionBenchWorld* world = GetCollisionBenchWorld();
    if (!world)
    {
        state.SkipWithError("the particle world did not start");
        return;
    }
    ParticleSystem& system = *world->system;
    ParticleSystemParticles& p = system.GetParticles();
    ParticleStepContext context{system.GetReadOnlyState(), system.GetState(), system.GetModules(), p};
    context.update = world->data;
    const float steps[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        // Without this the first iteration would turn the falling particles upwards, and later
        // iterations would find no hits to resolve.
        world->Rewind(p);
        system.GetModules().collision.Update(context, 0, kParticles, steps);
        benchmark::DoNotOptimize(p.velocity[1].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_CollisionModuleUpdateOfTenThousandOnSixPlanes)->Unit(benchmark::kMicrosecond);

// The same test and reflection (bounce 1, dampen 0) written out over the arrays.
void BM_PlainPlaneLoopBaselineOfTenThousand(benchmark::State& state)
{
    // Works in two passes: the first tests planes and collects hits, the second reflects the
    // particles that were hit. It shares the world with the module's benchmark and rewinds it
    // first, so the order in which the two run does not matter.
    CollisionBenchWorld* world = GetCollisionBenchWorld();
    if (!world)
    {
        state.SkipWithError("the particle world did not start");
        return;
    }
    ParticleSystemParticles& p = world->system->GetParticles();
    struct Hit
    {
        uint32_t index;
        Vector3f point, normal;
    };
    // A particle adds at most one hit, so this capacity is enough and the timed loop does not
    // allocate; clear() keeps it.
    std::vector<Hit> hits;
    hits.reserve(kParticles);
    for (auto _ : state)
    {
        world->Rewind(p);
        hits.clear();
        for (size_t i = 0; i < kParticles; ++i)
        {
            const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f velocity(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                                    p.velocity[2][i] + p.animatedVelocity[2][i]);
            const float r = p.startSize[0][i] * kRadius;
            for (int k = 0; k < 6; ++k)
            {
                const float s = Dot(kNormals[k], position) + kDistances[k];
                // Farther from the plane than its radius: no contact.
                if (s > r)
                    continue;
                const float approach = Dot(velocity, kNormals[k]);
                // Drops particles that move away from the plane, along it or hardly towards it,
                // which also keeps the division by approach below from dividing by zero. The
                // negated form drops a NaN as well.
                if (!(approach * kStep < -1.1920929e-7f))
                    continue;
                // Goes back along the velocity to where the surface first touched. With s = 0.02,
                // r = 0.05 and approach = -1 the factor is -0.03, so the point lies at y = 0.05.
                hits.push_back(Hit{uint32_t(i), position + velocity * ((r - s) / approach), kNormals[k]});
                // The first plane in array order wins, even if a later one is touched too.
                break;
            }
        }
        for (const Hit& hit : hits)
        {
            const size_t i = hit.index;
            const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f velocity(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
            // Mirrors the part of the path beyond the contact point. Continuing the example, e.y
            // is -0.03 and becomes +0.03, so the particle ends at y = 0.08, and its velocity of -1
            // turns into +1.
            Vector3f e = position - hit.point;
            e -= hit.normal * (2.0f * Dot(e, hit.normal));
            const Vector3f moved = hit.point + e;
            const Vector3f w = velocity - hit.normal * (2.0f * Dot(velocity, hit.normal));
            for (int axis = 0; axis < 3; ++axis)
            {
                p.position[axis][i] = moved[axis];
                p.velocity[axis][i] = w[axis];
            }
        }
        benchmark::DoNotOptimize(p.velocity[1].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_PlainPlaneLoopBaselineOfTenThousand)->Unit(benchmark::kMicrosecond);

constexpr size_t kCacheOperations = 100000;
constexpr float kVoxel = 0.5f;

struct CacheRay
{
    VoxelCacheVector start, direction;
};

// Rays through a block of 64 x 16 x 64 cells with every direction, each one
// entry's key: about 40 % of the stores find their key already there.
const std::vector<CacheRay>& CacheRays()
{
    // Made once and shared, so the cache and the map get the same keys in the same order.
    static const std::vector<CacheRay> rays = [] {
        std::vector<CacheRay> made(kCacheOperations);
        std::mt19937 random(113);
        std::uniform_real_distribution<float> across(-16.0f, 16.0f), up(-16.0f, 16.0f), unit(-1.0f, 1.0f);
        for (CacheRay& ray : made)
            ray = CacheRay{{across(random), up(random), across(random)}, {unit(random), unit(random), unit(random)}};
        return made;
    }();
    return rays;
}

// The index goes into the entry, so entries differ and the sum over firstValue depends on which
// entry a lookup returns.
VoxelCacheEntry EntryOf(size_t i)
{
    const float f = float(i);
    return VoxelCacheEntry{{f, 1.0f, 0.0f}, {0.0f, f, 2.0f}, int32_t(i), int32_t(i + 1)};
}

void BM_VoxelCacheOfOneHundredThousandStoresAndLookups(benchmark::State& state)
{
    const std::vector<CacheRay>& rays = CacheRays();
    ParticleCollisionVoxelCache cache(kMemParticles);
    int64_t found = 0;
    for (auto _ : state)
    {
        // Emptied rather than rebuilt, so every iteration begins without entries while the object
        // itself is reused.
        cache.Clear();
        for (size_t i = 0; i < kCacheOperations; ++i)
            cache.Store(rays[i].start, rays[i].direction, kVoxel, EntryOf(i));
        VoxelCacheEntry entry;
        // Lookups run backwards through the rays, starting with the one stored last, so they do
        // not repeat the order of the stores.
        for (size_t i = 0; i < kCacheOperations; ++i)
            found += cache.Lookup(rays[kCacheOperations - 1 - i].start, rays[kCacheOperations - 1 - i].direction, kVoxel, entry) ? entry.firstValue : 0;
        benchmark::DoNotOptimize(found);
    }
    // The entries left after the last iteration. The map reports the same counter, which lets the
    // two key counts be compared.
    state.counters["entries"] = benchmark::Counter(double(cache.Size()));
    // Each iteration does 100,000 stores and 100,000 lookups, counted as 200,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(2 * kCacheOperations));
}
BENCHMARK(BM_VoxelCacheOfOneHundredThousandStoresAndLookups)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapBaselineOfOneHundredThousandStoresAndLookups(benchmark::State& state)
{
    const std::vector<CacheRay>& rays = CacheRays();
    std::unordered_map<uint64_t, VoxelCacheEntry> map;
    int64_t found = 0;
    for (auto _ : state)
    {
        // Destroys the map's nodes, so each iteration pays for allocating them again.
        map.clear();
        for (size_t i = 0; i < kCacheOperations; ++i)
            map[ParticleCollisionVoxelCache::ComputeKey(rays[i].start, rays[i].direction, kVoxel)] = EntryOf(i);
        for (size_t i = 0; i < kCacheOperations; ++i)
        {
            const CacheRay& ray = rays[kCacheOperations - 1 - i];
            const auto it = map.find(ParticleCollisionVoxelCache::ComputeKey(ray.start, ray.direction, kVoxel));
            // Each key looked up was stored earlier in the same iteration, so find succeeds. Where
            // rays share a key, the assignment above has kept the entry of the last one.
            found += it != map.end() ? it->second.firstValue : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["entries"] = benchmark::Counter(double(map.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(2 * kCacheOperations));
}
BENCHMARK(BM_UnorderedMapBaselineOfOneHundredThousandStoresAndLookups)->Unit(benchmark::kMicrosecond);
} // namespace ParticleCollisionBench
