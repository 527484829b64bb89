/*
 * Runs point, circle and ray queries against a scene's library world and turns fixtures into
 * colliders or hits. Each query first goes through QueriedWorld2D, which syncs transforms and
 * yields no world for an empty scene. The world's box or ray search then calls back into a query
 * object that filters fixtures, keeps one entry per collider and appends to the caller's array,
 * which is sorted afterwards. GetRayIntersection2D builds on Raycast2D: it flattens the 3D ray to
 * find candidates, then tests each one at its own depth.
 */
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/r2Distance.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kQueryAngleLimit2D = 359.9999f;
constexpr float kQueryPointRadius2D = 1e-5f;
constexpr float kQueryInfiniteReach2D = 100000.0f;
// Compared with a squared length, so a ray shorter than about 1.2e-7 units counts as having none.
constexpr float kQueryZeroRay2D = 1.4210855e-14f;

// A zero, infinite or NaN length gives the zero vector instead of a division by it, which callers
// then see as a ray without length.
r2Vec2 Normalized2D(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f && std::isfinite(length) ? r2Vec2(v.x / length, v.y / length) : r2Vec2(0.0f, 0.0f);
}

float NormalizedDepth2D(float depth, float infiniteAs)
{
    return std::isinf(depth) ? infiniteAs : depth;
}

// The z of the collider's transform, which serves as its depth for filtering and sorting; 0 when
// it has no game object or transform.
float ColliderDepth2D(const Collider2D& collider)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    return transform ? transform->GetPosition().z : 0.0f;
}

// One entry per collider whose fixture passes the filter and the shape test.
class OverlapQuery2D : public r2QueryCallback
{
public:
    // The filter is normalised into a copy, but results is kept by reference: entries the caller
    // left in it count as already found and are sorted along with the new ones.
    OverlapQuery2D(const ContactFilter2D& filter, const Collider2D* ignoredCollider, const r2Body* ignoredBody,
                   dynamic_array<Collider2D*>& results)
        : m_Filter(filter.Normalized()), m_IgnoredCollider(ignoredCollider), m_IgnoredBody(ignoredBody), m_Results(results)
    {
    }

    bool ReportFixture(r2Fixture* fixture) override
    {
        auto* collider = static_cast<Collider2D*>(fixture->m_userData);
        // A null ignored collider or body excludes nothing here, because neither a collider past
        // the first test nor a fixture's body is null.
        if (!collider || collider == m_IgnoredCollider || fixture->GetBody() == m_IgnoredBody || !m_Filter.Accepts(*fixture))
            return true;
        // A collider is recorded when its first fixture passes the shape test. Its later fixtures
        // stop here, while a fixture that fails the test leaves the collider open for the next
        // one.
        if (std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        if (TestFixture(*fixture))
            m_Results.push_back(collider);
        // True keeps the search going; false would end it at this fixture.
        return true;
    }

    void Run(const r2World& world, const r2AABB& box)
    {
        // The world matches fixtures by bounding box alone, so TestFixture makes the exact
        // decision for each candidate. The sort is stable: colliders at equal z stay in the order
        // they were found.
        world.QueryAABB(this, box);
        std::stable_sort(m_Results.begin(), m_Results.end(),
                         [](const Collider2D* a, const Collider2D* b) { return ColliderDepth2D(*a) < ColliderDepth2D(*b); });
    }

protected:
    virtual bool TestFixture(const r2Fixture& fixture) const = 0;

private:
    ContactFilter2D m_Filter;
    const Collider2D* m_IgnoredCollider;
    const r2Body* m_IgnoredBody;
    dynamic_array<Collider2D*>& m_Results;
};

class OverlapPointQuery2D final : public OverlapQuery2D
{
public:
    OverlapPointQuery2D(const r2Vec2& point, const ContactFilter2D& filter, const Collider2D* ignoredCollider, const r2Body* ignoredBody,
                        dynamic_array<Collider2D*>& results)
        : OverlapQuery2D(filter, ignoredCollider, ignoredBody, results), m_Point(point)
    {
    }

private:
    bool TestFixture(const r2Fixture& fixture) const override
    {
        return fixture.GetShape()->TestPoint(fixture.GetBody()->GetTransform(), m_Point);
    }

