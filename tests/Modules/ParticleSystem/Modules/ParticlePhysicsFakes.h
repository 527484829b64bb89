/*
 * Answers particle collision and trigger queries from callbacks that the test sets, and records
 * each query's input on the way. Both collision paths append a RecordedQuery, bring the lanes into
 * ParticleLaneGroup form and ask the callback lane by lane, then hand each hit back in the form
 * their own interface returns. InstalledPhysicsFakes owns one double of each kind and makes them
 * the global physics, so a test sets the callbacks through it, runs a module and then reads the
 * recorded queries. An unset callback means no hits and no particle inside.
 */
#pragma once
// Recording stand-ins for the 3D and 2D physics as the collision and trigger
// modules reach them: each query's lanes, settings and step times are kept,
// and the answers come from the test (a hit per particle, a scripted inside
// flag per particle).
#include <functional>
#include <vector>
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticlePhysics2D.h"
#include "Runtime/Modules/PhysicsRaycast.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace ParticlePhysicsFakes
{
// A hit for the particle of a lane, from its ray in world space; false for none.
using HitAnswer = std::function<bool(int32_t index, const Vector3f& start, const Vector3f& end, ParticleCollisionHit& hit)>;
// Whether the particle of a lane is inside.
using InsideAnswer = std::function<bool(int32_t index)>;

struct RecordedQuery
{
    int32_t sceneHandle;
    float steps[4];
    std::vector<ParticleLaneGroup> groups; // the 2D blocks as the same rows
    // The particle count passed with the query. Groups always hold four lanes, so the last one can
    // carry lanes at or past this count.
    uint32_t count;
    // A 2D query fills in only layerMask, maxCollisionShapes and forceMultiplier; the other
    // settings keep what a fresh record holds.
    ParticleCollisionParams params;
    bool dynamic2D;
    // The indices of the lanes below the count, in order.
    std::vector<int32_t> Queried() const
    {
        // With a count of 6, a second group holding the indices 4, 5, 6 and 7 adds only 4 and 5.
        std::vector<int32_t> indices;
        for (const ParticleLaneGroup& group : groups)
            for (int lane = 0; lane < 4; ++lane)
                if (group.index[lane] >= 0 && uint32_t(group.index[lane]) < count)
                    indices.push_back(group.index[lane]);
        return indices;
    }
};

inline ParticleLaneGroup AsLaneGroup(const ParticleCollisionBlock2D& block)
{
    // The previous position becomes the start of the ray and the current one its end, so a test
    // can check 2D and 3D queries with the same code.
    ParticleLaneGroup group;
    for (int lane = 0; lane < 4; ++lane)
    {
        group.index[lane] = block.index[lane];
        group.startX[lane] = block.previousX[lane], group.startY[lane] = block.previousY[lane], group.startZ[lane] = block.previousZ[lane];
        group.endX[lane] = block.currentX[lane], group.endY[lane] = block.currentY[lane], group.endZ[lane] = block.currentZ[lane];
        group.radius[lane] = block.radius[lane];
    }
    return group;
}

inline Vector3f LaneStart(const ParticleLaneGroup& g, int lane)
{
    return Vector3f(g.startX[lane], g.startY[lane], g.startZ[lane]);
}
inline Vector3f LaneEnd(const ParticleLaneGroup& g, int lane)
{
    return Vector3f(g.endX[lane], g.endY[lane], g.endZ[lane]);
}

class RecordingRaycast final : public PhysicsRaycast
{
public:
    // Differs from the 3 that the 2D double returns, so a recorded sceneHandle shows which physics
    // the module asked for it.
    int32_t GetGameObjectSceneHandle(const GameObject&) const override { return 7; }
    void CollideParticles(int32_t sceneHandle, const float (&laneTimeSteps)[4], ParticleLaneGroups<const ParticleLaneGroup> groups, uint32_t particleCount,
                          const ParticleCollisionParams& params, dynamic_array<ParticleCollisionHit>& hits,
                          dynamic_array<ParticleCollisionForce>& forces) override
    {
        // The reference holds only until queries grows again, so an answer callback must not start
        // another query on this object.
        RecordedQuery& query = queries.emplace_back();
        query.sceneHandle = sceneHandle;
        std::copy(laneTimeSteps, laneTimeSteps + 4, query.steps);
        // Copied, so the lanes can be read as they stood at the call after the caller has changed
        // or released its own groups.
        query.groups.assign(groups.groups, groups.groups + groups.size);
        query.count = particleCount;
        query.params = params;
        query.dynamic2D = false;
        for (const ParticleLaneGroup& group : query.groups)
            for (int lane = 0; lane < 4; ++lane)
            {
                ParticleCollisionHit hit;
                // The cast turns a negative index into a huge number, -1 into 4294967295, so an
                // unused lane fails the count test and the callback is not asked about it.
                if (answer && uint32_t(group.index[lane]) < particleCount && answer(group.index[lane], LaneStart(group, lane), LaneEnd(group, lane), hit))
                {
                    // Set after the callback has run, so an answer need not fill in the index, and
                    // one it does write is replaced.
                    hit.particleIndex = group.index[lane];
                    hits.push_back(hit);
                    // One force goes with each hit, and only for a multiplier above 0. Its vectors
                    // are fixed and do not scale with the multiplier, so a test can tell that a
                    // force was passed on but not how strong it should be.
                    if (params.forceMultiplier > 0.0f)
                        forces.push_back(ParticleCollisionForce{{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, hit.bodyInstanceID});
                }
            }
    }
    void TestParticleTriggers(ParticleLaneGroups<ParticleTriggerLaneGroup> groups, Collider* const* colliders, uint32_t count) override
    {
        // Assigned rather than appended: only the latest trigger query is kept, while collision
        // queries pile up in queries.
        triggerColliders.assign(colliders, colliders + count);
        // Taken before the loop writes touches, so the copy shows what the module sent and not the
        // answers.
        triggerGroups.assign(groups.groups, groups.groups + groups.size);
        for (size_t g = 0; g < groups.size; ++g)
            for (int lane = 0; lane < 4; ++lane)
                groups.groups[g].touches[lane] = inside && inside(groups.groups[g].index[lane]) ? 1 : 0;
    }
    bool Raycast(int32_t, const Ray&, int32_t, int32_t, PhysicsRaycastHit&, float) override { return false; }
    GameObject* GetHitGameObject(const PhysicsRaycastHit&) override { return nullptr; }

    HitAnswer answer;
    InsideAnswer inside;
    std::vector<RecordedQuery> queries;
    std::vector<Collider*> triggerColliders;
    std::vector<ParticleTriggerLaneGroup> triggerGroups;
};

class RecordingPhysics2D final : public IPhysics2D
{
public:
    int32_t CreatePhysicsScene() override { return 0; }
    void DestroyPhysicsScene(int32_t) override {}
    int32_t GetDefaultPhysicsSceneHandle() override { return 0; }
    // Not the default scene's 0, so a test can tell a handle taken from the object from the
    // default one.
    int32_t GetGameObjectSceneHandle(const GameObject&) const override { return 3; }
    void FindParticleCollisions(int32_t sceneHandle, const float* stepLanes, const ParticleCollisionBlock2D* blocks, size_t blockCount,
                                int32_t particleCount, const ParticleCollisionParameters2D& parameters, ParticleCollisionOutput2D& output) override
    {
        RecordedQuery& query = queries.emplace_back();
        query.sceneHandle = sceneHandle;
        // The interface passes a bare pointer, which must lead to at least four floats, one for
        // each lane.
        std::copy(stepLanes, stepLanes + 4, query.steps);
        for (size_t b = 0; b < blockCount; ++b)
            query.groups.push_back(AsLaneGroup(blocks[b]));
        query.count = uint32_t(particleCount);
        query.params.layerMask = parameters.layerMask;
        query.params.maxCollisionShapes = parameters.maxCollisionShapes;
        // The 2D force setting is kept under the 3D name, so both kinds of query are checked
        // through the same field. No forces are handed out here, unlike in CollideParticles.
        query.params.forceMultiplier = parameters.colliderForce;
        query.dynamic2D = parameters.collideWithDynamic;
        for (const ParticleLaneGroup& group : query.groups)
            for (int lane = 0; lane < 4; ++lane)
            {
                ParticleCollisionHit hit;
                if (!answer || group.index[lane] >= particleCount || !answer(group.index[lane], LaneStart(group, lane), LaneEnd(group, lane), hit))
                    continue;
                ParticleCollision2D& record = output.collisions.emplace_back();
                record.particleIndex = group.index[lane];
                // The 2D record keeps its vectors as plain arrays, so they are copied axis by
                // axis, Z included. As in 3D, the particle index comes from the lane and not from
                // the callback.
                for (int axis = 0; axis < 3; ++axis)
                {
                    record.previous[axis] = hit.start[axis];
                    record.direction[axis] = hit.direction[axis];
                    record.normal[axis] = hit.normal[axis];
                    record.position[axis] = hit.point[axis];
                }
                record.colliderInstanceID = hit.colliderInstanceID;
                record.rigidbodyOrColliderInstanceID = hit.bodyInstanceID;
            }
    }
    void FindParticlesInside(ParticleTriggerBlock2D* blocks, size_t blockCount, Component* const* colliders, int32_t colliderCount) override
    {
        triggerColliders.assign(colliders, colliders + colliderCount);
        for (size_t b = 0; b < blockCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
                if (inside && inside(blocks[b].particles.index[lane]))
                    blocks[b].inside[lane] = 1;
    }

    HitAnswer answer;
    InsideAnswer inside;
    std::vector<RecordedQuery> queries;
    std::vector<Component*> triggerColliders;
};

// Installs the fakes for a test's life, restoring what was there.
struct InstalledPhysicsFakes
{
    // The previous pointers are read before the body replaces them, and the doubles are already
    // built by the time their addresses are handed out.
    InstalledPhysicsFakes() : previous3D(GetPhysicsRaycast()), previous2D(GetIPhysics2D())
    {
        SetPhysicsRaycast(&raycast);
        SetIPhysics2D(&physics2D);
    }
    // The body runs before the members are destroyed, so the globals no longer point at the
    // doubles when these go. Nested installations must end in reverse order to restore the right
    // pointers.
    ~InstalledPhysicsFakes()
    {
        SetPhysicsRaycast(previous3D);
        SetIPhysics2D(previous2D);
    }
    RecordingRaycast raycast;
    RecordingPhysics2D physics2D;
    PhysicsRaycast* previous3D;
    IPhysics2D* previous2D;
};
} // namespace ParticlePhysicsFakes
