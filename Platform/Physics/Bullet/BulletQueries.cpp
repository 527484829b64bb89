// The Bullet back end's scene queries: the broad phase's two trees are
// walked with stacks of the calling thread (never the broad phase's own), so
// queries run from several threads at once while no step changes the trees.
// Each candidate body's query shapes are then filtered and tested one by one:
// spheres and boxes exactly here, other shapes through Bullet's single-shape
// ray test and the GJK penetration test.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include "Platform/Physics/Bullet/BulletQueryRun.h"

namespace PhysicsKit
{
using namespace BulletQuery;

namespace
{
// A ray that starts inside a shape hits at once: distance 0, at its origin, with a normal facing
// back along the ray.
void StartInside(const btVector3& origin, const btVector3& direction, RaycastHit& hit)
{
    hit.position = FromBullet(origin);
    hit.normal = FromBullet(-direction);
    hit.distance = 0.0f;
}

// Solves for the nearer crossing of the ray and the sphere; the direction must have unit length,
// as the quadratic's leading factor is taken as 1. From (-3, 0, 0) along +x at a unit sphere on
// the origin, outside is 8, along is -3 and the discriminant is 1, so the distance is 3 - 1 = 2.
bool RaySphere(const btVector3& centre, float radius, const btVector3& origin, const btVector3& direction, float maxDistance, RaycastHit& hit)
{
    const btVector3 offset = origin - centre;
    const btScalar outside = offset.length2() - radius * radius;
    // Zero means the origin lies on the surface, which counts as inside.
    if (outside <= 0)
    {
        StartInside(origin, direction, hit);
        return true;
    }
    const btScalar along = offset.dot(direction);
    const btScalar discriminant = along * along - outside;
    // A positive along means the ray leaves the sphere behind; without this test the formula would
    // give a negative distance. A negative discriminant means the line passes beside it.
    if (along > 0 || discriminant < 0)
        return false;
    const btScalar distance = -along - std::sqrt(discriminant);
    if (distance > maxDistance)
        return false;
    const btVector3 point = origin + direction * distance;
    hit.position = FromBullet(point);
    hit.normal = FromBullet((point - centre) / radius);
    hit.distance = static_cast<float>(distance);
    return true;
}

// Clips the ray against the box's three pairs of parallel faces in the box's own frame. The ray is
// inside the box between the latest entry and the earliest exit, and the face of the latest entry
// gives the normal.
bool RayBox(const btTransform& pose, const Vec3& halfExtents, const btVector3& origin, const btVector3& direction, float maxDistance, RaycastHit& hit)
{
    const btVector3 localOrigin = pose.invXform(origin);
    // Only rotated, not moved; a rotation keeps lengths, so distances found in the box's frame
    // hold in the world as well.
    const btVector3 localDirection = pose.getBasis().transpose() * direction;
    const btVector3 half = ToBullet(halfExtents);
    if (std::fabs(localOrigin.x()) <= half.x() && std::fabs(localOrigin.y()) <= half.y() && std::fabs(localOrigin.z()) <= half.z())
    {
        StartInside(origin, direction, hit);
        return true;
    }
    btScalar nearest = -BT_LARGE_FLOAT, farthest = BT_LARGE_FLOAT;
    int axis = 0;
    btScalar side = 1;
    for (int i = 0; i < 3; ++i)
    {
        // A ray nearly parallel to these faces never crosses them, and dividing by its component
        // would blow up. It misses if it starts outside them; otherwise this axis sets no limit.
        if (std::fabs(localDirection[i]) < btScalar(1e-12))
        {
            if (std::fabs(localOrigin[i]) > half[i])
                return false;
            continue;
        }
        const btScalar inverse = 1 / localDirection[i];
        // With a half extent of 1, an origin at -3 and a direction of +1, entry is 2 and exit is
        // 4. A negative direction yields them in reverse order, hence the swap.
        btScalar entry = (-half[i] - localOrigin[i]) * inverse, exit = (half[i] - localOrigin[i]) * inverse;
        if (entry > exit)
            std::swap(entry, exit);
        if (entry > nearest)
        {
            nearest = entry;
            axis = i;
            // The ray enters through the face it comes from: moving towards +x it meets the face
            // at -x, whose normal points to -x.
            side = localDirection[i] > 0 ? -1 : 1;
        }
        farthest = std::min(farthest, exit);
        // The ray has left one pair of faces before entering another, so it misses the box.
        if (nearest > farthest)
            return false;
    }
    // A negative entry here means the box lies behind the origin, since origins inside it were
    // handled above.
    if (nearest < 0 || nearest > maxDistance)
        return false;
    btVector3 localNormal(0, 0, 0);
    localNormal[axis] = side;
    hit.position = FromBullet(origin + direction * nearest);
    hit.normal = FromBullet(pose.getBasis() * localNormal);
    hit.distance = static_cast<float>(nearest);
    return true;
}

// The closest hit Bullet's single-shape ray test reports, with its triangle.
struct SingleShapeRayResult final : btCollisionWorld::RayResultCallback
{
    btVector3 normal{0, 0, 0};
    int triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override
    {
        m_closestHitFraction = result.m_hitFraction;
        // hasHit tests this pointer, so without it every hit would read as a miss.
        m_collisionObject = result.m_collisionObject;
        normal = result.m_hitNormalLocal;
        // Convex shapes report no shape info; -1 then keeps RayAnyShape from looking for a
        // triangle.
        triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        // The returned fraction becomes the limit for the rest of the test, so only nearer hits
        // are still of interest.
        return result.m_hitFraction;
    }
};

// Measures from the point to the nearest place on the capsule's core segment, which runs along
// local x from -halfHeight to +halfHeight. With halfHeight 2 and radius 1, the point (2.5, 0.5, 0)
// is clamped to x = 2, leaving a squared distance of 0.5, so it is inside.
bool InsideCapsule(const btTransform& pose, const Geometry& geometry, const btVector3& point)
{
    const btVector3 local = pose.invXform(point);
    const btScalar along = std::clamp<btScalar>(local.x(), -geometry.halfHeight, geometry.halfHeight);
    return (local - btVector3(along, 0, 0)).length2() <= geometry.radius * geometry.radius;
}

// The hit's triangle and its barycentric coordinates: the point is
// (1 - u - v) × the first corner + u × the second + v × the third.
void SetTriangleHit(const TriangleMesh& mesh, const Vec3& meshScale, const btTransform& pose, int triangle, RaycastHit& hit)
{
    // The cast turns a negative index into a huge one, so this one test rejects both ends of the
    // range.
    if (static_cast<uint32_t>(triangle) >= mesh.GetTriangleCount())
        return;
    hit.faceIndex = static_cast<uint32_t>(triangle);
    const uint32_t* corners = &mesh.GetTriangles()[static_cast<size_t>(triangle) * 3];
    // The mesh's vertices are unscaled, while the hit lies on the scaled shape; the corners must
    // be scaled before the two are compared.
    const btVector3 scale = ToBullet(meshScale);
    const btVector3 a = ToBullet(mesh.GetVertices()[corners[0]]) * scale, b = ToBullet(mesh.GetVertices()[corners[1]]) * scale,
                    c = ToBullet(mesh.GetVertices()[corners[2]]) * scale;
    // hit.position must already be set by the caller; it is brought into the frame of the corners.
    const btVector3 p = pose.invXform(ToBullet(hit.position));
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    // For corners (0, 0, 0), (2, 0, 0) and (0, 2, 0) and the point (1, 0.5, 0), d00 and d11 are 4,
    // d01 is 0, d20 is 2 and d21 is 1. The denominator is 16, which gives u = 0.5 and v = 0.25.
    const btScalar d00 = ab.dot(ab), d01 = ab.dot(ac), d11 = ac.dot(ac), d20 = ap.dot(ab), d21 = ap.dot(ac);
    const btScalar denominator = d00 * d11 - d01 * d01;
    // A triangle without area gives 0 here, and the negated test also catches NaN. The face index
    // is kept, but u and v stay as they were.
    if (!(std::fabs(denominator) > 0))
        return;
    hit.u = static_cast<float>((d11 * d20 - d01 * d21) / denominator);
    hit.v = static_cast<float>((d00 * d21 - d01 * d20) / denominator);
}

bool RayAnyShape(const BulletShape& shape, const btTransform& pose, btCollisionObject& object, const btVector3& origin, const btVector3& direction,
                 float maxDistance, uint32_t hitFlags, RaycastHit& hit)
{
    const Geometry& geometry = shape.GetGeometry();
    // Settled before Bullet's test, so that a ray starting inside a capsule gives the same result
    // as one starting inside a sphere or box.
    if (geometry.type == GeometryType::kCapsule && InsideCapsule(pose, geometry, origin))
    {
        StartInside(origin, direction, hit);
        return true;
    }
    // A finite segment: the ray up to the far side of the shape's bounding sphere.
    const btCollisionShape& collisionShape = shape.GetCollisionShape();
    btVector3 centre;
    btScalar radius;
    collisionShape.getBoundingSphere(centre, radius);
    // Bullet reports hits as a fraction of the segment, so a needlessly long one would cost
    // precision. With the centre 10 away, a radius of 2 and a limit of 1000, the reach is 10 +
    // 2.02 + 0.001 = 12.021. The small surplus keeps rounding from cutting off the far side.
    const btScalar reach = std::min<btScalar>(maxDistance, (pose(centre) - origin).length() + radius * 1.01f + 1e-3f);
    // Written as a negation so that NaN is refused too.
    if (!(reach > 0))
        return false;
    SingleShapeRayResult result;
    // Without kHitMeshBothSides, triangles facing away from the ray are ignored.
    if ((hitFlags & kHitMeshBothSides) == 0)
        result.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    const btTransform from(btQuaternion::getIdentity(), origin), to(btQuaternion::getIdentity(), origin + direction * reach);
    btCollisionWorld::rayTestSingle(from, to, &object, &collisionShape, pose, result);
    if (!result.hasHit())
        return false;
    // The fraction refers to the shortened segment, so it is multiplied by reach and not by
    // maxDistance.
    const btScalar distance = result.m_closestHitFraction * reach;
    hit.position = FromBullet(origin + direction * distance);
    hit.normal = FromBullet(result.normal.safeNormalize());
    hit.distance = static_cast<float>(distance);
    // Other geometry may report a triangle index as well, but only a kTriangleMesh has the
    // TriangleMesh this cast relies on.
    if (result.triangle >= 0 && shape.GetGeometry().type == GeometryType::kTriangleMesh)
        SetTriangleHit(*static_cast<const TriangleMesh*>(shape.GetGeometry().mesh), shape.GetGeometry().meshScale, pose, result.triangle, hit);
    return true;
}

// Picks the test by geometry type. On success it fills in only the geometric part of the hit;
// RayLeaves adds the actor and the shape.
bool RayShape(const BulletActorCore& core, const BulletShape& shape, const btVector3& origin, const btVector3& direction, float maxDistance,
              uint32_t hitFlags, RaycastHit& hit)
{
    const btTransform pose = ShapePose(core, shape);
    const Geometry& geometry = shape.GetGeometry();
    switch (geometry.type)
    {
        case GeometryType::kSphere:
            return RaySphere(pose.getOrigin(), geometry.radius, origin, direction, maxDistance, hit);
        case GeometryType::kBox:
            return RayBox(pose, geometry.halfExtents, origin, direction, maxDistance, hit);
        default:
            return RayAnyShape(shape, pose, *core.body, origin, direction, maxDistance, hitFlags, hit);
    }
}

// Projects the point on the segment and clamps to its ends. For the segment from (0, 0, 0) to (4,
// 0, 0) and the point (6, 1, 0), t is 24 / 16, clamped to 1, and the result is 4 + 1 = 5. A
// segment without length counts as the point a.
btScalar SqrDistanceToSegment(const btVector3& point, const btVector3& a, const btVector3& b)
{
    const btVector3 ab = b - a;
    const btScalar length2 = ab.length2();
    const btScalar t = length2 > 0 ? std::clamp<btScalar>((point - a).dot(ab) / length2, 0, 1) : 0;
    return (point - (a + ab * t)).length2();
}

// Whether a sphere meets a sphere, box or capsule exactly.
bool SphereMeetsPrimitive(const btVector3& centre, float radius, const Geometry& geometry, const btTransform& pose, bool& decided)
{
    // A false result counts only while decided is true; for meshes and height fields it is
    // cleared, and the caller must use another test.
    decided = true;
    switch (geometry.type)
    {
        case GeometryType::kSphere:
        {
            const btScalar reach = radius + geometry.radius;
            // Squared lengths are compared to avoid a root, and shapes that just touch count as
            // meeting.
            return (pose.getOrigin() - centre).length2() <= reach * reach;
        }
        case GeometryType::kBox:
        {
            const btVector3 local = pose.invXform(centre);
            const btVector3 half = ToBullet(geometry.halfExtents);
            // The box's point nearest to the centre. A centre inside the box is its own nearest
            // point, so the distance is 0 and the sphere meets it whatever its radius.
            const btVector3 closest(std::clamp(local.x(), -half.x(), half.x()), std::clamp(local.y(), -half.y(), half.y()),
                                    std::clamp(local.z(), -half.z(), half.z()));
            return (local - closest).length2() <= radius * radius;
        }
        case GeometryType::kCapsule:
        {
            // The capsule's axis is its local x axis, as in InsideCapsule.
            const btVector3 axis = pose.getBasis().getColumn(0) * geometry.halfHeight;
            const btScalar reach = radius + geometry.radius;
            return SqrDistanceToSegment(centre, pose.getOrigin() - axis, pose.getOrigin() + axis) <= reach * reach;
        }
        case GeometryType::kConvexMesh:
        case GeometryType::kTriangleMesh:
        case GeometryType::kHeightField:
            break;
    }
    decided = false;
    return false;
}

// Whether the query meets any triangle of a mesh shape, in the shape's frame.
class TriangleOverlap final : public btTriangleCallback
{
public:
    // The query is held by reference and must outlive this object; the pose is copied.
    TriangleOverlap(const QueryGeometry& query, const btTransform& queryInShape) : m_Query(query), m_QueryInShape(queryInShape) {}
    void processTriangle(btVector3* corners, int, int) override
    {
        // Bullet goes on offering triangles after one has met the query, so the rest are passed
        // over cheaply.
        if (m_Found)
            return;
        btTriangleShape triangle(corners[0], corners[1], corners[2]);
        // The default margin would thicken the triangle and report overlaps with queries that only
        // come near it.
        triangle.setMargin(0);
        // The corners are already in the shape's frame, hence the identity pose.
        m_Found = ConvexMeetsConvex(m_Query.Shape(), m_QueryInShape, triangle, btTransform::getIdentity());
    }
    bool Found() const { return m_Found; }

private:
    const QueryGeometry& m_Query;
    btTransform m_QueryInShape;
    bool m_Found = false;
};


bool OverlapShape(const BulletActorCore& core, const BulletShape& shape, const QueryGeometry& query, const btTransform& queryPose)
{
    const btTransform pose = ShapePose(core, shape);
    // Sphere queries take the exact test where there is one; other queries, and spheres against
    // meshes and height fields, go on to the general test below.
    if (query.source.type == GeometryType::kSphere)
    {
        bool decided = false;
        const bool meets = SphereMeetsPrimitive(queryPose.getOrigin(), query.source.radius, shape.GetGeometry(), pose, decided);
        if (decided)
            return meets;
    }
    return OverlapCollisionShape(shape.GetCollisionShape(), pose, query, queryPose);
}

class RayLeaves final : public QueryLeaves<RaycastHit>
{
public:
    RayLeaves(QueryRun<RaycastHit>& run, const Vec3& origin, const Vec3& direction, float distance, uint32_t hitFlags, uint32_t queryFlags)
        : QueryLeaves(run, queryFlags), m_Origin(ToBullet(origin)), m_Direction(ToBullet(direction)), m_Distance(distance), m_HitFlags(hitFlags)
    {
    }

private:
    void Visit(const BulletActorCore& core, const BulletShape& shape) override
    {
        // A fresh copy for each shape, so that a change made while classifying one shape cannot
        // carry over to the next.
        uint32_t hitFlags = m_HitFlags;
        const QueryHitType type = m_Run.Classify(core, shape, hitFlags);
        if (type == QueryHitType::kNone)
            return;
        RaycastHit hit;
        if (!RayShape(core, shape, m_Origin, m_Direction, m_Run.Reach(m_Distance), hitFlags, hit))
            return;
        // Filled in before PostFilter, which is handed the whole hit.
        hit.actor = &core.self;
        hit.shape = const_cast<BulletShape*>(&shape);
        m_Run.Accept(hit, m_Run.PostFilter(hit, type), hit.distance);
    }