    r2Vec2 m_Point;
};

class OverlapCircleQuery2D final : public OverlapQuery2D
{
public:
    OverlapCircleQuery2D(const r2CircleShape& circle, const ContactFilter2D& filter, const Collider2D* ignoredCollider,
                         const r2Body* ignoredBody, dynamic_array<Collider2D*>& results)
        : OverlapQuery2D(filter, ignoredCollider, ignoredBody, results), m_Circle(circle)
    {
        m_Identity.SetIdentity();
    }

private:
    bool TestFixture(const r2Fixture& fixture) const override
    {
        const r2Shape* shape = fixture.GetShape();
        // A shape may consist of several children, such as the edges of a chain; one touching
        // child is enough.
        for (int32_t child = 0; child < shape->GetChildCount(); ++child)
        {
            if (r2TestOverlap(&m_Circle, 0, shape, child, m_Identity, fixture.GetBody()->GetTransform()))
                return true;
        }
        return false;
    }

    // Held by reference, so the circle must outlive the query.
    const r2CircleShape& m_Circle;
    r2Transform m_Identity;
};

// Every accepted collider the ray crosses, at its nearest crossing.
class RaycastQuery2D final : public r2RayCastCallback
{
public:
    RaycastQuery2D(const ContactFilter2D& filter, const Collider2D* ignoredCollider, const r2Vec2& origin, dynamic_array<RaycastHit2D>& results)
        : m_Filter(filter), m_IgnoredCollider(ignoredCollider), m_Origin(origin), m_Results(results)
    {
    }

    float ReportFixture(r2Fixture* fixture, const r2Vec2& point, const r2Vec2& normal, float fraction) override
    {
        const auto* collider = static_cast<const Collider2D*>(fixture->m_userData);
        // -1 tells the ray cast to go on as if this fixture were not there. A normal outside the
        // filter's angles rejects just this fixture; another fixture of the same collider may
        // still be accepted.
        if (!collider || collider == m_IgnoredCollider || !m_Filter.Accepts(*fixture) || !AcceptsNormal(normal))
            return -1.0f;
        RaycastHit2D hit;
        hit.centroid = hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.distance = fraction > 0.0f ? r2Distance(point, m_Origin) : 0.0f;
        hit.fraction = fraction;
        hit.collider = collider->GetInstanceID();
        // Fixtures may arrive in any order, so a nearer crossing replaces the recorded one. An
        // entry made at fraction 0 for a collider holding the origin is never replaced, since no
        // fraction is below 0.
        for (RaycastHit2D& recorded : m_Results)
        {
            if (recorded.collider != hit.collider)
                continue;
            if (hit.fraction < recorded.fraction)
                recorded = hit;
            return 1.0f;
        }
        m_Results.push_back(hit);
        // Returning 1 leaves the ray at full length. Returning the fraction would clip it there
        // and lose the colliders behind.
        return 1.0f;
    }

private:
    bool AcceptsNormal(const r2Vec2& normal) const
    {
        if (!m_Filter.useNormalAngle)
            return true;
        float angle = std::atan2(normal.y, normal.x) * 57.29578f;
        // atan2 gives -180 to 180 degrees, and this wraps the angle into the filter's range: a
        // normal pointing straight down is -90, the floor is -1, and the result is 269.9999.
        angle -= kQueryAngleLimit2D * std::floor(angle / kQueryAngleLimit2D);
        const bool inside = angle >= m_Filter.minNormalAngle && angle <= m_Filter.maxNormalAngle;
        // With the outside flag set the test is inverted: for a range of 80 to 100, a normal at 90
        // is rejected and one at 0 accepted.
        return inside != m_Filter.useOutsideNormalAngle;
    }

    // A reference to a filter that must already be normalised and must outlive the query;
    // Raycast2D keeps it in a local declared before the query.
    const ContactFilter2D& m_Filter;
    const Collider2D* m_IgnoredCollider;
    r2Vec2 m_Origin;
    dynamic_array<RaycastHit2D>& m_Results;
};

r2World* QueriedWorld2D(PhysicsScene2D* scene)
{
    // The sync comes before the emptiness test and the world lookup, so both see the scene as the
    // sync leaves it.
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->AutoSyncTransforms();
    return scene && !scene->IsEmpty() ? scene->GetWorld() : nullptr;
}

const r2Body* LibraryBodyOf2D(const Rigidbody2D* body)
{
    return body ? body->GetBody() : nullptr;
}
} // namespace

