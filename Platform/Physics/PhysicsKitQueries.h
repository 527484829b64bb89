#pragma once
// The values of the kit's scene queries: what a query filter answers for a
// shape, the hits a ray or an overlap finds, and the callbacks that gather
// them. A world runs each query on the calling thread with its own stacks,
// so queries may run from several threads at once while no step runs.
#include "Platform/Physics/PhysicsKitTypes.h"

namespace PhysicsKit
{
class Actor;
class Shape;

// What an accepted shape counts as: a touch is gathered, a block ends the
// ray there (touches beyond the nearest block are dropped).
enum class QueryHitType : int32_t
{
    kNone = 0,
    kTouch = 1,
    kBlock = 2,
};

enum QueryFlag : uint32_t
{
    kQueryStatic = 1u << 0,
    kQueryDynamic = 1u << 1,
    kQueryPreFilter = 1u << 2,
    kQueryPostFilter = 1u << 3,
    // Any blocking hit ends the query, not only the nearest.
    kQueryAnyHit = 1u << 4,
};

enum HitFlag : uint32_t
{
    kHitPosition = 1u << 0,
    kHitNormal = 1u << 1,
    kHitDistance = 1u << 2,
    kHitUv = 1u << 3,
    // Triangles are hit from behind too.
    kHitMeshBothSides = 1u << 7,
    // A sweep that starts in penetration reports the depth and the direction
    // that separates the shapes (minimum translational distance).
    kHitMtd = 1u << 9,
};

constexpr uint32_t kNoFaceIndex = 0xFFFFFFFFu;

struct QueryFilterData
{
    FilterData data;
    uint32_t flags = kQueryStatic | kQueryDynamic;
};

struct OverlapHit
{
    Actor* actor = nullptr;
    Shape* shape = nullptr;
    // The triangle of a mesh shape (in the cooked mesh's order), else kNoFaceIndex.
    uint32_t faceIndex = kNoFaceIndex;
};

// A ray's hit: distance 0 with the ray's origin and reversed direction when
// the ray starts inside a solid shape. A sweep's hit is the same record: the
// first contact of the moving geometry, its normal pointing back at the mover;
// a geometry that starts touching a shape is hit at distance 0 with the
// reversed direction, or with kHitMtd at minus the penetration depth with the
// normal along which moving it that far separates the two.
struct RaycastHit : OverlapHit
{
    Vec3 position;
    Vec3 normal;
    float distance = 0.0f;
    // Barycentric coordinates on the hit triangle; 0 for other shapes.
    float u = 0.0f;
    float v = 0.0f;
};

// Decides per shape before its exact test, and per hit after it.
class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() = default;
    virtual QueryHitType PreFilter(const FilterData& queryData, const Shape& shape, const Actor& actor, uint32_t& hitFlags) = 0;
    virtual QueryHitType PostFilter(const FilterData& queryData, const RaycastHit& hit) = 0;
    virtual QueryHitType PostFilterOverlap(const FilterData& queryData, const OverlapHit& hit) = 0;
};

// Gathers a query's hits: touches fill the buffer and are handed over
// whenever it is full and at the end (ProcessTouches answering false ends
// the query); the blocking hit, when one was found, is kept in block.
template <class Hit>
class HitCallback
{
public:
    HitCallback(Hit* touchBuffer, uint32_t touchCapacity) : touches(touchBuffer), maxTouches(touchCapacity) {}
    virtual ~HitCallback() = default;
    virtual bool ProcessTouches(const Hit* hits, uint32_t count) = 0;
    virtual void FinalizeQuery() {}

    Hit block;
    bool hasBlock = false;
    Hit* touches;
    uint32_t maxTouches;
    uint32_t touchCount = 0;
};

using RaycastHitCallback = HitCallback<RaycastHit>;
using SweepHitCallback = HitCallback<RaycastHit>;
using OverlapHitCallback = HitCallback<OverlapHit>;
} // namespace PhysicsKit