    btVector3 m_Origin;
    btVector3 m_Direction;
    float m_Distance;
    uint32_t m_HitFlags;
};

class OverlapLeaves final : public QueryLeaves<OverlapHit>
{
public:
    OverlapLeaves(QueryRun<OverlapHit>& run, const QueryGeometry& geometry, const btTransform& pose, uint32_t queryFlags)
        : QueryLeaves(run, queryFlags), m_Geometry(geometry), m_Pose(pose)
    {
    }

private:
    void Visit(const BulletActorCore& core, const BulletShape& shape) override
    {
        uint32_t hitFlags = 0;
        const QueryHitType type = m_Run.Classify(core, shape, hitFlags);
        // The filter comes first, so the costlier geometric test is spared for shapes the query
        // does not want.
        if (type == QueryHitType::kNone || !OverlapShape(core, shape, m_Geometry, m_Pose))
            return;
        OverlapHit hit;
        hit.actor = &core.self;
        hit.shape = const_cast<BulletShape*>(&shape);
        // Overlaps have no order along a path, so every hit is given distance 0.
        m_Run.Accept(hit, m_Run.PostFilter(hit, type), 0.0f);
    }

    const QueryGeometry& m_Geometry;
    btTransform m_Pose;
};

} // namespace

// Whether the query meets the Bullet shape at the pose; a compound's children are met one by one.
bool BulletQuery::OverlapCollisionShape(const btCollisionShape& target, const btTransform& pose, const QueryGeometry& query, const btTransform& queryPose)
{
    // Convex targets are tested directly, compounds call this function again for each child, and
    // concave ones are tested triangle by triangle. Any other kind counts as not met.
    if (target.isConvex())
        return ConvexMeetsConvex(query.Shape(), queryPose, static_cast<const btConvexShape&>(target), pose);
    if (target.isCompound())
    {
        const auto& compound = static_cast<const btCompoundShape&>(target);
        // A child's transform is relative to the compound, so the poses are multiplied parent
        // first. The first child that meets settles the answer.
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            if (OverlapCollisionShape(*compound.getChildShape(i), pose * compound.getChildTransform(i), query, queryPose))
                return true;
        return false;
    }
    if (!target.isConcave())
        return false;
    // processAllTriangles works in the shape's own frame, so both the query's pose and its box are
    // expressed there.
    const btTransform queryInShape = pose.inverseTimes(queryPose);
    btVector3 minimum, maximum;
    query.Shape().getAabb(queryInShape, minimum, maximum);
    TriangleOverlap triangles(query, queryInShape);
    static_cast<const btConcaveShape&>(target).processAllTriangles(&triangles, minimum, maximum);
    return triangles.Found();
}

// The box that holds both trees' leaves: a query box beyond it finds nothing more.
bool BulletQuery::TreeBounds(const btDbvtBroadphase& broadphase, btDbvtVolume& bounds)
{
    // Stays false when both trees are empty; bounds is then left untouched and must not be used.
    bool any = false;
    for (const btDbvt& tree : broadphase.m_sets)
    {
        if (!tree.m_root)
            continue;
        // The first root found is copied, not merged, since bounds may hold nothing meaningful
        // yet.
        if (!any)
            bounds = tree.m_root->volume;
        else
            Merge(bounds, tree.m_root->volume, bounds);
        any = true;
    }
    return any;
}

void BulletWorld::Raycast(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastHitCallback& hits, uint32_t hitFlags,
                          const QueryFilterData& filterData, QueryFilterCallback* filter) const
{
    QueryRun<RaycastHit> run(hits, filterData, filter);
    // A NaN distance fails the comparison and is refused like zero or a negative one. An infinite
    // distance passes and is capped below.
    if (IsFinite(origin) && IsFinite(unitDirection) && distance > 0.0f)
    {
        const float reach = std::min(distance, BT_LARGE_FLOAT);
        RayLeaves leaves(run, origin, unitDirection, reach, hitFlags, filterData.flags);
        const btVector3 from = ToBullet(origin), direction = ToBullet(unitDirection);
        btVector3 inverse;
        unsigned int signs[3];
        for (int i = 0; i < 3; ++i)
        {
            // A zero component gets a large finite inverse: an infinite one could turn into NaN
            // when multiplied by zero in the tree's box tests.
            inverse[i] = direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            // Tells the tree walk which side of a box the ray meets first on each axis: 1 for a
            // negative direction, else 0.
            signs[i] = inverse[i] < 0;
        }
        const btVector3 zero(0, 0, 0);
        // One stack serves both trees, as they are walked one after the other.
        QueryStack stack;
        for (const btDbvt& tree : m_Broadphase->m_sets)
        {
            // The second from stands in the place of the ray's end, which this walk does not use;
            // reach limits the length. The zero vectors leave the node boxes unenlarged, as a ray
            // has no thickness.
            if (!run.Stopped())
                tree.rayTestInternal(tree.m_root, from, from, inverse, signs, reach, zero, zero, stack.nodes, leaves);
        }
    }
    // Reached for refused input as well, so each query is finished exactly once.
    run.Finish();
}

void BulletWorld::Overlap(const Geometry& geometry, const Pose& pose, OverlapHitCallback& hits, const QueryFilterData& filterData,
                          QueryFilterCallback* filter) const
{
    QueryRun<OverlapHit> run(hits, filterData, filter);
    btDbvtVolume world;
    // TreeBounds comes last and must succeed for world to be filled; with both trees empty there
    // is nothing to search.
    if (IsFinite(pose) && IsFinite(geometry.halfExtents) && std::isfinite(geometry.radius) && std::isfinite(geometry.halfHeight) &&
        TreeBounds(*m_Broadphase, world))
    {
        // The leaves refer to this object, so it has to live until both trees are walked.
        const QueryGeometry query(geometry);
        const btTransform queryPose = ToBullet(pose);
        btVector3 minimum, maximum;
        query.Shape().getAabb(queryPose, minimum, maximum);
        // Clipped to the trees' bounds: a huge query box would make every node's test degenerate.
        minimum.setMax(world.Mins());
        maximum.setMin(world.Maxs());
        // Clipping turns a box beyond the trees inside out: leaves spanning 0 to 10 in x and a
        // query from 20 to 30 give a minimum of 20 and a maximum of 10, so the walk is skipped.
        if (minimum.x() <= maximum.x() && minimum.y() <= maximum.y() && minimum.z() <= maximum.z())
        {
            const btDbvtVolume volume = btDbvtVolume::FromMM(minimum, maximum);
            // The leaves get the full query and its pose; the clipped box only chooses the
            // candidates and does not alter the exact test.
            OverlapLeaves leaves(run, query, queryPose, filterData.flags);
            QueryStack stack;
            for (const btDbvt& tree : m_Broadphase->m_sets)
            {
                // Asked before each tree, so a run stopped in the first does not start on the
                // second.
                if (!run.Stopped())
                    tree.collideTVNoStackAlloc(tree.m_root, volume, stack.nodes, leaves);
            }
        }
    }
    run.Finish();
}
} // namespace PhysicsKit