ContactFilter2D ContactFilter2D::Normalized() const
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    ContactFilter2D normalized = *this;
    normalized.minDepth = NormalizedDepth2D(minDepth, -kLargest);
    normalized.maxDepth = NormalizedDepth2D(maxDepth, kLargest);
    // After the swap minDepth <= maxDepth holds for ordinary numbers, so a caller may pass the two
    // ends in either order, as GetRayIntersection2D does for a ray towards lower z.
    if (normalized.minDepth > normalized.maxDepth)
        std::swap(normalized.minDepth, normalized.maxDepth);
    // A negative or non-finite minimum becomes 0 and a non-finite maximum the upper limit. Angles
    // are clamped, not wrapped: -30 to 45 becomes 0 to 45, and 270 to 90 is swapped to 90 to 270.
    normalized.minNormalAngle =
        !std::isfinite(minNormalAngle) || minNormalAngle < 0.0f ? 0.0f : std::min(minNormalAngle, kQueryAngleLimit2D);
    normalized.maxNormalAngle = !std::isfinite(maxNormalAngle) ? kQueryAngleLimit2D
                                : maxNormalAngle < 0.0f        ? 0.0f
                                                               : std::min(maxNormalAngle, kQueryAngleLimit2D);
    if (normalized.minNormalAngle > normalized.maxNormalAngle)
        std::swap(normalized.minNormalAngle, normalized.maxNormalAngle);
    return normalized;
}

// Compares against the depths as they stand, so it expects a normalised filter. The normal angle
// is not tested here, because a fixture alone has no hit normal; RaycastQuery2D does that.
bool ContactFilter2D::Accepts(const r2Fixture& fixture) const
{
    if (fixture.m_isSensor)
    {
        // A sensor needs both the filter's and the settings' consent; without settings it is
        // rejected.
        const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        if (!useTriggers || !settings || !settings->GetQueriesHitTriggers())
            return false;
    }
    const auto* collider = static_cast<const Collider2D*>(fixture.m_userData);
    const GameObject* gameObject = collider ? collider->GetGameObjectPtr() : nullptr;
    if (!gameObject)
        return false;
    // Each layer is one bit of the mask: layer 8 passes when bit 0x100 is set.
    if (useLayerMask && (static_cast<uint32_t>(layerMask) & (1u << gameObject->GetLayer())) == 0)
        return false;
    if (useDepth)
    {
        const float z = ColliderDepth2D(*collider);
        const bool outside = z < minDepth || z > maxDepth;
        // For depths 0 to 10, a collider at z 12 is outside: rejected normally, accepted with
        // useOutsideDepth. The ends themselves count as inside.
        if (outside != useOutsideDepth)
            return false;
    }
    return true;
}

void OverlapPoint2D(PhysicsScene2D* scene, const Vector2f& point, const ContactFilter2D& filter, const Collider2D* ignoredCollider,
                    const Rigidbody2D* ignoredBody, dynamic_array<Collider2D*>& results)
{
    const r2World* world = QueriedWorld2D(scene);
    if (!world)
        return;
    const r2Vec2 at(point.x, point.y);
    OverlapPointQuery2D query(at, filter, ignoredCollider, LibraryBodyOf2D(ignoredBody), results);
    r2AABB box;
    // A box of zero size still finds the fixtures whose bounding boxes contain the point.
    box.lowerBound = at;
    box.upperBound = at;
    query.Run(*world, box);
}

void OverlapCircle2D(PhysicsScene2D* scene, const Vector2f& center, float radius, const ContactFilter2D& filter,
                     const Collider2D* ignoredCollider, const Rigidbody2D* ignoredBody, dynamic_array<Collider2D*>& results)
{
    // Written as a negated comparison so that a NaN radius, like a negative one, also becomes a
    // point query.
    if (!(radius >= kQueryPointRadius2D))
    {
        OverlapPoint2D(scene, center, filter, ignoredCollider, ignoredBody, results);
        return;
    }
    const r2World* world = QueriedWorld2D(scene);
    if (!world)
        return;
    r2CircleShape circle;
    circle.m_radius = radius;
    circle.m_position.Set(center.x, center.y);
    // The circle's position is already in world space, so its box and the overlap test both use
    // the identity transform.
    r2Transform identity;
    identity.SetIdentity();
    r2AABB box;
    circle.ComputeAABB(&box, identity, 0, true);
    OverlapCircleQuery2D query(circle, filter, ignoredCollider, LibraryBodyOf2D(ignoredBody), results);
    query.Run(*world, box);
}

