// The Bullet back end's sweeps: a sphere, box or capsule moved along a
// direction against one shape or against every query shape of a world. A
// start that already touches the shape is found first, with the exact
// overlap test the overlap queries use; with kHitMtd its depth and the
// separating direction come from Bullet's GJK/EPA penetration solver (per
// triangle for mesh shapes). Otherwise Bullet's single-shape convex cast
// finds the first contact. Everything lives on the caller's stack, so sweeps
// may run from several threads at once while no step changes the world.
#include <cmath>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include "Platform/Physics/Bullet/BulletQueryRun.h"

namespace PhysicsKit
{
using namespace BulletQuery;

namespace
{
// The deepest penetration found so far, in world space: how deep, the
// direction that moves the query out, and the point on the target's surface.
struct Penetration
{
    // Positive when the shapes overlap; it becomes a negative hit distance in SweepAgainst.
    btScalar depth = 0;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    // Tells a contact of depth 0 from no contact at all, so a first result of depth 0 is still
    // kept.
    bool found = false;
};

// Both poses must be in one frame, and the result is in that frame: world space for convex
// targets, the shape's own frame for triangles. When the solver finds no penetration the deepest
// so far stays.
void KeepDeeper(const btConvexShape& query, const btTransform& queryPose, const btConvexShape& target, const btTransform& targetPose,
                Penetration& deepest)
{
    btGjkEpaSolver2::sResults results;
    if (!btGjkEpaSolver2::Penetration(&query, queryPose, &target, targetPose, queryPose.getOrigin() - targetPose.getOrigin(), results))
        return;
    // Bullet gives penetration as a negative distance, so -0.2 becomes a depth of 0.2. On a tie
    // the earlier result stays.
    const btScalar depth = -results.distance;
    if (deepest.found && depth <= deepest.depth)
        return;
    // The query's deepest point moves onto the target's surface.
    btVector3 out = results.witnesses[1] - results.witnesses[0];
    // The limit is on the squared length, so witnesses closer than about 1e-6 give no usable
    // direction. The solver's normal is then used; it is in the first shape's frame, hence the
    // turn by the query's basis.
    if (out.length2() > btScalar(1e-12))
        out.normalize();
    else
        out = queryPose.getBasis() * results.normal;
    deepest = {depth, out, results.witnesses[1], true};
}

// Each triangle of a mesh shape near the query, in the shape's frame.
class TrianglePenetration final : public btTriangleCallback
{
public:
    // The query and the result are held by reference and must outlive the walk over the triangles;
    // the pose is copied.
    TrianglePenetration(const QueryGeometry& query, const btTransform& queryInShape, Penetration& deepest)
        : m_Query(query), m_QueryInShape(queryInShape), m_Deepest(deepest)
    {
    }
    void processTriangle(btVector3* corners, int, int) override
    {
        btTriangleShape triangle(corners[0], corners[1], corners[2]);
        // Bullet's default margin would thicken the triangle and overstate the depth.
        triangle.setMargin(0);
        KeepDeeper(m_Query.Shape(), m_QueryInShape, triangle, btTransform::getIdentity(), m_Deepest);
    }

private:
    const QueryGeometry& m_Query;
    btTransform m_QueryInShape;
    Penetration& m_Deepest;
};

// Takes the target apart until convex pieces remain. A height field passes through twice: first as
// a compound, then its terrain child as a concave shape.
void FindPenetration(const btCollisionShape& target, const btTransform& pose, const QueryGeometry& query, const btTransform& queryPose,
                     Penetration& deepest)
{
    if (target.isConvex())
    {
        KeepDeeper(query.Shape(), queryPose, static_cast<const btConvexShape&>(target), pose, deepest);
        return;
    }
    if (target.isCompound())
    {
        const auto& compound = static_cast<const btCompoundShape&>(target);
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            FindPenetration(*compound.getChildShape(i), pose * compound.getChildTransform(i), query, queryPose, deepest);
        // Child transforms are relative to the compound, so the recursion gets pose × child, again
        // a world pose.
        return;
    }
    if (!target.isConcave())
        return;
    // The query is moved into the mesh's frame once, rather than each triangle into the world. Its
    // box there picks the triangles to test.
    const btTransform queryInShape = pose.inverseTimes(queryPose);
    btVector3 minimum, maximum;
    query.Shape().getAabb(queryInShape, minimum, maximum);
    // Results in the shape's frame cannot be mixed with the world-space deepest, so they gather
    // here first. Depths still compare directly, since a rigid pose keeps lengths; the normal is
    // only rotated, the point is moved as well.
    Penetration local;
    TrianglePenetration triangles(query, queryInShape, local);
    static_cast<const btConcaveShape&>(target).processAllTriangles(&triangles, minimum, maximum);
    if (local.found && (!deepest.found || local.depth > deepest.depth))
        deepest = {local.depth, pose.getBasis() * local.normal, pose(local.point), true};
}

// The nearest contact Bullet's single-shape convex cast reports.
struct ClosestCast final : btCollisionWorld::ConvexResultCallback
{
    // Keeps a reference, so the target's pose must outlive the cast.
    explicit ClosestCast(const btMatrix3x3& targetBasis) : basis(targetBasis) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        // Bullet reports only hits no farther than this fraction, so overwriting the previous
        // result keeps the nearest.
        m_closestHitFraction = result.m_hitFraction;
        normal = normalInWorldSpace ? result.m_hitNormalLocal : basis * result.m_hitNormalLocal;
        point = result.m_hitPointLocal;
        return result.m_hitFraction;
    }
    const btMatrix3x3& basis;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
};

// The cast stops within a millimetre short of the contact; against a convex
// shape the exact distance between the two closes what is left.
btScalar CloseTheGap(const QueryGeometry& query, const btTransform& from, const btVector3& direction, btScalar reached,
                     const btConvexShape& target, const btTransform& targetPose, const btVector3& normal)
{
    // The share of each unit travelled that closes the gap: 1 head on, near 0 when grazing. Below
    // the limit the division further down would turn a tiny gap into a long jump, so the cast's
    // result is kept.
    const btScalar approach = -normal.dot(direction);
    if (approach < btScalar(1e-3))
        return reached;
    const btConvexShape& moving = query.Shape();
    // Distance measures between the shapes without their margins, so both are taken off. For a
    // sphere the margin is its whole radius.
    const btScalar margins = moving.getMargin() + target.getMargin();
    for (int i = 0; i < 4; ++i)
    {
        const btTransform at(from.getBasis(), from.getOrigin() + direction * reached);
        btGjkEpaSolver2::sResults results;
        if (!btGjkEpaSolver2::Distance(&moving, at, &target, targetPose, at.getOrigin() - targetPose.getOrigin(), results))
            break;
        const btScalar gap = results.distance - margins;
        if (gap <= btScalar(1e-6))
            break;
        // A gap of 0.0008 met at an approach of 0.5 needs 0.0016 of travel; this relies on a unit
        // direction. On curved surfaces one step may not land exactly, so the gap is measured
        // again, up to four times.
        reached += gap / approach;
    }
    return reached;
}

// Works in three stages: overlap at the start, cast, refinement. On false, hit is left untouched.
bool SweepAgainst(const QueryGeometry& query, const btTransform& from, const btVector3& direction, btScalar distance,
                  const btCollisionShape& target, const btTransform& targetPose, const btCollisionObject& object, uint32_t hitFlags,
                  RaycastHit& hit)
{
    if (OverlapCollisionShape(target, targetPose, query, from))
    {
        // An initial overlap has no contact point, so the query's origin, the reversed direction
        // and distance 0 stand in. They also remain when the penetration solver finds nothing.
        hit.position = FromBullet(from.getOrigin());
        hit.normal = FromBullet(-direction);
        hit.distance = 0.0f;
        if ((hitFlags & kHitMtd) != 0)
        {
            Penetration deepest;
            FindPenetration(target, targetPose, query, from, deepest);
            if (deepest.found)
            {
                hit.position = FromBullet(deepest.point);
                hit.normal = FromBullet(deepest.normal);
                // A depth of 0.3 gives -0.3, so in QueryRun::Accept a deeper overlap wins over a
                // shallower one and over a block at 0.
                hit.distance = -static_cast<float>(deepest.depth);
            }
        }
        return true;
    }
    // Written this way round, the test stops a NaN as well. Once a block at 0 or below is held,
    // Reach passes such a distance, and later shapes get the overlap test only.
    if (!(distance > 0) || direction.length2() == 0)
        return false;
    ClosestCast result(targetPose.getBasis());
    const btTransform to(from.getBasis(), from.getOrigin() + direction * distance);
    btCollisionWorld::objectQuerySingle(&query.Shape(), from, to, const_cast<btCollisionObject*>(&object), &target, targetPose, result, 0);
    // The fraction starts at 1 and a hit must bring it below that.
    if (!result.hasHit())
        return false;
    btVector3 normal = result.normal;
    if (normal.length2() > 0)
        normal.normalize();
    // A triangle can be met from either side; the normal is made to face the motion, which also
    // keeps the approach in CloseTheGap from being negative.
    if (normal.dot(direction) > 0)
        normal = -normal;
    // A fraction of 0.25 over a distance of 8 is 2. Only convex targets are refined, as the
    // distance solver takes convex shapes only.
    btScalar reached = result.m_closestHitFraction * distance;
    if (target.isConvex())
        reached = CloseTheGap(query, from, direction, reached, static_cast<const btConvexShape&>(target), targetPose, normal);
    hit.position = FromBullet(result.point);
    hit.normal = FromBullet(normal);
    hit.distance = static_cast<float>(reached);
    return true;
}

// All three sizes are checked for every kind because QueryGeometry builds its sphere, box and
// capsule from them regardless of the type.
bool IsFiniteGeometry(const Geometry& geometry)
{
    return IsFinite(geometry.halfExtents) && std::isfinite(geometry.radius) && std::isfinite(geometry.halfHeight);
}

class SweepLeaves final : public QueryLeaves<RaycastHit>
{
public:
    SweepLeaves(QueryRun<RaycastHit>& run, const QueryGeometry& query, const btTransform& from, const btVector3& direction, btScalar distance,
                uint32_t hitFlags, uint32_t queryFlags)
        : QueryLeaves(run, queryFlags), m_Query(query), m_From(from), m_Direction(direction), m_Distance(distance), m_HitFlags(hitFlags)
    {
    }

private:
    void Visit(const BulletActorCore& core, const BulletShape& shape) override
    {
        // A copy for each shape: the pre-filter may change the flags, and the change must not
        // carry over to the next shape.
        uint32_t hitFlags = m_HitFlags;
        const QueryHitType type = m_Run.Classify(core, shape, hitFlags);
        if (type == QueryHitType::kNone)
            return;
        RaycastHit hit;
        // Reach shortens the cast to the nearest block so far: after a block at 3 in a sweep of
        // 10, the next shape is tried only up to 3.
        if (!SweepAgainst(m_Query, m_From, m_Direction, m_Run.Reach(static_cast<float>(m_Distance)), shape.GetCollisionShape(),
                          ShapePose(core, shape), *core.body, hitFlags, hit))
            return;
        // Actor and shape are filled in before the post-filter sees the hit.
        hit.actor = &core.self;
        hit.shape = const_cast<BulletShape*>(&shape);
        m_Run.Accept(hit, m_Run.PostFilter(hit, type), hit.distance);
    }

