/*
 * Answers ray and overlap queries against the kit world of one physics scene and turns the kit's
 * hits into the engine's own results. A query resolves its scene handle to a world, builds a
 * filter and a hit callback on the stack, and starts the kit's search; the kit calls back into the
 * filter to judge candidates and into the callback to deliver touches. Closest-hit and any-hit
 * rays read the blocking hit from the callback instead. An unknown handle or a scene without a
 * world gives an empty or false answer. Apart from the box overlap, the queries first let changed
 * transforms reach the kit.
 */
#include "Modules/Physics/PhysicsQueries.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Runtime/Math/GeometryTypes.h"

namespace SceneQueryInternals
{
// The capacity of the touch buffers lent to the kit, and the room reserved in result lists. It
// does not cap the results: the list callbacks keep appending when touches arrive in further
// batches.
constexpr int32_t kQueryTouchBufferSize = 128;
constexpr uint32_t kQueryHitFlags = PhysicsKit::kHitPosition | PhysicsKit::kHitNormal | PhysicsKit::kHitDistance | PhysicsKit::kHitUv;
// Rays need both filter stages: the pre-filter judges the shape, while the test on distance can
// only run once the hit is known.
constexpr uint32_t kQueryRayFlags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic | PhysicsKit::kQueryPreFilter | PhysicsKit::kQueryPostFilter;

// An explicit choice by the caller wins; other values defer to the manager's setting. Without a
// manager they leave triggers out.
bool QueryHitsTriggers(int32_t triggerInteraction)
{
    if (triggerInteraction == kQueryTriggersIgnore)
        return false;
    if (triggerInteraction == kQueryTriggersCollide)
        return true;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager && manager->m_QueriesHitTriggers;
}

uint32_t QueryRayHitFlags()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return kQueryHitFlags | (manager && manager->m_QueriesHitBackfaces ? PhysicsKit::kHitMeshBothSides : 0u);
}

// The world of the handle's scene after the transforms caught up, or null.
PhysicsKit::World* QueryWorld(int32_t handle)
{
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(handle);
    if (!scene || !scene->GetKitScene())
        return nullptr;
    // Must come before the search, or colliders whose transforms moved since the last sync would
    // be found at their old places.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AutoSyncTransforms();
    return scene->GetKitScene();
}

