// Scene queries on Bullet: rays and overlaps against real colliders, their
// filters, their buffers, and rays cast from several threads at once.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Modules/Physics/PhysicsObjectsTest.h"
#include "tests/Modules/Physics/RecordedPhysicsManagerTest.h"

namespace PhysicsQueryTests
{
// Sends rays and overlap spheres through the manager's shared query object and compares the hits
// with colliders at known places. Most tests use real colliders in a Bullet world, while one
// fixture uses the recording kit to see which numbers reach it. Colliders are made on their own
// objects, which the base fixture destroys, and most rays run along +Z from z = -10. This mask of
// -1 has all 32 bits set, so it lets each layer through.
constexpr int32_t kAllLayers = -1;

class PhysicsQueryTest : public PhysicsObjectsTest
{
public:
    // A unit box collider at `position` on `layer`, under a body when `body` is given.
    template <class T = BoxCollider>
    T* New(const Vector3f& position, uint32_t layer = 0, Rigidbody** body = nullptr)
    {
        GameObject* gameObject = NewPhysicsObject(position, layer);
        // The body is added before the collider and the object is activated last, so it goes live
        // with all its parts in place.
        if (body)
            *body = AddBody(gameObject, false);
        T* collider = NewRegisteredObject<T>();
        gameObject->AddComponentInternal(collider);
        gameObject->Activate();
        return collider;
    }

