/*
 * Collides particles in two stages: a finder appends hit records to one shared list, then a single
 * response walks that list and changes the particles. PrepareWorldQuery has to run first, because
 * it puts the resolved planes or the physics interfaces into the update data that Update later
 * reads. Update gathers the settings on the stack and picks the plane test or the world query by
 * type. With a voxel cache, a window that moves on from update to update is queried, and the
 * particles outside it look up stored surfaces. The response uses random factors drawn per hit, so
 * the generator advances only when something was hit.
 */
#include "Modules/ParticleSystem/Modules/CollisionModule.h"
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <new>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/Modules/ParticlePhysicsBlocks.h"
#include "Modules/ParticleSystem/Modules/ParticleRandomLanes.h"
#include "Modules/ParticleSystem/Modules/ParticleScratchArray.h"
#include "Modules/ParticleSystem/ParticleSubEmitters.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/NormalizeRobust.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticlePhysics2D.h"
#include "Runtime/Modules/PhysicsRaycast.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/ParticleCollisionVoxelCache.h"

namespace CollisionModuleDetail
{
// Above 100: dead. The particle goes at the next step.
const float kCollisionDeadAge = std::bit_cast<float>(0x42C80001u);
// Lanes whose step time is below this are left out of the plane test, whatever the particle's
// velocity.
constexpr float kMinimumStepTime = 1e-6f;
// A hit counts only while the particle moves into the surface by more than
// this in the step (2^-23).
constexpr float kMinimumApproach = 1.1920929e-7f;
constexpr float kPlaneNormalTolerance = 1e-5f;

// What one Update reads, built once on the stack.
struct CollisionParameters
{
    float minKillSpeed2;
    float maxKillSpeed2;
    float radiusFactor;
    // Null also tells the rest of the pass that rays cover just this step and that hits are
    // applied without the crossing test in the response.
    ParticleCollisionVoxelCache* cache; // world at quality 1 and 2 only
    float voxelSize;
    ParticleCollisionParams query3D;
    ParticleCollisionParameters2D query2D;
};

// The records the hit finders and the response share.
struct CollisionPass
{
    ParticleStepContext& context;
    const CollisionParameters& parameters;
    const float (&stepTimes)[4];
    // Finders only append here. The response pairs record j with random factor j, so the list must
    // not be reordered between the draw and the loop.
    dynamic_array<ParticleCollisionHit>& hits;
};

Vector3f ParticlePosition(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
}

// The matrix may scale, so the result is brought back to unit length, which the reflections in
// ApplyCollisionResponse rely on. A squared length of 1e-30 or less gives the z axis instead of a
// division by almost zero.
Vector3f NormalInSimulationSpace(const Matrix4x4f& worldToLocal, const Vector3f& normal)
{
    const Vector3f n = worldToLocal.MultiplyVector3(normal);
    const float length2 = SqrMagnitude(n);
    return length2 > 1e-30f ? n / std::sqrt(length2) : Vector3f(0.0f, 0.0f, 1.0f);
}

// The plane test, four particles at a time: a particle hits the first plane
// in list order that its sphere reaches while it moves into the plane's
// solid side in this step (one moving out, along, or too slowly to tell is
// left alone).
void FindPlaneCollisions(CollisionPass& pass, const CollisionPlane* planes, size_t planeCount, size_t from, size_t to)
{
    using namespace math4;
    const ParticleSystemParticles& p = pass.context.particles;
    CollisionPlane local[CollisionModule::kMaximumPlanes];
    // Both the local copy and the per-plane vectors below have room for kMaximumPlanes entries, so
    // the count is capped before anything is copied.
    planeCount = std::min<size_t>(planeCount, CollisionModule::kMaximumPlanes);
    std::copy(planes, planes + planeCount, local);
    const float* px = p.position[0].data();
    const float* py = p.position[1].data();
    const float* pz = p.position[2].data();
    const float* vx = p.velocity[0].data();
    const float* vy = p.velocity[1].data();
    const float* vz = p.velocity[2].data();
    const float* ax = p.animatedVelocity[0].data();
    const float* ay = p.animatedVelocity[1].data();
    const float* az = p.animatedVelocity[2].data();
    const float* modifier = p.usesSpeedModifier ? p.speedModifier.data() : nullptr;
    const ParticleSystemParticles::Channel* size = p.usesSize ? p.size : p.startSize;
    const float* sx = size[0].data();
    // Without 3D sizes all three pointers name the x channel, so the maximum taken below is simply
    // that size and the group loop needs no branch for it.
    const float* sy = p.uses3DSize ? size[1].data() : sx;
    const float* sz = p.uses3DSize ? size[2].data() : sx;
    const float4 radiusFactor = Splat(pass.parameters.radiusFactor);
    // Particle i takes step lane i & 3.
    const float4 steps = Set(pass.stepTimes[from & 3], pass.stepTimes[(from + 1) & 3], pass.stepTimes[(from + 2) & 3], pass.stepTimes[(from + 3) & 3]);
    // Bit k is set when lane k has a usable step time. The mask holds for every group because g
    // advances by four from the same start.
    const int timed = LaneMask(GreaterEqual(steps, Splat(kMinimumStepTime)));
    float4 nx[CollisionModule::kMaximumPlanes], ny[CollisionModule::kMaximumPlanes], nz[CollisionModule::kMaximumPlanes],
        nd[CollisionModule::kMaximumPlanes];
    for (size_t k = 0; k < planeCount; ++k)
    {
        nx[k] = Splat(local[k].normal.x), ny[k] = Splat(local[k].normal.y), nz[k] = Splat(local[k].normal.z), nd[k] = Splat(local[k].distance);
    }
    const float4 approachLimit = Splat(-kMinimumApproach);
    for (size_t g = from; g < to; g += 4)
    {
        const size_t lanes = std::min<size_t>(4, to - g);
        float lane[10][4];
        float4 x, y, z, u, v, w, r;
        if (lanes == 4)
        {
            x = Load(px + g), y = Load(py + g), z = Load(pz + g);
            u = Load(vx + g) + Load(ax + g), v = Load(vy + g) + Load(ay + g), w = Load(vz + g) + Load(az + g);
            if (modifier)
            {
                const float4 m = Load(modifier + g);
                u = u * m, v = v * m, w = w * m;
            }
            // The largest axis decides the sphere: sizes 1, 3 and 2 with a radius factor of 0.5
            // give a radius of 1.5.
            r = Max(Load(sx + g), Max(Load(sy + g), Load(sz + g))) * radiusFactor;
        }
        else
        {
            // The last group's lanes past the range read as its first particle.
            for (size_t k = 0; k < 4; ++k)
            {
                // Four-wide loads would read past the range here, so the values are gathered one
                // by one. The repeated particle only fills the spare lanes; the pending mask keeps
                // those copies from producing hits.
                const size_t i = g + (k < lanes ? k : 0);
                const float m = modifier ? modifier[i] : 1.0f;
                lane[0][k] = px[i], lane[1][k] = py[i], lane[2][k] = pz[i];
                lane[3][k] = (vx[i] + ax[i]) * m, lane[4][k] = (vy[i] + ay[i]) * m, lane[5][k] = (vz[i] + az[i]) * m;
                lane[6][k] = std::max(sx[i], std::max(sy[i], sz[i]));
            }
            x = Load(lane[0]), y = Load(lane[1]), z = Load(lane[2]);
            u = Load(lane[3]), v = Load(lane[4]), w = Load(lane[5]);
            r = Load(lane[6]) * radiusFactor;
        }
        // Only lanes that hold a particle of the range may hit: with three left, (1 << 3) - 1 is
        // binary 0111 and the fourth lane is off.
        int pending = timed & ((1 << lanes) - 1);
        for (size_t k = 0; k < planeCount && pending != 0; ++k)
        {
            const float4 distance = nx[k] * x + ny[k] * y + nz[k] * z + nd[k];
            const float4 approach = nx[k] * u + ny[k] * v + nz[k] * w;
            // With radius 0.5, distance 0.2, approach -3 and a step of 0.02, the sphere reaches
            // the plane and -0.06 is below the limit, so it hits. A particle already behind the
            // plane has a negative distance and passes the first test, which leaves the decision
            // to its direction.
            const int hits = pending & LaneMask(GreaterEqual(r, distance)) & LaneMask(Less(approach * steps, approachLimit));
            if (hits == 0)
                continue;
            // A lane that hit leaves the search, so a particle gives at most one record and
            // earlier planes take precedence over later ones.
            pending &= ~hits;
            Store(lane[0], x), Store(lane[1], y), Store(lane[2], z);
            Store(lane[3], u), Store(lane[4], v), Store(lane[5], w);
            Store(lane[7], distance);
            Store(lane[8], approach);
            Store(lane[9], r);
            for (int j = 0; j < 4; ++j)
            {
                if ((hits & (1 << j)) == 0)
                    continue;
                const Vector3f position(lane[0][j], lane[1][j], lane[2][j]);
                const Vector3f velocity(lane[3][j], lane[4][j], lane[5][j]);
                ParticleCollisionHit& hit = pass.hits.emplace_back();
                hit.particleIndex = int32_t(g + size_t(j));
                hit.start = position;
                hit.direction = velocity;
                hit.normal = local[k].normal;
                // This is the sphere's centre at the moment of touching, found by running back
                // along the velocity. Radius 0.5, distance 0.2 and approach -3 give 0.3 / -3 =
                // -0.1, a tenth of a second back. The divisor cannot be zero, since the hit test
                // demanded a negative approach. The time is not limited to the step, so the point
                // may lie before the step's start.
                hit.point = position + velocity * ((lane[9][j] - lane[7][j]) / lane[8][j]);
                hit.colliderInstanceID = hit.bodyInstanceID = local[k].transformInstanceID;
            }
        }
    }
}

// Blocks of four for [first, end): each ray from one step back along the
// velocity to the particle (with a cache: four voxels ahead from there), in
// world space.
template <class Block>
void BuildQueryBlocks(const CollisionPass& pass, size_t first, size_t end, dynamic_array<Block>& blocks)
{
    const ParticleSystemParticles& p = pass.context.particles;
    const float reach = 4.0f * pass.parameters.voxelSize;
    const bool ahead = pass.parameters.cache != nullptr;
    blocks.resize_uninitialized(ParticleBlockCount(first, end));
    FillParticleLaneBlocks(blocks.data(), first, end, ParticleSimulationToWorld(pass.context), [&](size_t i, size_t lane) {
        const Vector3f position = ParticlePosition(p, i);
        const Vector3f start = position - ParticleScaledMotion(p, i) * pass.stepTimes[lane];
        Vector3f finish = position;
        if (ahead)
        {
            const Vector3f moved = position - start;
            const float length2 = SqrMagnitude(moved);
            // The ray keeps its direction but gets a fixed length: a voxel size of 0.5 makes it 2
            // units long however short the step was. A particle that did not move has no
            // direction, so its ray shrinks to the start point instead of dividing by zero.
            finish = length2 > 1e-30f ? start + moved * (reach / std::sqrt(length2)) : start;
        }
        return ParticleLaneValues{start, finish, ParticleCollisionSize(p, i) * pass.parameters.radiusFactor};
    });
}

void QueryWorld3D(CollisionPass& pass, const ParticleCollisionWorld& world, size_t first, size_t end)
{
    dynamic_array<ParticleLaneGroup> blocks(kMemTempAlloc);
    BuildQueryBlocks(pass, first, end, blocks);
    // The shared list goes in directly, with no conversion step as in 2D. FindWorldCollisions
    // counts on new records coming after those already in it.
    world.raycast->CollideParticles(world.sceneHandle3D, pass.stepTimes, ParticleLaneGroups<const ParticleLaneGroup>{blocks.data(), blocks.size()},
                                    uint32_t(end), pass.parameters.query3D, pass.hits, pass.context.state.collisionForces);
}

void QueryWorld2D(CollisionPass& pass, const ParticleCollisionWorld& world, size_t first, size_t end)
{
    dynamic_array<ParticleCollisionBlock2D> blocks(kMemTempAlloc);
    BuildQueryBlocks(pass, first, end, blocks);
    // The 2D query fills its own record type, which is then copied field by field, so the response
    // need not know which physics found the hit. The record's previous position becomes hit.start,
    // which later serves as part of the cache key.
    dynamic_array<ParticleCollision2D> found(kMemTempAlloc);
    ParticleCollisionOutput2D output{found, pass.context.state.collisionForces};
    world.physics2D->FindParticleCollisions(world.sceneHandle2D, pass.stepTimes, blocks.data(), blocks.size(), int32_t(end),
                                            pass.parameters.query2D, output);
    for (const ParticleCollision2D& record : found)
    {
        ParticleCollisionHit& hit = pass.hits.emplace_back();
        hit.particleIndex = record.particleIndex;
        hit.start = Vector3f(record.previous[0], record.previous[1], record.previous[2]);
        hit.direction = Vector3f(record.direction[0], record.direction[1], record.direction[2]);
        hit.normal = Vector3f(record.normal[0], record.normal[1], record.normal[2]);
        hit.point = Vector3f(record.position[0], record.position[1], record.position[2]);
        hit.colliderInstanceID = record.colliderInstanceID;
        hit.bodyInstanceID = record.rigidbodyOrColliderInstanceID;
    }
}

VoxelCacheVector CacheVector(const Vector3f& v)
{
    return VoxelCacheVector{v.x, v.y, v.z};
}

Vector3f FromCacheVector(const VoxelCacheVector& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Hits from the surfaces the cache keeps for each particle's step, in world
// space; lane k of each group of four from first takes step time lane k.
void FindCachedCollisions(CollisionPass& pass, size_t first, size_t end)
{
    const ParticleSystemParticles& p = pass.context.particles;
    const Matrix4x4f* toWorld = ParticleSimulationToWorld(pass.context);
    const ParticleCollisionVoxelCache& cache = *pass.parameters.cache;
    for (size_t i = first; i < end; ++i)
    {
        Vector3f finish = ParticlePosition(p, i);
        Vector3f start = finish - ParticleScaledMotion(p, i) * pass.stepTimes[(i - first) & 3];
        if (toWorld)
        {
            start = toWorld->MultiplyPoint3(start);
            finish = toWorld->MultiplyPoint3(finish);
        }
        VoxelCacheEntry entry;
        // A failed lookup means no collision for this particle in this update; no ray is cast in
        // its place.
        if (!cache.Lookup(CacheVector(start), CacheVector(finish - start), pass.parameters.voxelSize, entry))
            continue;
        ParticleCollisionHit& hit = pass.hits.emplace_back();
        hit.particleIndex = int32_t(i);
        hit.start = start;
        hit.direction = finish - start;
        // Only the lookup key is in world space. The stored normal and point were converted to
        // simulation space before they entered the cache, so they must not be converted again
        // here.
        hit.normal = FromCacheVector(entry.first);
        hit.point = FromCacheVector(entry.second);
        hit.colliderInstanceID = entry.firstValue;
        hit.bodyInstanceID = entry.secondValue;
    }
}

// The budgeted window of particles queried, the hits in simulation space
// (kept in the cache), then the cached hits of the rest of the range.
void FindWorldCollisions(CollisionPass& pass, const ParticleCollisionWorld& world, size_t from, size_t to)
{
    ParticleSystemState& state = pass.context.state;
    ParticleCollisionVoxelCache* cache = pass.parameters.cache;
    const uint64_t budget = state.rayBudget;
    // A saved position outside this range is ignored. For a range of 0 to 100 and a budget of 32
    // at each update, the windows are [0, 32), [32, 64), [64, 96) and [96, 100), and then [0, 32)
    // again.
    const uint64_t next = state.nextCollisionQuery >= from && state.nextCollisionQuery < to ? state.nextCollisionQuery : from;
    const size_t windowStart = cache ? size_t(next) : from;
    // Without a cache there are no stored surfaces to fall back on, so the whole range is queried
    // and the budget limits nothing. With a cache and a budget of 0 the window is empty and every
    // particle uses the lookup.
    const size_t windowEnd = cache ? size_t(std::min<uint64_t>(next + budget, to)) : to;
    // At or past the range's end, the next update starts again at its first particle.
    state.nextCollisionQuery = next + budget;
    const uint64_t n = windowEnd - windowStart;
    // What is left is rounded up to whole groups of four: a budget of 30 less 20 particles leaves
    // 10, kept as 12. The comparison comes first because the unsigned subtraction would wrap when
    // the window is larger than the budget.
    state.rayBudget = budget > n ? (budget - n + 3) & ~uint64_t(3) : 0;
    if (n > 0)
    {
        const size_t before = pass.hits.size();
        // The choice rests on raycast alone, which is why Update sets it to null for the 2D mode.
        if (world.raycast)
            QueryWorld3D(pass, world, windowStart, windowEnd);
        else
            QueryWorld2D(pass, world, windowStart, windowEnd);
        // This has to come before the storing below, so that the cache holds surfaces in
        // simulation space. The start and direction stay in world space, since they are the key
        // that FindCachedCollisions rebuilds.
        if (pass.context.settings.moveWithTransform != kParticleSimulationWorld)
        {
            const Matrix4x4f& worldToLocal = state.worldToLocal;
            for (size_t h = before; h < pass.hits.size(); ++h)
            {
                ParticleCollisionHit& hit = pass.hits[h];
                hit.point = worldToLocal.MultiplyPoint3(hit.point);
                hit.normal = NormalInSimulationSpace(worldToLocal, hit.normal);
            }
        }
        if (cache)
        {
            for (size_t h = before; h < pass.hits.size(); ++h)
            {
                const ParticleCollisionHit& hit = pass.hits[h];
                // A bounded cache: old surfaces go all at once rather than the memory growing without end.
                if (cache->Size() >= CollisionModule::kMaximumCacheEntries)
                    cache->Clear();
                // The pairing is normal and collider first, point and body second;
                // FindCachedCollisions unpacks the entry in the same order.
                const VoxelCacheEntry entry{CacheVector(hit.normal), CacheVector(hit.point), hit.colliderInstanceID, hit.bodyInstanceID};
                cache->Store(CacheVector(hit.start), CacheVector(hit.direction), pass.parameters.voxelSize, entry);
            }
        }
    }
    if (!cache)
        return;
    // The lookups cover just the particles outside the window, so none is handled twice. Their
    // records follow those of the query, which means the list is not sorted by particle index.
    if (from < windowStart)
        FindCachedCollisions(pass, from, windowStart);
    if (windowEnd < to)
        FindCachedCollisions(pass, windowEnd, to);
}

// The three factors of every hit: per group of four hits one draw of the
// generator for each curve (bounce, energy loss, dampen), all at curve time 0.
void DrawResponseFactors(RandomLanes& random, const CollisionModule& module, size_t groups, float* oneMinusBounce, float* energyLoss,
                         float* oneMinusDampen)
{
    using namespace math4;
    MinMaxCurveCache caches[3];
    const MinMaxCurve* const curves[3] = {&module.m_Bounce, &module.m_EnergyLossOnCollision, &module.m_Dampen};
    const CurveEvaluator evaluators[3] = {SelectCurveEvaluator(*curves[0]), SelectCurveEvaluator(*curves[1]), SelectCurveEvaluator(*curves[2])};
    float* const out[3] = {oneMinusBounce, energyLoss, oneMinusDampen};
    for (size_t g = 0; g < groups; ++g)
    {
        for (int k = 0; k < 3; ++k)
        {
            // Every group draws once for each curve, even for padding lanes. Changing the order or
            // number of draws would shift all later random values of the module.
            const float4 value = EvaluateCurve4(*curves[k], evaluators[k], Zero(), DrawRandomLanes(random), &caches[k]);
            // Bounce and dampen are kept as one minus the value, the form the response multiplies
            // with; energy loss is kept as drawn.
            Store(out[k] + 4 * g, k == 1 ? value : Splat(1.0f) - value);
        }
    }
}

// Works from the last record to the first. Position and velocity are read again for each record,
// so a second hit on the same particle would act on the result of the one before it.
void ApplyCollisionResponse(CollisionPass& pass, RandomLanes& random, const CollisionModule& module)
{
    ParticleStepContext& context = pass.context;
    ParticleSystemParticles& p = context.particles;
    const size_t n = pass.hits.size();
    // The factors are drawn in fours, so the arrays are rounded up: 5 hits need 8 entries, filled
    // by two groups.
    const size_t padded = (n + 3) & ~size_t(3);
    ParticleScratchArray<float> oneMinusBounce(padded), energyLoss(padded), oneMinusDampen(padded);
    DrawResponseFactors(random, module, padded / 4, oneMinusBounce.data(), energyLoss.data(), oneMinusDampen.data());
    // Starting a sub-emitter can add particles to this same system; the count is remembered so
    // that they can be dropped after the loop.
    const int32_t countBefore = p.count;
    const ParticleSystemUpdateData* data = context.update;
    const int32_t collisionEmitters = data && context.time ? data->triggerEntryCounts[kSubEmitterCollision] : 0;
    const Matrix4x4f* toWorld = ParticleSimulationToWorld(context);
    for (size_t j = n; j-- > 0;)
    {
        const ParticleCollisionHit& hit = pass.hits[j];
        const size_t i = size_t(hit.particleIndex);
        if (i >= size_t(p.count))
            continue;
        const Vector3f n3 = hit.normal;
        Vector3f c = hit.point;
        const Vector3f position = ParticlePosition(p, i);
        const Vector3f velocity = ParticleScaledMotion(p, i);
        // Hits from this update's query pass through here as well, because with a cache their rays
        // look further ahead than the step went.
        if (pass.parameters.cache)
        {
            // A cached surface is the plane through its point: it counts
            // only when this step's motion crosses it against the normal.
            // A particle resting on it starts the step on the plane, which
            // rounding may put a hair behind it: a start behind by less than
            // the particle's radius counts as on the surface.
            const Vector3f u = velocity * pass.stepTimes[i & 3];
            const float k = Dot(n3, u);
            // Both this test and the one below are written as negations, so a comparison with a
            // NaN counts as no collision.
            if (!(k < 0.0f) || std::fabs(k) < kMinimumApproach)
                continue;
            const Vector3f q = position - u;
            const float start = Dot(n3, q) - Dot(n3, c);
            // This is the share of the step after which the plane is reached. Starting 1 above the
            // plane and moving 2 down gives start = 1, k = -2 and f = 0.5. Above 1, the plane lies
            // beyond this step.
            const float f = -start / k;
            if (!(f <= 1.0f) || !(start >= -ParticleCollisionSize(p, i) * pass.parameters.radiusFactor))
                continue;
            // A start slightly behind the plane makes f negative; holding it at 0 puts the contact
            // at the start of the step instead of before it.
            c = q + u * std::max(f, 0.0f);
        }
        float& age = p.agePercent[i];
        const float ageBefore = age;
        // Ages are in percent of the lifetime, so a loss of 0.25 adds 25.
        age += energyLoss[j] * 100.0f;
        const float speed2 = SqrMagnitude(velocity);
        // The speed tested is the one before the bounce, compared as squares to avoid a root. An
        // age of exactly 100 is still alive. A particle killed here goes on through the bounce and
        // can still start sub-emitters and record an event.
        if (age > 100.0f || speed2 < pass.parameters.minKillSpeed2 || speed2 > pass.parameters.maxKillSpeed2)
            age = kCollisionDeadAge;

        // The part of the path beyond the contact is mirrored and weakened. With an upward normal,
        // (1, -2, 0) becomes (1, 2, 0), a dampen of 0.5 halves it to (0.5, 1, 0), and a bounce of
        // 0.5 then halves only the part along the normal, giving (0.5, 0.5, 0).
        Vector3f e = position - c;
        e -= n3 * (2.0f * Dot(e, n3));
        e *= oneMinusDampen[j];
        // Dampen weakens the whole vector, bounce only its part along the normal. Bounce 0 removes
        // that part, so the particle slides along the surface; bounce 2 makes the factor -1 and
        // doubles it.
        e -= n3 * (oneMinusBounce[j] * Dot(e, n3));
        const Vector3f moved = c + e;
        // The velocity goes through the same steps as the offset above. They have to stay alike,
        // or the particle would leave in another direction than the one it was placed along.
        Vector3f w = velocity - n3 * (2.0f * Dot(velocity, n3));
        w *= oneMinusDampen[j];
        w -= n3 * (oneMinusBounce[j] * Dot(w, n3));
        if (p.usesSpeedModifier)
            w /= p.speedModifier[i];
        for (int axis = 0; axis < 3; ++axis)
        {
            p.position[axis][i] = moved[axis];
            // The stored velocity leaves out the animated part and the modifier, so both are
            // undone. Stored 3, animated 1 and modifier 2 move at 8; reflected to -8, this gives
            // -8 / 2 - 1 = -5, and (-5 + 1) * 2 is -8 again.
            p.velocity[axis][i] = w[axis] - p.animatedVelocity[axis][i];
        }
        // A particle that was dead before this hit is still moved, but starts no sub-emitters and
        // records no event.
        if (ageBefore > 100.0f)
            continue;

        // A killed particle's age is just above 100 and is held to 1 here, so it reports its full
        // lifetime. The value is copied because the sub-emitters below can add to the same
        // particle arrays that the age reference points into.
        const float a = std::clamp(age * 0.01f, 0.0f, 1.0f);
        for (int32_t s = 0; s < collisionEmitters; ++s)
        {
            ParticleEmissionState state;
            // The seed depends only on the system's emission state and the particle's own seed, so
            // all entries of the loop start from the same random sequence for a given particle.
            SeedParticleRandom(state.random, context.state.emissionState.random.x + p.randomSeed[i]);
            // Dividing by the inverse lifetime gives the time lived: a = 0.5 and an inverse of
            // 0.25, a lifetime of 4, make 2.
            TriggerSubEmitter(state, *data, p, kSubEmitterCollision, size_t(s), i, 0.0f, a / p.invStartLifetime[i], a, a, 0.0f, *context.time);
        }
        // Records with a collider ID of 0 still bounce the particle but are not reported.
        if (p.usesCollisionEvents && hit.colliderInstanceID != 0)
        {
            // The event carries the velocity from before the bounce, not the one just written to
            // the particle.
            Vector3f point = c, normal = n3, before = velocity;
            if (toWorld)
            {
                point = toWorld->MultiplyPoint3(point);
                normal = toWorld->MultiplyVector3(normal);
                before = toWorld->MultiplyVector3(before);
            }
            ParticleCollisionEvent& event = p.collisionEvents.emplace_back();
            for (int axis = 0; axis < 3; ++axis)
            {
                event.intersection[axis] = point[axis];
                event.normal[axis] = normal[axis];
                event.velocity[axis] = before[axis];
            }
            event.colliderInstanceID = hit.colliderInstanceID;
            event.key = hit.bodyInstanceID;
        }
    }
    // Sub-emitters that emit into this very system leave its particles as they were.
    if (p.count != countBefore)
        p.Resize(size_t(countBefore));
}
} // namespace CollisionModuleDetail

using namespace CollisionModuleDetail;

CollisionModule::CollisionModule(MemLabelId label)
    : ParticleSystemModule(false), m_Dampen(label), m_Bounce(label), m_EnergyLossOnCollision(label)
{
    // Four identical lanes of a generator seeded with 0, until the system seeds it.
    for (int lane = 0; lane < 4; ++lane)
    {
        m_Random.x[lane] = 0u;
        m_Random.y[lane] = 1u;
        m_Random.z[lane] = 1812433254u;
        m_Random.w[lane] = 1900727103u;
    }
    // The plain settings have no initialisers in the class, so this call gives them their first
    // values.
    Reset();
}

CollisionModule::~CollisionModule()
{
    if (m_CollisionCache)
    {
        // The cache was built with placement new in memory from AllocateMemory, so it is destroyed
        // by hand and freed under the same label, not with delete.
        m_CollisionCache->~ParticleCollisionVoxelCache();
        FreeMemory(m_CollisionCache, kMemParticles);
    }
}

// With bounce 1, dampen 0 and energy loss 0, the default response is a plain mirror reflection.
// Changing voxelSize or quality here does not touch the cache; PrepareWorldQuery notices the
// difference and empties it.
void CollisionModule::Reset()
{
    SetEnabled(false);
    type = kParticleCollisionPlanes;
    collisionMode = kParticleCollision3D;
    colliderForce = 0.0f;
    multiplyColliderForceByCollisionAngle = true;
    multiplyColliderForceByParticleSpeed = false;
    multiplyColliderForceByParticleSize = false;
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWithDynamic = true;
    interiorCollisions = false;
    maxCollisionShapes = 256;
    voxelSize = 0.5f;
    collisionMessages = false;
    collidesWith.m_Bits = 0xFFFFFFFFu;
    quality = 0;
    m_Dampen.Reset(kMinMaxCurveScalar, 0.0f);
    m_Bounce.Reset(kMinMaxCurveScalar, 1.0f);
    m_EnergyLossOnCollision.Reset(kMinMaxCurveScalar, 0.0f);
}

void CollisionModule::ResetSeed(const ParticleSystemReadOnlyState& settings)
{
    SeedRandomLanes(m_Random, settings.randomSeed);
}

void CollisionModule::PrepareWorldQuery(const ParticleSystem& system, ParticleSystemUpdateData& data)
{
    // The object map and the scene handles are the main thread's.
    assert(GetMainThreadID() == ThreadId() || IsMainThread());
    // Both results of an earlier call are dropped first, so a change of type or mode leaves no old
    // planes or physics pointers for Update to find.
    data.FreeCollisionPlanes();
    data.collisionWorld = ParticleCollisionWorld();
    const bool world = type == kParticleCollisionWorld;
    // The cache is made on first need and then kept until the module is destroyed. At quality 0 or
    // with planes it stays allocated, and Update simply passes null in its place.
    if (!m_CollisionCache && world && quality >= 1)
    {
        void* memory = AllocateMemory(sizeof(ParticleCollisionVoxelCache), alignof(ParticleCollisionVoxelCache), kMemParticles, 0, __FILE__,
                                      __LINE__);
        m_CollisionCache = new (memory) ParticleCollisionVoxelCache(kMemParticles);
        m_CacheVoxelSize = voxelSize;
        m_CacheQuality = quality;
    }
    // Keys of another cell size name other places.
    if (m_CollisionCache && (m_CacheVoxelSize != voxelSize || m_CacheQuality != quality))
    {
        m_CollisionCache->Clear();
        m_CacheVoxelSize = voxelSize;
        m_CacheQuality = quality;
    }
    const GameObject* gameObject = system.GetGameObjectPtr();
    if (world)
    {
        ParticleCollisionWorld& found = data.collisionWorld;
        if (collisionMode == kParticleCollision3D)
        {
            found.raycast = GetPhysicsRaycast();
            // The handle is -1 when there is no physics module or no game object.
            found.sceneHandle3D = found.raycast && gameObject ? found.raycast->GetGameObjectSceneHandle(*gameObject) : -1;
        }
        else
        {
            found.physics2D = GetIPhysics2D();
            found.sceneHandle2D = found.physics2D && gameObject ? found.physics2D->GetGameObjectSceneHandle(*gameObject) : -1;
        }
        return;
    }
    Transform* transforms[kMaximumPlanes];
    uint64_t count = 0;
    for (const ShapeObjectReference<kCollisionPlaneReference>& plane : m_Planes)
    {
        Object* object = plane.instanceID != 0 ? Object::IDToPointer(plane.instanceID) : nullptr;
        // An ID that resolves to nothing or to another type is skipped and the rest move up. Their
        // order is kept, which matters because the first plane reached wins.
        if (object && object->Is<Transform>())
            transforms[count++] = static_cast<Transform*>(object);
    }
    if (count == 0)
        return;
    // The array outlives this call, since the job reads it later; the next call releases it
    // through FreeCollisionPlanes.
    data.collisionPlanes = static_cast<CollisionPlane*>(
        AllocateMemory(sizeof(CollisionPlane) * count, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    data.collisionPlaneCount = count;
    const ParticleSystemState& state = system.GetState();
    const bool local = system.GetReadOnlyState().moveWithTransform != kParticleSimulationWorld;
    for (uint64_t k = 0; k < count; ++k)
    {
        Matrix3x3f rotation;
        QuaternionToMatrix3x3(transforms[k]->GetRotation(), rotation);
        Vector3f normal(rotation.Get(0, 1), rotation.Get(1, 1), rotation.Get(2, 1));
        // A transform at height 3 with its normal pointing up gives -3, so a particle at height 5
        // is at 5 - 3 = 2 from the plane.
        float distance = -Dot(normal, transforms[k]->GetPosition());
        float inverse = 0.0f;
        normal = NormalizeRobust(normal, inverse, kPlaneNormalTolerance);
        // The distance is scaled by the same factor as the normal; otherwise normalizing would
        // shift the plane.
        distance *= inverse;
        // The distance cannot go through the matrix by itself, so a point of the plane does, and
        // the distance is rebuilt from it. For normal (0, 1, 0) and distance -3, that point is (0,
        // 3, 0).
        if (local)
        {
            // The plane's point and normal into the emitter's space.
            const Vector3f point = state.worldToLocal.MultiplyPoint3(normal * -distance);
            normal = state.worldToLocal.MultiplyVector3(normal);
            const float length = Magnitude(normal);
            normal = length > kPlaneNormalTolerance ? normal / length : Vector3f(0.0f, 0.0f, 1.0f);
            distance = -Dot(point, normal);
            normal = NormalizeRobust(normal, inverse, kPlaneNormalTolerance);
            distance *= inverse;
        }
        data.collisionPlanes[k] = CollisionPlane{normal, distance, transforms[k]->GetInstanceID()};
    }
}

void CollisionModule::Update(ParticleStepContext& context, size_t from, size_t to, const float (&stepTimes)[4])
{
    ParticleSystemParticles& p = context.particles;
    // The range is cut to the living count, with a negative count taken as zero, so the finders
    // never index past the particles.
    to = std::min(to, size_t(std::max(p.count, 0)));
    if (from >= to)
        return;
    // Set before the response runs, which reads this flag to decide whether to record events.
    p.SetUsesCollisionEvents(collisionMessages);
    const ParticleSystemUpdateData* data = context.update;
    const bool world = type != kParticleCollisionPlanes;
    CollisionParameters parameters;
    parameters.minKillSpeed2 = minKillSpeed * minKillSpeed;
    parameters.maxKillSpeed2 = maxKillSpeed * maxKillSpeed;
    // Sizes are diameters, so a scale of 1 makes the radius half the size.
    parameters.radiusFactor = radiusScale * 0.5f;
    // If the cache has not been made yet, this is null and the whole range is queried as at
    // quality 0.
    parameters.cache = world && quality >= 1 ? m_CollisionCache : nullptr;
    parameters.voxelSize = voxelSize;
    const bool dynamic = quality == 0 && collidesWithDynamic;
    parameters.query3D.layerMask = int32_t(collidesWith.m_Bits);
    parameters.query3D.maxCollisionShapes = maxCollisionShapes;
    parameters.query3D.forceMultiplier = colliderForce;
    parameters.query3D.collideWithDynamic = dynamic ? 1 : 0;
    parameters.query3D.multiplyByVolume = multiplyColliderForceByParticleSize ? 1 : 0;
    parameters.query3D.multiplyBySpeed = multiplyColliderForceByParticleSpeed ? 1 : 0;
    parameters.query3D.multiplyByAngle = multiplyColliderForceByCollisionAngle ? 1 : 0;
    parameters.query2D.layerMask = int32_t(collidesWith.m_Bits);
    parameters.query2D.maxCollisionShapes = maxCollisionShapes;
    parameters.query2D.colliderForce = colliderForce;
    parameters.query2D.collideWithDynamic = dynamic;
    parameters.query2D.multiplyBySize = multiplyColliderForceByParticleSize;
    parameters.query2D.multiplyBySpeed = multiplyColliderForceByParticleSpeed;
    parameters.query2D.multiplyByAngle = multiplyColliderForceByCollisionAngle;

    dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
    hits.reserve(std::min<size_t>(to - from, 32));
    CollisionPass pass{context, parameters, stepTimes, hits};
    if (!world)
    {
        if (data && data->collisionPlaneCount > 0)
            FindPlaneCollisions(pass, data->collisionPlanes, size_t(data->collisionPlaneCount), from, to);
    }
    else if (data)
    {
        const ParticleCollisionWorld& physics = data->collisionWorld;
        // The physics of the chosen mode may be absent; then nothing is found and the particles
        // pass through.
        const bool present = collisionMode == kParticleCollision3D ? physics.raycast != nullptr : physics.physics2D != nullptr;
        if (present)
        {
            ParticleCollisionWorld used = physics;
            // Cleared in a copy, so the shared update data stays as PrepareWorldQuery left it.
            if (collisionMode != kParticleCollision3D)
                used.raycast = nullptr;
            FindWorldCollisions(pass, used, from, to);
        }
    }
    if (hits.empty())
        return;
    ApplyCollisionResponse(pass, m_Random, *this);
    // The response adds events in reverse hit order, so they are sorted once all of them are in.
    if (p.usesCollisionEvents)
        p.SortCollisionEvents();
}
