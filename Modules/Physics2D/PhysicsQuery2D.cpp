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

float NormalizedDepth2D(float depth, float infiniteAs)
{
    return std::isinf(depth) ? infiniteAs : depth;
}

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
    OverlapQuery2D(const ContactFilter2D& filter, const Collider2D* ignoredCollider, const r2Body* ignoredBody,
                   dynamic_array<Collider2D*>& results)
        : m_Filter(filter.Normalized()), m_IgnoredCollider(ignoredCollider), m_IgnoredBody(ignoredBody), m_Results(results)
    {
    }

    bool ReportFixture(r2Fixture* fixture) override
    {
        auto* collider = static_cast<Collider2D*>(fixture->m_userData);
        if (!collider || collider == m_IgnoredCollider || fixture->GetBody() == m_IgnoredBody || !m_Filter.Accepts(*fixture))
            return true;
        if (std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        if (TestFixture(*fixture))
            m_Results.push_back(collider);
        return true;
    }

    void Run(const r2World& world, const r2AABB& box)
    {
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
        for (int32_t child = 0; child < shape->GetChildCount(); ++child)
        {
            if (r2TestOverlap(&m_Circle, 0, shape, child, m_Identity, fixture.GetBody()->GetTransform()))
                return true;
        }
        return false;
    }

    const r2CircleShape& m_Circle;
    r2Transform m_Identity;
};

r2World* QueriedWorld2D(PhysicsScene2D* scene)
{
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
    if (normalized.minDepth > normalized.maxDepth)
        std::swap(normalized.minDepth, normalized.maxDepth);
    normalized.minNormalAngle =
        !std::isfinite(minNormalAngle) || minNormalAngle < 0.0f ? 0.0f : std::min(minNormalAngle, kQueryAngleLimit2D);
    normalized.maxNormalAngle = !std::isfinite(maxNormalAngle) ? kQueryAngleLimit2D
                                : maxNormalAngle < 0.0f        ? 0.0f
                                                               : std::min(maxNormalAngle, kQueryAngleLimit2D);
    if (normalized.minNormalAngle > normalized.maxNormalAngle)
        std::swap(normalized.minNormalAngle, normalized.maxNormalAngle);
    return normalized;
}

bool ContactFilter2D::Accepts(const r2Fixture& fixture) const
{
    if (fixture.m_isSensor)
    {
        const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        if (!useTriggers || !settings || !settings->GetQueriesHitTriggers())
            return false;
    }
    const auto* collider = static_cast<const Collider2D*>(fixture.m_userData);
    const GameObject* gameObject = collider ? collider->GetGameObjectPtr() : nullptr;
    if (!gameObject)
        return false;
    if (useLayerMask && (static_cast<uint32_t>(layerMask) & (1u << gameObject->GetLayer())) == 0)
        return false;
    if (useDepth)
    {
        const float z = ColliderDepth2D(*collider);
        const bool outside = z < minDepth || z > maxDepth;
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
    box.lowerBound = at;
    box.upperBound = at;
    query.Run(*world, box);
}

void OverlapCircle2D(PhysicsScene2D* scene, const Vector2f& center, float radius, const ContactFilter2D& filter,
                     const Collider2D* ignoredCollider, const Rigidbody2D* ignoredBody, dynamic_array<Collider2D*>& results)
{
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
    r2Transform identity;
    identity.SetIdentity();
    r2AABB box;
    circle.ComputeAABB(&box, identity, 0, true);
    OverlapCircleQuery2D query(circle, filter, ignoredCollider, LibraryBodyOf2D(ignoredBody), results);
    query.Run(*world, box);
}