    const QueryGeometry& m_Query;
    btTransform m_From;
    btVector3 m_Direction;
    btScalar m_Distance;
    uint32_t m_HitFlags;
};
} // namespace

// Places this shape at shapePose, not at its actor's pose, and applies no filter. An infinite
// distance is refused here, as nothing shortens it.
bool BulletShape::Sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDirection, float distance, const Pose& shapePose,
                        uint32_t hitFlags, RaycastHit& hit) const
{
    if (!IsFinite(pose) || !IsFinite(unitDirection) || !IsFinite(shapePose) || !std::isfinite(distance) || !IsFiniteGeometry(geometry))
        return false;
    const QueryGeometry query(geometry);
    if (!SweepAgainst(query, ToBullet(pose), ToBullet(unitDirection), distance, *m_CollisionShape, ToBullet(shapePose), *m_Actor.body, hitFlags,
                      hit))
        return false;
    hit.actor = &m_Actor.self;
    hit.shape = const_cast<BulletShape*>(this);
    return true;
}

void BulletWorld::Sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDirection, float distance, SweepHitCallback& hits,
                        uint32_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter) const
{
    // Constructing the run clears the callback's earlier results, so refused input ends as a query
    // without hits. An infinite distance is accepted because it is cut down below.
    QueryRun<RaycastHit> run(hits, filterData, filter);
    btDbvtVolume world;
    if (IsFinite(pose) && IsFinite(unitDirection) && !std::isnan(distance) && distance >= 0.0f && IsFiniteGeometry(geometry) &&
        TreeBounds(*m_Broadphase, world))
    {
        const QueryGeometry query(geometry);
        const btTransform from = ToBullet(pose);
        const btVector3 direction = ToBullet(unitDirection);
        btVector3 minimum, maximum;
        query.Shape().getAabb(from, minimum, maximum);
        // Nothing lies beyond the trees' bounds: a longer sweep only loses precision.
        const btScalar beyond = (world.Center() - from.getOrigin()).length() + world.Extents().length() + (maximum - minimum).length();
        const btScalar reach = std::min<btScalar>(distance, beyond);
        btVector3 endMinimum, endMaximum;
        query.Shape().getAabb(btTransform(from.getBasis(), from.getOrigin() + direction * reach), endMinimum, endMaximum);
        // The query does not turn on its way, so the boxes at both ends together enclose the whole
        // path. The result is then clipped to the trees' bounds.
        minimum.setMin(endMinimum);
        maximum.setMax(endMaximum);
        minimum.setMax(world.Mins());
        maximum.setMin(world.Maxs());
        // Clipping can cross the limits over: a path from 5 to 8 on X against a world from 10 to
        // 20 gives minimum 10 and maximum 8, and no walk is needed.
        if (minimum.x() <= maximum.x() && minimum.y() <= maximum.y() && minimum.z() <= maximum.z())
        {
            const btDbvtVolume volume = btDbvtVolume::FromMM(minimum, maximum);
            SweepLeaves leaves(run, query, from, direction, reach, hitFlags, filterData.flags);
            QueryStack stack;
            for (const btDbvt& tree : m_Broadphase->m_sets)
            {
                // Stopping makes the leaves return early but does not end a walk, so the next tree
                // is skipped here. Leaves come in tree order, not by distance; Accept sorts out
                // the nearest block.
                if (!run.Stopped())
                    tree.collideTVNoStackAlloc(tree.m_root, volume, stack.nodes, leaves);
            }
        }
    }
    // Runs on refused input too: it hands over the touches still waiting and finalizes the
    // callback.
    run.Finish();
}
} // namespace PhysicsKit