void Raycast2D(PhysicsScene2D* scene, const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter,
               const Collider2D* ignoredCollider, bool forceStartInColliders, dynamic_array<RaycastHit2D>& results)
{
    const r2World* world = QueriedWorld2D(scene);
    if (!world)
        return;
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const r2Vec2 start(origin.x, origin.y);
    const r2Vec2 unit = Normalized2D(direction);
    r2Vec2 end = start + (infinite ? kQueryInfiniteReach2D : distance) * unit;
    // Catches an overflowing or NaN end. An infinite distance is replaced beforehand because
    // infinity times a zero component would be NaN.
    if (!std::isfinite(r2Distance(end, start)))
        end = start + kQueryInfiniteReach2D * unit;
    const r2Vec2 ray = end - start;
    const bool hasLength = ray.LengthSquared() > kQueryZeroRay2D;
    const ContactFilter2D normalized = filter.Normalized();

    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    if (forceStartInColliders || (settings && settings->m_QueriesStartInColliders))
    {
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        // Runs before the cast so that these colliders enter at fraction 0 and, the later sort
        // being stable, stay ahead of cast hits at 0. It also makes a ray without length report
        // the colliders under its origin.
        OverlapPoint2D(scene, origin, normalized, ignoredCollider, nullptr, inside);
        // The unit vector against the ray; a ray without length gets a zero normal.
        const r2Vec2 back = hasLength ? (-1.0f / ray.Length()) * ray : r2Vec2(0.0f, 0.0f);
        for (const Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = origin;
            hit.normal = Vector2f(back.x, back.y);
            hit.collider = collider->GetInstanceID();
            results.push_back(hit);
        }
    }
    if (hasLength)
    {
        RaycastQuery2D query(normalized, ignoredCollider, start, results);
        world->RayCast(&query, start, end);
        std::stable_sort(results.begin(), results.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    // Done after the cast and sort, which need fractions of the ray: a hit at 0.00025 of the
    // 100000 units becomes 25.
    if (infinite)
    {
        for (RaycastHit2D& hit : results)
            hit.fraction *= kQueryInfiniteReach2D;
    }
}

void GetRayIntersection2D(PhysicsScene2D* scene, const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask,
                          dynamic_array<RaycastHit2D>& results)
{
    const float length = Magnitude(direction);
    const Vector3f unit = length > 0.0f && std::isfinite(length) ? direction * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float reach = infinite ? kQueryInfiniteReach2D : distance;
    const float endZ = origin.z + unit.z * reach;
    // Also stops a zero distance or direction and a NaN. Past this point unit.z is not zero, which
    // the division by it below relies on.
    if (!(std::fabs(origin.z - endZ) > 1e-6f))
        return;
    ContactFilter2D filter;
    filter.useTriggers = true;
    filter.useLayerMask = true;
    filter.layerMask = layerMask;
    filter.useDepth = true;
    // These ends are reversed when the ray runs towards lower z; Raycast2D normalises the filter
    // and swaps them.
    filter.minDepth = origin.z;
    filter.maxDepth = endZ;
    dynamic_array<RaycastHit2D> flat(kMemTempAlloc);
    const Vector2f along(unit.x * reach, unit.y * reach);
    // Casts the ray's shadow on the xy plane to gather candidates. Starting inside colliders is
    // forced because a ray straight along z has a shadow without length, and would otherwise find
    // nothing.
    Raycast2D(scene, Vector2f(origin.x, origin.y), along, std::sqrt(along.x * along.x + along.y * along.y), filter, nullptr, true, flat);

    struct Crossing
    {
        RaycastHit2D hit;
        Collider2D* collider;
        float z;
    };
    dynamic_array<Crossing> crossings(kMemTempAlloc);
    for (const RaycastHit2D& hit : flat)
    {
        auto* collider = dynamic_cast<Collider2D*>(Object::IDToPointer(hit.collider));
        // The ID is resolved once; a hit whose collider can't be found is dropped.
        if (collider)
            crossings.push_back(Crossing{hit, collider, ColliderDepth2D(*collider)});
    }
    const bool forward = endZ > origin.z;
    // The ray meets colliders in order of depth, not of their distance in the plane, so the flat
    // order is replaced by ascending z, or descending for a ray towards lower z.
    std::stable_sort(crossings.begin(), crossings.end(),
                     [forward](const Crossing& a, const Crossing& b) { return forward ? a.z < b.z : a.z > b.z; });
    for (const Crossing& crossing : crossings)
    {
        // Distance along the 3D ray to the collider's plane. From z -10 with unit (0.6, 0, 0.8), a
        // collider at z 0 gives t = 12.5 and a point 7.5 further along x.
        const float t = (crossing.z - origin.z) / unit.z;
        if (!(t >= 0.0f && t <= reach))
            continue;
        const Vector2f point(origin.x + unit.x * t, origin.y + unit.y * t);
        // The shadow may cross a collider that the ray passes over or under at that depth, so the
        // point in its plane decides.
        if (!crossing.collider->OverlapPoint(point))
            continue;
        RaycastHit2D hit = crossing.hit;
        // The flat cast's point, distance and fraction were measured in the plane, so they are
        // replaced by those along the 3D ray; the normal is kept. With distance 25, t = 12.5 gives
        // fraction 0.5; an infinite ray reports t itself.
        hit.point = point;
        hit.distance = t;
        hit.fraction = infinite ? t : t / distance;
        results.push_back(hit);
    }
}