// The rules every query shares: triggers, the bodies' detection switch,
// ignored collider pairs, the layer mask; hits that start inside a shape go.
class CastFilter : public PhysicsKit::QueryFilterCallback
{
public:
    // The trigger choice is resolved once here, so it stays the same for the whole query. A mask
    // of -1 converts to all 32 bits set, which means all layers.
    CastFilter(PhysicsKit::QueryHitType hitType, int32_t layerMask, int32_t triggerInteraction)
        : m_HitType(hitType), m_LayerMask(static_cast<uint32_t>(layerMask)), m_HitTriggers(QueryHitsTriggers(triggerInteraction))
    {
    }
    PhysicsKit::QueryHitType PreFilter(const PhysicsKit::FilterData& queryData, const PhysicsKit::Shape& shape, const PhysicsKit::Actor& actor,
                                       uint32_t&) override
    {
        if ((shape.GetFlags() & PhysicsKit::kShapeTrigger) != 0 && !m_HitTriggers)
            return PhysicsKit::QueryHitType::kNone;
        // The actor's user data is its Rigidbody or null. Without a body there is no detection
        // switch to ask, so the shape goes on to the next tests.
        const Rigidbody* body = static_cast<const Rigidbody*>(actor.GetUserData());
        if (body && !body->GetDetectCollisions())
            return PhysicsKit::QueryHitType::kNone;
        const PhysicsKit::FilterData shapeData = shape.GetQueryFilterData();
        // Has an effect only when the query's own filter data names a collider.
        if (PhysicsManager::AreCollidersIgnored(queryData, shapeData))
            return PhysicsKit::QueryHitType::kNone;
        // The low five bits of word0 are the shape's layer; masking with 31 keeps the shift within
        // the word's width. Layer 8 gives 1 << 8 = 0x100, so a mask of 0x100 keeps the shape and a
        // mask of 0x1 drops it.
        if ((m_LayerMask & (1u << (shapeData.word0 & 31u))) == 0)
            return PhysicsKit::QueryHitType::kNone;
        return m_HitType;
    }
    PhysicsKit::QueryHitType PostFilter(const PhysicsKit::FilterData&, const PhysicsKit::RaycastHit& hit) override
    {
        // The comparison is strict: distance 0 is dropped, 0.001 stays.
        return hit.distance > 0.0f ? m_HitType : PhysicsKit::QueryHitType::kNone;
    }
    PhysicsKit::QueryHitType PostFilterOverlap(const PhysicsKit::FilterData&, const PhysicsKit::OverlapHit&) override { return m_HitType; }

private:
    PhysicsKit::QueryHitType m_HitType;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

// Shape user data is cast unchecked, so whoever creates a kit shape must store a Collider pointer
// or null there.
Collider* ColliderOf(const PhysicsKit::Shape* shape)
{
    return shape ? static_cast<Collider*>(shape->GetUserData()) : nullptr;
}

// A mesh hit's triangle in the source mesh, through the cooked mesh's remap; all bits for other shapes.
uint32_t SourceTriangleOf(const PhysicsKit::RaycastHit& hit)
{
    // The geometry type is tested before the cast below, because the mesh pointer is a
    // TriangleMesh only for that type.
    if (!hit.shape || hit.faceIndex == PhysicsKit::kNoFaceIndex || hit.shape->GetGeometry().type != PhysicsKit::GeometryType::kTriangleMesh)
        return 0xFFFFFFFFu;
    const auto& remap = static_cast<const PhysicsKit::TriangleMesh*>(hit.shape->GetGeometry().mesh)->GetTrianglesRemap();
    // Cooking may reorder triangles, and the remap leads back: with remap {2, 0, 1}, face 0 is
    // source triangle 2. A face outside the table, as with an empty one, gives all bits.
    return hit.faceIndex < remap.size() ? remap[hit.faceIndex] : 0xFFFFFFFFu;
}

RaycastHit ToRaycastHit(const PhysicsKit::RaycastHit& hit)
{
    RaycastHit result;
    result.point = Vector3f(hit.position.x, hit.position.y, hit.position.z);
    result.normal = Vector3f(hit.normal.x, hit.normal.y, hit.normal.z);
    result.distance = hit.distance;
    result.uv = Vector2f(hit.u, hit.v);
    const Collider* collider = ColliderOf(hit.shape);
    // The result carries an instance ID rather than a pointer; 0 stands for a shape without a
    // collider.
    result.collider = collider ? collider->GetInstanceID() : 0;
    result.faceID = SourceTriangleOf(hit);
    return result;
}

// Holds the buffer in a base class on purpose of order: bases are constructed in the order listed,
// and this one is listed first, so m_Touches exists before RaycastHitCallback's constructor
// receives its address.
class QueryTouchBuffer
{
protected:
    PhysicsKit::RaycastHit m_Touches[kQueryTouchBufferSize];
};

class RaycastCallback final : QueryTouchBuffer, public PhysicsKit::RaycastHitCallback
{
public:
    explicit RaycastCallback(dynamic_array<RaycastHit>& result) : PhysicsKit::RaycastHitCallback(m_Touches, kQueryTouchBufferSize), m_Result(result) {}
    bool ProcessTouches(const PhysicsKit::RaycastHit* hits, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            m_Result.push_back(ToRaycastHit(hits[i]));
        return true;
    }

private:
    dynamic_array<RaycastHit>& m_Result;
};

class RaycastCallbackNonAlloc final : QueryTouchBuffer, public PhysicsKit::RaycastHitCallback
{
public:
    RaycastCallbackNonAlloc(RaycastHit* hits, int32_t capacity)
        : PhysicsKit::RaycastHitCallback(m_Touches, kQueryTouchBufferSize), m_Hits(hits), m_Capacity(capacity)
    {
    }
    bool ProcessTouches(const PhysicsKit::RaycastHit* hits, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // False comes only when a touch finds no room, not when the array has just become
            // full. With capacity 2, a batch of two returns true and the next touch returns false,
            // so m_Count cannot pass m_Capacity.
            if (m_Count == m_Capacity)
                return false;
            m_Hits[m_Count++] = ToRaycastHit(hits[i]);
        }
        return true;
    }
    int32_t GetCount() const { return m_Count; }

private:
    RaycastHit* m_Hits;
    int32_t m_Capacity;
    int32_t m_Count = 0;
};

