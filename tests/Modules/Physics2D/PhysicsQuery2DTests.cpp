// Queries against a 2D scene's world: the normalised filter, overlaps at a
// point and with a circle, ray casts and 3D rays seen along z.
#include <gtest/gtest.h>
#include <limits>
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Modules/PhysicsRaycast.h"
#include "tests/Modules/Physics2D/Physics2DWorldTest.h"

namespace PhysicsQuery2DTests
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

using PhysicsQuery2DTest = Physics2DWorldTest;

// Depths are swapped when reversed and then kept finite; angles are kept between 0 and 359.9999.
// Here 5 and 1 become 1 and 5, -10 becomes 0 and 400 becomes 359.9999.
TEST_F(PhysicsQuery2DTest, TheFilterSwapsReversedRangesAndKeepsAnglesWithinTheLimit)
{
    ContactFilter2D filter;
    filter.minDepth = 5.0f;
    filter.maxDepth = 1.0f;
    filter.minNormalAngle = -10.0f;
    filter.maxNormalAngle = 400.0f;
    ContactFilter2D normalized = filter.Normalized();
    EXPECT_EQ(normalized.minDepth, 1.0f);
    EXPECT_EQ(normalized.maxDepth, 5.0f);
    EXPECT_EQ(normalized.minNormalAngle, 0.0f);
    EXPECT_EQ(normalized.maxNormalAngle, 359.9999f);
    // Reversed and infinite at once: the ends have to be swapped and also replaced by the largest
    // finite floats, which keeps later comparisons and arithmetic on depths finite.
    filter.minDepth = kInfinity;
    filter.maxDepth = -kInfinity;
    // Comparisons with NaN are false, so a plain range check could let it through; it has to come
    // out as 0.
    filter.minNormalAngle = std::numeric_limits<float>::quiet_NaN();
    filter.maxNormalAngle = -3.0f;
    normalized = filter.Normalized();
    EXPECT_EQ(normalized.minDepth, -std::numeric_limits<float>::max());
    EXPECT_EQ(normalized.maxDepth, std::numeric_limits<float>::max());
    EXPECT_EQ(normalized.minNormalAngle, 0.0f);
    EXPECT_EQ(normalized.maxNormalAngle, 0.0f);
}