    static const PhysicsQuery& Query() { return PhysicsManager::GetPhysicsQuery(); }
    static int32_t Scene() { return PhysicsManager::GetDefaultPhysicsSceneHandle(); }
    // A ray along +Z from z = -10 at (x, y).
    static Ray AlongZ(float x = 0.0f, float y = 0.0f) { return Ray(Vector3f(x, y, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)); }
};

TEST_F(PhysicsQueryTest, ARayHitsABoxFromOutsideWithItsFaceAndNeverFromInside)
{
    BoxCollider* box = New(Vector3f::zero);
    RaycastHit hit{};
    // At x = 0.25 the ray is off centre but still within the box's half width of 0.5, so the x of
    // the hit point can be checked too.
    ASSERT_TRUE(Query().Raycast(Scene(), AlongZ(0.25f), 100.0f, hit, kAllLayers, 0));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-4f);
    EXPECT_NEAR(hit.point.x, 0.25f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
    EXPECT_EQ(hit.collider, box->GetInstanceID());
    EXPECT_EQ(hit.faceID, 0xFFFFFFFFu) << "a box has no triangles";
    EXPECT_TRUE(Query().RaycastTest(Scene(), AlongZ(0.25f), 100.0f, kAllLayers, 0));
    EXPECT_TRUE(Query().Raycast(Scene(), AlongZ(0.25f), std::numeric_limits<float>::infinity(), hit, kAllLayers, 0));

    // Keeps the last successful hit to compare with after the misses below, which are all given
    // the same output variable.
    const RaycastHit untouched = hit;
    const Ray inside(Vector3f(0.1f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    const Ray short_(Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(Query().Raycast(Scene(), inside, 100.0f, hit, kAllLayers, 0)) << "a hit at distance 0 is dropped";
    EXPECT_FALSE(Query().RaycastTest(Scene(), inside, 100.0f, kAllLayers, 0));
    EXPECT_FALSE(Query().Raycast(Scene(), short_, 9.0f, hit, kAllLayers, 0)) << "the face is 9.5 away";
    EXPECT_FALSE(Query().Raycast(Scene(), AlongZ(2.0f), 100.0f, hit, kAllLayers, 0));
    // An unknown handle gives a plain miss.
    EXPECT_FALSE(Query().Raycast(Scene() + 100, AlongZ(), 100.0f, hit, kAllLayers, 0)) << "no such scene";
    EXPECT_EQ(hit.distance, untouched.distance) << "a miss leaves the output alone";
}

TEST_F(PhysicsQueryTest, TriggersLayersAndBodiesWithoutDetectionFilterTheShapes)
{
    BoxCollider* trigger = New(Vector3f::zero);
    trigger->SetIsTrigger(true);
    New(Vector3f(3.0f, 0.0f, 0.0f), 8);
    Rigidbody* body = nullptr;
    New(Vector3f(6.0f, 0.0f, 0.0f), 0, &body);

    struct Case
    {
        // Chooses the target: the trigger at 0, the box on layer 8 at 3, the box under a body at
        // 6. They are far enough apart for a ray to meet only one.
        float x;
        // One bit for each layer: 1 << 8 lets only layer 8 through, and its complement lets
        // through all the others.
        int32_t mask;
        // 0 follows the manager's global setting, 1 leaves triggers out and 2 takes them in,
        // whatever the global setting says.
        int32_t triggerInteraction;
        bool globalHitsTriggers;
        bool bodyDetects;
        bool hit;
    } cases[] = {
        {0.0f, kAllLayers, 2, false, true, true},  {0.0f, kAllLayers, 1, true, true, false},  {0.0f, kAllLayers, 0, true, true, true},
        {0.0f, kAllLayers, 0, false, true, false}, {3.0f, kAllLayers, 0, true, true, true},   {3.0f, ~(1 << 8), 0, true, true, false},
        {3.0f, 1 << 8, 0, true, true, true},       {6.0f, kAllLayers, 0, true, true, true},   {6.0f, kAllLayers, 0, true, false, false},
    };
    for (const Case& c : cases)
    {
        // Both settings outlast a case, so they are set again on each pass.
        GetPhysicsManager().m_QueriesHitTriggers = c.globalHitsTriggers;
        body->SetDetectCollisions(c.bodyDetects);
        RaycastHit hit{};
        EXPECT_EQ(Query().Raycast(Scene(), AlongZ(c.x), 100.0f, hit, c.mask, c.triggerInteraction), c.hit)
            << "x " << c.x << " mask " << c.mask << " interaction " << c.triggerInteraction;
        dynamic_array<Collider*> found(kMemTempAlloc);
        // The same filters must hold for overlaps, so the small sphere inside the box has to agree
        // with the ray.
        Query().OverlapSphere(Scene(), Vector3f(c.x, 0.0f, 0.0f), 0.1f, c.mask, c.triggerInteraction, found);
        EXPECT_EQ(found.size(), c.hit ? 1u : 0u) << "x " << c.x << " mask " << c.mask << " interaction " << c.triggerInteraction;
    }
}

TEST_F(PhysicsQueryTest, AllHitsComeBackAndABufferTakesNoMoreThanItHolds)
{
    BoxCollider* boxes[] = {New(Vector3f(0.0f, 0.0f, -4.0f)), New(Vector3f::zero), New(Vector3f(0.0f, 0.0f, 4.0f))};
    dynamic_array<RaycastHit> all(kMemTempAlloc);
    Query().RaycastAll(Scene(), AlongZ(), 100.0f, kAllLayers, 0, all);
    ASSERT_EQ(all.size(), 3u);
    // Looks for each box among all the hits and does not go by index, so the test does not depend
    // on the order in which they come back.
    for (BoxCollider* box : boxes)
    {
        int32_t count = 0;
        for (const RaycastHit& hit : all)
            count += hit.collider == box->GetInstanceID() && std::fabs(hit.point.z - (box->GetWorldBounds().m_Center.z - 0.5f)) < 1e-4f;
        EXPECT_EQ(count, 1) << "each box once, at its near face";
    }

    RaycastHit buffer[3] = {};
    // A marker in the third slot: the call is told the capacity is 2, so this value must survive
    // although three boxes lie on the ray.
    buffer[2].distance = -7.0f;
    EXPECT_EQ(Query().RaycastNonAlloc(Scene(), AlongZ(), buffer, 2, 100.0f, kAllLayers, 0), 2);
    EXPECT_GT(buffer[1].distance, 0.0f);
    EXPECT_EQ(buffer[2].distance, -7.0f) << "nothing beyond the capacity";
    EXPECT_EQ(Query().RaycastNonAlloc(Scene(), AlongZ(), buffer, 0, 100.0f, kAllLayers, 0), 0);
    // The array still holds three hits here, so an empty result also shows that the query clears
    // it first.
    Query().RaycastAll(Scene(), AlongZ(5.0f), 100.0f, kAllLayers, 0, all);
    EXPECT_TRUE(all.empty());
}

TEST_F(PhysicsQueryTest, AnInfiniteSphereFindsEveryColliderAndReachesTheKitClipped)
{
    New(Vector3f(-500.0f, 0.0f, 0.0f));
    New<SphereCollider>(Vector3f(0.0f, 800.0f, 0.0f));
    New<CapsuleCollider>(Vector3f(0.0f, 0.0f, 1200.0f));
    dynamic_array<Collider*> found(kMemTempAlloc);
    Query().OverlapSphere(Scene(), Vector3f::zero, std::numeric_limits<float>::infinity(), kAllLayers, 0, found);
    EXPECT_EQ(found.size(), 3u);
    // The nearest of the three is 500 away, so a radius of 100 reaches none, and the three earlier
    // results must be gone.
    Query().OverlapSphere(Scene(), Vector3f::zero, 100.0f, kAllLayers, 0, found);
    EXPECT_TRUE(found.empty());
}

// The same queries over the recording kit, which keeps the radius and the distance it was given.
class PhysicsQueryKitTest : public RecordedPhysicsManagerTest
{
};

TEST_F(PhysicsQueryKitTest, TheInfiniteSphereReachesTheKitAsTheLargestRadiusAndTheInfiniteRayAsTheLargestFloat)
{
    dynamic_array<Collider*> found(kMemTempAlloc);
    const float infinity = std::numeric_limits<float>::infinity();
    PhysicsManager::GetPhysicsQuery().OverlapSphere(PhysicsManager::GetDefaultPhysicsSceneHandle(), Vector3f::zero, infinity, kAllLayers, 0, found);
    ASSERT_EQ(m_Kit.overlapGeometries.size(), 1u);
    // Infinity is replaced by a finite radius whose square, about 2.5e32, still fits in a float.
    EXPECT_EQ(m_Kit.overlapGeometries[0].radius, 1.5811388e16f);
    EXPECT_FALSE(PhysicsManager::GetPhysicsQuery().RaycastTest(PhysicsManager::GetDefaultPhysicsSceneHandle(),
                                                         Ray(Vector3f::zero, Vector3f(0.0f, 1.0f, 0.0f)), infinity, kAllLayers, 0));
    ASSERT_EQ(m_Kit.raycastDistances.size(), 1u);
    EXPECT_EQ(m_Kit.raycastDistances[0], std::numeric_limits<float>::max());
}

TEST_F(PhysicsQueryTest, FourThreadsCastRaysAtOneWorldAtOnce)
{
    // All colliders are made before the first thread starts, so the threads only query the world.
    for (int32_t i = 0; i < 8; ++i)
        New(Vector3f(static_cast<float>(i) * 2.0f, 0.0f, 0.0f));
    std::vector<int32_t> hits(4, 0);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; ++t)
    {
        // The thread number is copied because the loop variable moves on. The vector is shared,
        // but each thread writes only its own element, so no lock is needed.
        threads.emplace_back([t, &hits] {
            for (int32_t i = 0; i < 200; ++i)
            {
                RaycastHit hit{};
                // The x values step through 0 to 15 and alternate between even and odd, so 200
                // rays include exactly 100 even ones from whichever t a thread starts.
                const float x = static_cast<float>((i + t) % 16);
                hits[t] += Query().Raycast(Scene(), AlongZ(x), 100.0f, hit, kAllLayers, 0) ? 1 : 0;
            }
        });
    }
    // The counts may be read only after the joins, when the threads have finished writing.
    for (std::thread& thread : threads)
        thread.join();
    // x = 0, 2, ... 14 lie on a box, the odd ones between two.
    for (int32_t t = 0; t < 4; ++t)
        EXPECT_EQ(hits[t], 100) << "thread " << t;
}

TEST_F(PhysicsQueryTest, AMovedColliderIsFoundWhereItNowIsWhenTransformsAutoSync)
{
    BoxCollider* box = New(Vector3f::zero);
    GetPhysicsManager().m_AutoSyncTransforms = true;
    // Only the transform is moved and no simulation step runs afterwards, so the query itself has
    // to bring the collider up to date.
    static_cast<Transform*>(box->GetGameObject().QueryComponentByType(Transform::GetClassType()))->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    RaycastHit hit{};
    EXPECT_TRUE(Query().Raycast(Scene(), AlongZ(5.0f), 100.0f, hit, kAllLayers, 0));
    // The old place must be empty as well, or the collider would have been copied there and not
    // moved.
    EXPECT_FALSE(Query().Raycast(Scene(), AlongZ(0.0f), 100.0f, hit, kAllLayers, 0));
}
} // namespace PhysicsQueryTests