class OverlapCallback final : public PhysicsKit::OverlapHitCallback
{
public:
    explicit OverlapCallback(dynamic_array<Collider*>& result) : PhysicsKit::OverlapHitCallback(m_Touches, kQueryTouchBufferSize), m_Result(result) {}
    bool ProcessTouches(const PhysicsKit::OverlapHit* hits, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // Shapes without a collider are skipped here, whereas rays report them with ID 0.
            // Duplicates are not removed: a collider with several reported shapes appears once for
            // each.
            if (Collider* collider = ColliderOf(hits[i].shape))
                m_Result.push_back(collider);
        }
        return true;
    }

private:
    PhysicsKit::OverlapHit m_Touches[kQueryTouchBufferSize];
    dynamic_array<Collider*>& m_Result;
};

// Hands every shape the kit reports to the visitor and keeps none.
class PostFilteredUserCollector final : public CastFilter
{
public:
    PostFilteredUserCollector(int32_t layerMask, int32_t triggerInteraction, PhysicsOverlapVisitor& visitor)
        : CastFilter(PhysicsKit::QueryHitType::kTouch, layerMask, triggerInteraction), m_Visitor(visitor)
    {
    }
    // Visits the collider while the kit's search is still running, so the visitor works in the
    // middle of a query. Answering kNone afterwards means no touch is stored, and the number of
    // colliders visited does not depend on a buffer's size.
    PhysicsKit::QueryHitType PostFilterOverlap(const PhysicsKit::FilterData&, const PhysicsKit::OverlapHit& hit) override
    {
        if (Collider* collider = ColliderOf(hit.shape))
            m_Visitor.Visit(*collider);
        return PhysicsKit::QueryHitType::kNone;
    }

private:
    PhysicsOverlapVisitor& m_Visitor;
};

// The single-hit buffer of the closest-hit and any-hit rays.
class SingleRaycastHit final : public PhysicsKit::RaycastHitCallback
{
public:
    // No touch buffer is needed: these rays filter with kBlock, and the single result arrives in
    // the block member.
    SingleRaycastHit() : PhysicsKit::RaycastHitCallback(nullptr, 0) {}
    bool ProcessTouches(const PhysicsKit::RaycastHit*, uint32_t) override { return true; }
};

float KitDistance(float maxDistance)
{
    // Callers may pass infinity for an endless ray; the kit gets the largest finite float instead.
    // Other values, such as 100, pass unchanged.
    return std::isinf(maxDistance) && maxDistance > 0.0f ? std::numeric_limits<float>::max() : maxDistance;
}

PhysicsKit::Vec3 ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

void RaycastTouches(PhysicsKit::World& world, const Ray& ray, float maxDistance, int32_t layerMask, int32_t triggerInteraction,
                    PhysicsKit::RaycastHitCallback& hits)
{
    // Marking hits as touches rather than blocks lets the ray go on past a shape and report those
    // behind it.
    CastFilter filter(PhysicsKit::QueryHitType::kTouch, layerMask, triggerInteraction);
    PhysicsKit::QueryFilterData filterData;
    filterData.flags = kQueryRayFlags;
    world.Raycast(ToKit(ray.m_Origin), ToKit(ray.m_Direction), KitDistance(maxDistance), hits, QueryRayHitFlags(), filterData, &filter);
}
} // namespace SceneQueryInternals

using namespace SceneQueryInternals;

bool PhysicsQuery::RaycastTest(int32_t handle, const Ray& ray, float maxDistance, int32_t layerMask, int32_t triggerInteraction) const
{
    PhysicsKit::World* world = QueryWorld(handle);
    if (!world)
        return false;
    CastFilter filter(PhysicsKit::QueryHitType::kBlock, layerMask, triggerInteraction);
    PhysicsKit::QueryFilterData filterData;
    // The search may end at the first accepted hit, which need not be the nearest. Only its
    // existence matters, so the call below asks for no hit details.
    filterData.flags = kQueryRayFlags | PhysicsKit::kQueryAnyHit;
    SingleRaycastHit hit;
    world->Raycast(ToKit(ray.m_Origin), ToKit(ray.m_Direction), KitDistance(maxDistance), hit, 0, filterData, &filter);
    return hit.hasBlock;
}

