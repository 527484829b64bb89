#pragma once
// What the Bullet back end's scene queries share: a tree walk's stack on
// the caller's own stack, the query's geometry as a Bullet shape, the run
// that filters and gathers one query's hits, and the walk that hands it
// each candidate shape. Rays and overlaps are in BulletQueries.cpp, sweeps
// in BulletSweeps.cpp.
#include <algorithm>
#include <type_traits>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include "Platform/Physics/Bullet/BulletInternal.h"

namespace PhysicsKit
{
namespace BulletQuery
{
constexpr int kQueryStackSize = 256;

// A tree walk's stack on the caller's own stack; only a deeper walk allocates.
struct QueryStack
{
    QueryStack() { nodes.initializeFromBuffer(storage, 0, kQueryStackSize); }
    const btDbvtNode* storage[kQueryStackSize];
    btAlignedObjectArray<const btDbvtNode*> nodes;
};

inline BulletActorCore& CoreOfLeaf(const btDbvtNode* leaf)
{
    const auto* proxy = static_cast<const btDbvtProxy*>(leaf->data);
    return *static_cast<BulletActorCore*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
}

inline bool QueriesActor(const BulletActorCore& core, uint32_t queryFlags)
{
    return (queryFlags & (core.type == ActorType::kStatic ? kQueryStatic : kQueryDynamic)) != 0;
}

// The shape's pose in the world.
inline btTransform ShapePose(const BulletActorCore& core, const BulletShape& shape)
{
    return ToBullet(Multiply(core.GetActorPose(), shape.GetLocalPose()));
}

// The query's own geometry as a Bullet shape, built on the caller's stack.
struct QueryGeometry
{
    explicit QueryGeometry(const Geometry& geometry)
        : sphere(geometry.radius), box(ToBullet(geometry.halfExtents)), capsule(geometry.radius, 2.0f * geometry.halfHeight), source(geometry)
    {
    }
    const btConvexShape& Shape() const
    {
        switch (source.type)
        {
            case GeometryType::kSphere: return sphere;
            case GeometryType::kCapsule: return capsule;
            case GeometryType::kConvexMesh:
            case GeometryType::kTriangleMesh:
            case GeometryType::kHeightField:
            case GeometryType::kBox: break;
        }
        return box;
    }
    btSphereShape sphere;
    btBoxShape box;
    btCapsuleShapeX capsule;
    const Geometry& source;
};

// Whether two convex shapes meet, margins included.
inline bool ConvexMeetsConvex(const btConvexShape& a, const btTransform& poseA, const btConvexShape& b, const btTransform& poseB)
{
    btGjkEpaSolver2::sResults results;
    if (!btGjkEpaSolver2::Distance(&a, poseA, &b, poseB, poseA.getOrigin() - poseB.getOrigin(), results))
        return true;
    return results.distance <= a.getMargin() + b.getMargin();
}

// Whether the query meets the Bullet shape at the pose; a compound's children are met one by one.
bool OverlapCollisionShape(const btCollisionShape& target, const btTransform& pose, const QueryGeometry& query, const btTransform& queryPose);

// The box that holds both trees' leaves: a query box beyond it finds nothing more.
bool TreeBounds(const btDbvtBroadphase& broadphase, btDbvtVolume& bounds);

// One query's state: the filter, the touches waiting, the nearest block.
template <class Hit>
class QueryRun
{
public:
    QueryRun(HitCallback<Hit>& hits, const QueryFilterData& filterData, QueryFilterCallback* filter)
        : m_Hits(hits), m_FilterData(filterData), m_Filter(filter)
    {
        m_Hits.hasBlock = false;
        m_Hits.touchCount = 0;
    }
    bool Stopped() const { return m_Stopped; }
    // The hit type the pre-filter gives the shape, none for shapes that answer no queries.
    QueryHitType Classify(const BulletActorCore& core, const BulletShape& shape, uint32_t& hitFlags) const
    {
        if ((shape.GetFlags() & kShapeSceneQuery) == 0)
            return QueryHitType::kNone;
        if (m_Filter && (m_FilterData.flags & kQueryPreFilter) != 0)
            return m_Filter->PreFilter(m_FilterData.data, shape, core.self, hitFlags);
        return QueryHitType::kBlock;
    }
    QueryHitType PostFilter(const Hit& hit, QueryHitType type) const
    {
        if (!m_Filter || (m_FilterData.flags & kQueryPostFilter) == 0)
            return type;
        if constexpr (std::is_same_v<Hit, RaycastHit>)
            return m_Filter->PostFilter(m_FilterData.data, hit);
        else
            return m_Filter->PostFilterOverlap(m_FilterData.data, hit);
    }
    void Accept(const Hit& hit, QueryHitType type, float distance)
    {
        if (type == QueryHitType::kBlock)
        {
            if (m_Hits.hasBlock && distance >= m_BlockDistance)
                return;
            m_Hits.block = hit;
            m_Hits.hasBlock = true;
            m_BlockDistance = distance;
            if ((m_FilterData.flags & kQueryAnyHit) != 0)
                m_Stopped = true;
            return;
        }
        if (type != QueryHitType::kTouch || m_Hits.maxTouches == 0 || (m_Hits.hasBlock && distance >= m_BlockDistance))
            return;
        if (m_Hits.touchCount == m_Hits.maxTouches)
        {
            DropTouchesBeyondBlock();
            if (m_Hits.touchCount == m_Hits.maxTouches && !Flush())
                return;
        }
        m_Hits.touches[m_Hits.touchCount++] = hit;
    }
    // The block so far limits how far a ray still looks.
    float Reach(float distance) const { return m_Hits.hasBlock ? std::min(distance, m_BlockDistance) : distance; }
    void Finish()
    {
        if (!m_Stopped)
        {
            DropTouchesBeyondBlock();
            if (m_Hits.touchCount > 0)
                Flush();
        }
        m_Hits.FinalizeQuery();
    }

private:
    static float DistanceOf(const Hit& hit)
    {
        if constexpr (std::is_same_v<Hit, RaycastHit>)
            return hit.distance;
        else
            return 0.0f;
    }
    void DropTouchesBeyondBlock()
    {
        if (!m_Hits.hasBlock)
            return;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_Hits.touchCount; ++i)
        {
            if (DistanceOf(m_Hits.touches[i]) < m_BlockDistance)
                m_Hits.touches[kept++] = m_Hits.touches[i];
        }
        m_Hits.touchCount = kept;
    }
    bool Flush()
    {
        const uint32_t count = m_Hits.touchCount;
        m_Hits.touchCount = 0;
        if (!m_Hits.ProcessTouches(m_Hits.touches, count))
            m_Stopped = true;
        return !m_Stopped;
    }

    HitCallback<Hit>& m_Hits;
    const QueryFilterData& m_FilterData;
    QueryFilterCallback* m_Filter;
    float m_BlockDistance = 0.0f;
    bool m_Stopped = false;
};

// Hands each shape of a leaf's actor that the query walks to Visit, until
// the run stops.
template <class Hit>
class QueryLeaves : public btDbvt::ICollide
{
public:
    QueryLeaves(QueryRun<Hit>& run, uint32_t queryFlags) : m_Run(run), m_QueryFlags(queryFlags) {}
    void Process(const btDbvtNode* leaf) final
    {
        if (m_Run.Stopped())
            return;
        const BulletActorCore& core = CoreOfLeaf(leaf);
        if (!QueriesActor(core, m_QueryFlags))
            return;
        for (const BulletShape* shape : core.shapes)
        {
            Visit(core, *shape);
            if (m_Run.Stopped())
                return;
        }
    }

protected:
    virtual void Visit(const BulletActorCore& core, const BulletShape& shape) = 0;

    QueryRun<Hit>& m_Run;

private:
    uint32_t m_QueryFlags;
};
} // namespace BulletQuery
} // namespace PhysicsKit