TEST_F(PhysicsQuery2DTest, OverlapsReportEachColliderOnceNearestZFirstAndSkipTriggersUnlessAsked)
{
    Physics2DSettings& settings = UseSettings();
    // The farther box is created first, so finding the nearer one first shows an order by z and
    // not by creation.
    GameObject& far = NewObject2D();
    far.GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.0f, 3.0f));
    TestBoxCollider2D& farBox = AddBox(far, 2.0f, 2.0f);
    GameObject& near = NewObject2D();
    near.GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.0f, -2.0f));
    TestBoxCollider2D& nearBox = AddBox(near, 2.0f, 2.0f, 2);
    // Makes sure the box really has two fixtures, without which the check for one entry per
    // collider would prove nothing.
    ASSERT_EQ(nearBox.GetFixtures().size(), 2u);
    GameObject& trigger = NewObject2D(0.5f, 0.0f);
    trigger.SetLayer(6);
    TestBoxCollider2D& triggerBox = AddBox(trigger);
    triggerBox.SetIsTrigger(true);

    ContactFilter2D filter;
    filter.useTriggers = true;
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    // The filter asks for triggers, but the settings forbid them, and the settings win. Both have
    // to agree before a trigger is reported.
    settings.m_QueriesHitTriggers = false;
    OverlapPoint2D(&DefaultScene(), Vector2f(0.5f, 0.0f), filter, nullptr, nullptr, found);
    ASSERT_EQ(found.size(), 2u) << "two fixtures give one entry; the trigger is skipped while the settings keep queries off triggers";
    EXPECT_EQ(found[0], &nearBox) << "z -2 before z 3";
    EXPECT_EQ(found[1], &farBox);

    settings.m_QueriesHitTriggers = true;
    // The trigger is the one collider here that was put on layer 6, so the mask leaves it alone in
    // the result, now that the settings allow triggers.
    filter.useLayerMask = true;
    filter.layerMask = 1 << 6;
    found.clear();
    OverlapCircle2D(&DefaultScene(), Vector2f(0.5f, 0.0f), 0.0f, filter, nullptr, nullptr, found);
    ASSERT_EQ(found.size(), 1u) << "radius 0 is the point query";
    EXPECT_EQ(found[0], &triggerBox);

    filter.useLayerMask = false;
    filter.useDepth = true;
    // Given in reverse on purpose. Swapped to [1, 5], the range takes in the box at z = 3 and
    // leaves out the one at -2 and the trigger at 0.
    filter.minDepth = 5.0f;
    filter.maxDepth = 1.0f;
    found.clear();
    // The circle reaches left to 3 - 2.5 = 0.5, inside the far box, whose right side lies at x =
    // 1.
    OverlapCircle2D(&DefaultScene(), Vector2f(3.0f, 0.0f), 2.5f, filter, &nearBox, nullptr, found);
    ASSERT_EQ(found.size(), 1u) << "depth [5, 1] is [1, 5]";
    EXPECT_EQ(found[0], &farBox);

    found.clear();
    // A null scene is accepted and finds nothing.
    OverlapPoint2D(nullptr, Vector2f(0.0f, 0.0f), filter, nullptr, nullptr, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(PhysicsQuery2DTest, ARayFromInsideReportsItsColliderFirstAtTheOriginThenEachColliderOnce)
{
    Physics2DSettings& settings = UseSettings();
    TestBoxCollider2D& inside = AddBox(NewObject2D(0.0f, 0.0f), 2.0f, 2.0f);
    TestBoxCollider2D& ahead = AddBox(NewObject2D(5.0f, 0.0f), 2.0f, 2.0f, 2);
    // Stands between the two boxes, so it would be hit before the farther one if triggers were not
    // skipped.
    GameObject& triggerObject = NewObject2D(3.0f, 0.0f);
    AddBox(triggerObject).SetIsTrigger(true);
    ContactFilter2D filter;
    filter.useTriggers = true;
    settings.m_QueriesHitTriggers = false;
    struct Case
    {
        bool startInColliders;
        float distance;
        size_t count;
        // The far box starts at x = 4, so a ray of length 10 meets it at 4 / 10 = 0.4. An infinite
        // length cannot be divided by, and the fraction is then the distance itself, 4.
        float aheadFraction;
    } cases[] = {{true, 10.0f, 2u, 0.4f}, {false, 10.0f, 1u, 0.4f}, {true, kInfinity, 2u, 4.0f}};
    for (const Case& c : cases)
    {
        // Labels the case by number: 110, 10 or infinity.
        SCOPED_TRACE(c.startInColliders * 100 + c.distance);
        settings.m_QueriesStartInColliders = c.startInColliders;
        dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
        // The direction has length 2, yet distances come out in world units, so its length does
        // not scale the ray.
        Raycast2D(&DefaultScene(), Vector2f(0.0f, 0.0f), Vector2f(2.0f, 0.0f), c.distance, filter, nullptr, false, hits);
        ASSERT_EQ(hits.size(), c.count) << "the trigger is skipped and two fixtures of one collider count once";
        if (c.startInColliders)
        {
            EXPECT_EQ(hits[0].collider, inside.GetInstanceID());
            EXPECT_EQ(hits[0].fraction, 0.0f);
            EXPECT_EQ(hits[0].distance, 0.0f);
            // A ray that starts inside crosses no surface, so the normal is the reverse of its
            // direction.
            EXPECT_EQ(hits[0].normal.x, -1.0f);
        }
        // The far box is the second hit when the starting collider counts and the only one when it
        // does not; taking the last entry serves both.
        const RaycastHit2D& last = hits[c.count - 1];
        EXPECT_EQ(last.collider, ahead.GetInstanceID());
        EXPECT_NEAR(last.distance, 4.0f, 1e-3f);
        EXPECT_NEAR(last.fraction, c.aheadFraction, 1e-3f) << "an infinite ray gives its fractions in units";
    }
}

TEST_F(PhysicsQuery2DTest, ARayIntoTheScreenMeetsCollidersAtTheirPlanesAndOneAlongTheScreenMeetsNothing)
{
    Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 1.0f, 1.0f);
    TestBoxCollider2D& box = AddBox(body.GetGameObject(), 2.0f, 2.0f);
    body.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1.0f, 1.0f, 4.0f));
    // The Transform was moved after the body was made, so the change has to be passed on before
    // the query looks at the scene.
    m_Manager->SyncTransforms();
    PhysicsRaycastHit hit;
    const int32_t scene = m_Manager->GetDefaultPhysicsSceneHandle();
    ASSERT_TRUE(m_Manager->GetRayIntersection(scene, Ray(Vector3f(1.5f, 1.0f, -6.0f), Vector3f(0.0f, 0.0f, 1.0f)), -1, hit, kInfinity));
    EXPECT_EQ(hit.colliderInstanceID, box.GetInstanceID());
    // From z = -6 to the plane at z = 4 is 10 units. The ray passes at (1.5, 1), inside a box that
    // covers 0 to 2 on both axes.
    EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 4.0f, 1e-4f);
    EXPECT_EQ(m_Manager->GetHitGameObject(hit), &body.GetGameObject());

    // This ray lies in the box's own plane and even runs through its outline, but with no movement
    // along z it crosses no plane.
    EXPECT_FALSE(m_Manager->GetRayIntersection(scene, Ray(Vector3f(-5.0f, 1.0f, 4.0f), Vector3f(1.0f, 0.0f, 0.0f)), -1, hit, kInfinity));
    EXPECT_FALSE(m_Manager->GetRayIntersection(scene, Ray(Vector3f(1.5f, 1.0f, -6.0f), Vector3f(0.0f, 0.0f, 1.0f)), -1, hit, 5.0f))
        << "the plane lies past the distance";
    // No scene has this handle, so the ray that hit above finds nothing.
    EXPECT_FALSE(m_Manager->GetRayIntersection(scene + 100, Ray(Vector3f(1.5f, 1.0f, -6.0f), Vector3f(0.0f, 0.0f, 1.0f)), -1, hit, kInfinity));
}
} // namespace PhysicsQuery2DTests