bool PhysicsQuery::Raycast(int32_t handle, const Ray& ray, float maxDistance, RaycastHit& result, int32_t layerMask, int32_t triggerInteraction) const
{
    PhysicsKit::World* world = QueryWorld(handle);
    if (!world)
        return false;
    CastFilter filter(PhysicsKit::QueryHitType::kBlock, layerMask, triggerInteraction);
    PhysicsKit::QueryFilterData filterData;
    filterData.flags = kQueryRayFlags;
    SingleRaycastHit hit;
    world->Raycast(ToKit(ray.m_Origin), ToKit(ray.m_Direction), KitDistance(maxDistance), hit, QueryRayHitFlags(), filterData, &filter);
    // On a miss the caller's result is left as it was, so it may be read only after true.
    if (!hit.hasBlock)
        return false;
    result = ToRaycastHit(hit.block);
    return true;
}

void PhysicsQuery::RaycastAll(int32_t handle, const Ray& ray, float maxDistance, int32_t layerMask, int32_t triggerInteraction,
                              dynamic_array<RaycastHit>& result) const
{
    // Cleared before the world is looked up, so a failed lookup cannot leave hits from an earlier
    // query.
    result.clear();
    PhysicsKit::World* world = QueryWorld(handle);
    if (!world)
        return;
    result.reserve(kQueryTouchBufferSize);
    RaycastCallback hits(result);
    // Hits stay in the order the kit delivers them; a caller who needs them by distance must sort.
    RaycastTouches(*world, ray, maxDistance, layerMask, triggerInteraction, hits);
}

int32_t PhysicsQuery::RaycastNonAlloc(int32_t handle, const Ray& ray, RaycastHit* hits, int32_t capacity, float maxDistance, int32_t layerMask,
                                      int32_t triggerInteraction) const
{
    if (capacity <= 0 || !hits)
        return 0;
    PhysicsKit::World* world = QueryWorld(handle);
    if (!world)
        return 0;
    RaycastCallbackNonAlloc collector(hits, capacity);
    RaycastTouches(*world, ray, maxDistance, layerMask, triggerInteraction, collector);
    // Only this many leading entries were written; the rest of the caller's array is untouched.
    return collector.GetCount();
}

void PhysicsQuery::OverlapSphere(int32_t handle, const Vector3f& position, float radius, int32_t layerMask, int32_t triggerInteraction,
                                 dynamic_array<Collider*>& result) const
{
    result.clear();
    PhysicsKit::World* world = QueryWorld(handle);
    if (!world)
        return;
    result.reserve(kQueryTouchBufferSize);
    CastFilter filter(PhysicsKit::QueryHitType::kTouch, layerMask, triggerInteraction);
    PhysicsKit::QueryFilterData filterData;
    // No post-filter stage is requested: an overlap has no distance to test, and the pre-filter
    // has already applied the other rules.
    filterData.flags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic | PhysicsKit::kQueryPreFilter;
    PhysicsKit::Geometry sphere;
    sphere.type = PhysicsKit::GeometryType::kSphere;
    // Larger radii are cut to the limit; smaller ones pass unchanged.
    sphere.radius = std::min(radius, kMaximumOverlapSphereRadius);
    PhysicsKit::Pose pose;
    pose.p = ToKit(position);
    OverlapCallback hits(result);
    world->Overlap(sphere, pose, hits, filterData, &filter);
}

void PhysicsQuery::OverlapBoxWithCallback(int32_t handle, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                                          int32_t layerMask, int32_t triggerInteraction, PhysicsOverlapVisitor& visitor) const
{
    // Looks the scene up directly instead of through QueryWorld, so pending transform changes are
    // not pushed. A caller who needs them must sync first.
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(handle);
    if (!scene || !scene->GetKitScene())
        return;
    PostFilteredUserCollector filter(layerMask, triggerInteraction, visitor);
    PhysicsKit::QueryFilterData filterData;
    filterData.flags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic | PhysicsKit::kQueryPostFilter;
    PhysicsKit::Geometry box;
    box.halfExtents = ToKit(halfExtents);
    PhysicsKit::Pose pose;
    pose.q = {rotation.x, rotation.y, rotation.z, rotation.w};
    pose.p = ToKit(centre);
    // The callback is given one slot to point at, but the filter answers kNone for each shape it
    // is shown, so results reach the caller through the visitor alone.
    PhysicsKit::OverlapHit single;
    class NoTouches final : public PhysicsKit::OverlapHitCallback
    {
    public:
        explicit NoTouches(PhysicsKit::OverlapHit* one) : PhysicsKit::OverlapHitCallback(one, 1) {}
        bool ProcessTouches(const PhysicsKit::OverlapHit*, uint32_t) override { return true; }
    } hits(&single);
    scene->GetKitScene()->Overlap(box, pose, hits, filterData, &filter);
}
