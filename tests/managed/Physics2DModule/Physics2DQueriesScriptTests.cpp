// The managed 2D queries: the filter's range repairs, what each form hands
// the native side (read through the recording bodies), hits without a
// collider, and the scene value's members.
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/Physics2DManagedTest.h"
#include "tests/managed/Physics2DModule/RecordedPhysics2DCalls.h"

namespace Physics2DQueriesScriptTests
{
using QuarnEngine::ContactFilter2D;
using QuarnEngine::Physics2D;
using QuarnEngine::Vector2;
// Checks the managed 2D query layer by looking at what it passes on. The native bodies are
// replaced by recording ones, so a query leaves an entry with its scene, distance, filter and
// mask, and the tests read that entry instead of real hits. The fixture empties the record after
// its set-up, and OnlyCall fetches the single entry a test expects. Other tests cover range repair
// in the filter, hits without a collider, scene values and the members of a body.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The lowest and highest finite floats, which stand in for an open end of a depth range.
constexpr float kLowest = -3.4028235e38f;
constexpr float kHighest = 3.4028235e38f;
// Given by its bits to avoid rounding: 360 is 0x43B40000, so this is three float steps below it,
// about 359.9999.
const float kLargestAngle = std::bit_cast<float>(0x43B3FFFDu);

class Physics2DQueriesScriptTest : public Physics2DManagedTest
{
protected:
    // Cleared after the base set-up, so that neither its calls nor those of an earlier test are
    // counted.
    void SetUp() override
    {
        Physics2DManagedTest::SetUp();
        RecordedPhysics2DCalls().clear();
    }
    // Every field alike; the padding between the flags and the mask is not compared.
    static void ExpectSameFilter(const ::ContactFilter2D& actual, const ::ContactFilter2D& expected)
    {
        EXPECT_EQ(actual.useTriggers, expected.useTriggers);
        EXPECT_EQ(actual.useLayerMask, expected.useLayerMask);
        EXPECT_EQ(actual.useDepth, expected.useDepth);
        EXPECT_EQ(actual.useOutsideDepth, expected.useOutsideDepth);
        EXPECT_EQ(actual.useNormalAngle, expected.useNormalAngle);
        EXPECT_EQ(actual.useOutsideNormalAngle, expected.useOutsideNormalAngle);
        EXPECT_EQ(actual.layerMask, expected.layerMask);
        // Floats are compared by their bits because NaN is unequal to itself, and one test expects
        // NaN to arrive unchanged.
        for (const auto& [a, b] : {std::pair{actual.minDepth, expected.minDepth}, std::pair{actual.maxDepth, expected.maxDepth},
                                  std::pair{actual.minNormalAngle, expected.minNormalAngle}, std::pair{actual.maxNormalAngle, expected.maxNormalAngle}})
            EXPECT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b));
    }
    // Expects exactly one recorded call, but still returns something usable if that fails: the
    // last entry, or an empty static one when there is none. The reference points into the record,
    // so it must not be used after the record is cleared.
    static const RecordedPhysics2DCall& OnlyCall()
    {
        EXPECT_EQ(RecordedPhysics2DCalls().size(), 1u);
        static const RecordedPhysics2DCall none;
        return RecordedPhysics2DCalls().empty() ? none : RecordedPhysics2DCalls().back();
    }
};

TEST_F(Physics2DQueriesScriptTest, SanitizingRepairsDepthsAndAnglesAndSwapsReversedRanges)
{
    // Each end falls back to its own extreme, whatever the sign of the bad value: a maximum of
    // minus infinity becomes the highest float, not the lowest. Finite ends in the wrong order are
    // swapped, so (5, 1) becomes (1, 5). Angles are held between 0 and the largest angle, so (-10,
    // 400) gives 0 and about 359.9999.
    struct Case
    {
        const char* name;
        float minDepth, maxDepth, minAngle, maxAngle;
        float expectedMinDepth, expectedMaxDepth, expectedMinAngle, expectedMaxAngle;
    } cases[] = {
        {"not a number and minus infinity", kNaN, -kInfinity, 0, 0, kLowest, kHighest, 0, 0},
        {"infinities the wrong way round", kInfinity, -kInfinity, 0, 0, kLowest, kHighest, 0, 0},
        {"a reversed depth range", 5, 1, 0, 0, 1, 5, 0, 0},
        {"angles beyond the circle", 0, 0, -10, 400, 0, 0, 0, kLargestAngle},
        {"angles that are not numbers", 0, 0, kNaN, kNaN, 0, 0, 0, kLargestAngle},
        {"reversed angles", 0, 0, 300, 20, 0, 0, 20, 300},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContactFilter2D filter{};
        filter.m_MinDepth = c.minDepth;
        filter.m_MaxDepth = c.maxDepth;
        filter.m_MinNormalAngle = c.minAngle;
        filter.m_MaxNormalAngle = c.maxAngle;
        filter.SanitizeRanges();
        EXPECT_EQ(filter.m_MinDepth, c.expectedMinDepth);
        EXPECT_EQ(filter.m_MaxDepth, c.expectedMaxDepth);
        EXPECT_EQ(filter.m_MinNormalAngle, c.expectedMinAngle);
        EXPECT_EQ(filter.m_MaxNormalAngle, c.expectedMaxAngle);
        // The filter starts zeroed, so the depth flag is off, and repairing the ranges must not
        // switch it on.
        EXPECT_FALSE(static_cast<bool>(filter.m_UseDepth)) << "the flags stay";
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(kLargestAngle), 0x43B3FFFDu);
    ContactFilter2D ranged{};
    // Unlike a bare repair, setting a range also turns its flag on, and it repairs the values on
    // the way in. SetLayerMask likewise enables its own flag.
    ranged.SetDepthRange(kInfinity, -kInfinity);
    EXPECT_TRUE(static_cast<bool>(ranged.m_UseDepth));
    EXPECT_EQ(ranged.m_MinDepth, kLowest);
    EXPECT_EQ(ranged.m_MaxDepth, kHighest);
    ranged.SetLayerMask(12);
    EXPECT_TRUE(static_cast<bool>(ranged.m_UseLayerMask));
    EXPECT_EQ(ranged.m_LayerMask, 12);
}

TEST_F(Physics2DQueriesScriptTest, TheShortestRayFormSendsTheDefaultSceneInfinityAndTheWholeDepthRangeOnTheDefaultLayers)
{
    Physics2D::Raycast(Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
    const RecordedPhysics2DCall& call = OnlyCall();
    EXPECT_EQ(call.call, "Raycast");
    EXPECT_EQ(call.scene, 0);
    EXPECT_EQ(call.distance, kInfinity);
    ::ContactFilter2D expected;
    // Read from the current setting and not written as a literal, because the short form takes its
    // trigger behaviour from there.
    expected.useTriggers = Physics2D::get_queriesHitTriggers();
    expected.useLayerMask = true;
    // As bits, -5 is ~4: every layer but the one at bit 2.
    expected.layerMask = -5;
    // The depth check is on even though the range spans all finite depths.
    expected.useDepth = true;
    expected.minDepth = kLowest;
    expected.maxDepth = kHighest;
    ExpectSameFilter(call.filter, expected);
}

TEST_F(Physics2DQueriesScriptTest, EachFormBuildsItsFilterOrPassesTheCallersUnchanged)
{
    // Filled with values that SanitizeRanges would change, NaN depths and an angle of 500, so
    // their arrival as they are proves that a caller's filter is not repaired.
    ContactFilter2D raw{};
    raw.m_MinDepth = kNaN;
    raw.m_MaxDepth = kNaN;
    raw.m_UseOutsideNormalAngle = KavexBoolean::From(true);
    raw.m_MinNormalAngle = 500.0f;
    KavexArrayOf<QuarnEngine::RaycastHit2D>* results =
        static_cast<KavexArrayOf<QuarnEngine::RaycastHit2D>*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::RaycastHit2D>, 2));
    const QuarnEngine::Ray ray{{0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}};
    // Each row pairs a query form with the values it must send. Depths (5, 1) arrive as (1, 5),
    // and a lone minimum gets the highest float as its maximum. The distance column follows the
    // recorder: it holds the radius for the circle and 0 for the point.
    struct Case
    {
        const char* name;
        std::function<void()> form;
        const char* call;
        float distance;
        float minDepth, maxDepth;
        int32_t layerMask;
    } cases[] = {
        {"depths (5, 1)", [] { Physics2D::Raycast(Vector2{0, 0}, Vector2{1, 0}, 3.0f, 8, 5.0f, 1.0f); }, "Raycast", 3.0f, 1.0f, 5.0f, 8},
        {"a minimum depth", [] { Physics2D::Raycast(Vector2{0, 0}, Vector2{1, 0}, 3.0f, 8, -2.0f); }, "Raycast", 3.0f, -2.0f, kHighest, 8},
        {"a distance", [] { Physics2D::Raycast(Vector2{0, 0}, Vector2{1, 0}, 7.0f); }, "Raycast", 7.0f, kLowest, kHighest, -5},
        {"into an array", [&] { Physics2D::Raycast(Vector2{0, 0}, Vector2{1, 0}, raw, results); }, "RaycastArray", kInfinity, kNaN, kNaN, 0},
        {"a point", [] { Physics2D::OverlapPoint(Vector2{1, 1}, 4); }, "OverlapPoint", 0.0f, kLowest, kHighest, 4},
        {"a circle", [] { Physics2D::OverlapCircleAll(Vector2{1, 1}, 2.5f); }, "OverlapCircleAll", 2.5f, kLowest, kHighest, -5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Emptied for each row, since OnlyCall insists on a single entry.
        RecordedPhysics2DCalls().clear();
        c.form();
        const RecordedPhysics2DCall& call = OnlyCall();
        EXPECT_EQ(call.call, c.call);
        EXPECT_EQ(call.scene, 0);
        EXPECT_EQ(call.distance, c.distance);
        EXPECT_EQ(call.filter.layerMask, c.layerMask);
        // A NaN depth marks the row that passes the raw filter. Its depths cannot be checked with
        // ==, so the whole filter is compared by bits and the ordinary depth checks are skipped.
        if (std::isnan(c.minDepth))
        {
            ::ContactFilter2D unchanged;
            unchanged.useOutsideNormalAngle = true;
            unchanged.layerMask = 0;
            unchanged.minDepth = kNaN;
            unchanged.maxDepth = kNaN;
            unchanged.minNormalAngle = 500.0f;
            ExpectSameFilter(call.filter, unchanged);
            continue;
        }
        EXPECT_EQ(call.filter.minDepth, c.minDepth);
        EXPECT_EQ(call.filter.maxDepth, c.maxDepth);
    }

    RecordedPhysics2DCalls().clear();
    // Ray intersections take no filter here, so the mask is recorded on its own. Without a
    // distance the first call sends infinity, the second sends its 4, and both use the default
    // layers.
    Physics2D::GetRayIntersectionAll(ray);
    Physics2D::GetRayIntersectionArray(ray, results, 4.0f);
    ASSERT_EQ(RecordedPhysics2DCalls().size(), 2u);
    EXPECT_EQ(RecordedPhysics2DCalls()[0].call, "GetRayIntersectionAll");
    EXPECT_EQ(RecordedPhysics2DCalls()[0].distance, kInfinity);
    EXPECT_EQ(RecordedPhysics2DCalls()[0].layerMask, -5);
    EXPECT_EQ(RecordedPhysics2DCalls()[1].distance, 4.0f);
    EXPECT_EQ(RecordedPhysics2DCalls()[1].layerMask, -5);
}

TEST_F(Physics2DQueriesScriptTest, AHitWithoutAColliderGivesNullAndNoDistanceAndAnIdOfAnotherKindGivesNull)
{
    // The recording body reports no hit, so the collider ID is 0. The managed members must cope
    // with that and give null and a distance of 0.
    QuarnEngine::RaycastHit2D none = Physics2D::Raycast(Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
    EXPECT_EQ(none.m_Collider, 0);
    EXPECT_EQ(none.get_collider(), nullptr);
    EXPECT_EQ(none.get_distance(), 0.0f);
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    gameObject->AddComponentInternal(transform);
    QuarnEngine::RaycastHit2D other = none;
    // This ID belongs to a live object of the wrong type, so the lookup has to check the kind of
    // object it finds as well as its existence.
    other.m_Collider = transform->GetInstanceID();
    EXPECT_EQ(other.get_collider(), nullptr) << "a transform is no 2D collider";
}

TEST_F(Physics2DQueriesScriptTest, TwoDefaultScenesAreEqualHashToZeroAndABoxedIntIsNoScene)
{
    const QuarnEngine::PhysicsScene2D a = Physics2D::get_defaultPhysicsScene(), b = Physics2D::get_defaultPhysicsScene();
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), 0);
    EXPECT_EQ(b.GetHashCode(), 0);
    // The boxed int holds the same 0 as the default scene's handle, so only a check of the boxed
    // type can tell them apart. A boxed scene with that handle must still be equal.
    int32_t handle = 0;
    EXPECT_FALSE(a.Equals(KavexValueBox(gKavexClassSlot<int32_t>, &handle)));
    QuarnEngine::PhysicsScene2D copy = b;
    EXPECT_TRUE(a.Equals(KavexValueBox(gKavexClassSlot<QuarnEngine::PhysicsScene2D>, &copy)));
    EXPECT_STREQ(Scripting::ScriptingStringToCoreString(a.ToString()).c_str(), "PhysicsScene2D(0)");
}

TEST_F(Physics2DQueriesScriptTest, ABodysForceWithoutAModeIsAForceAndItsPoseReachesTheBody)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    ::Rigidbody2D* native = NewRegisteredObject<::Rigidbody2D>();
    gameObject->AddComponentInternal(native);
    gameObject->Activate();
    auto* body = reinterpret_cast<QuarnEngine::Rigidbody2D*>(Scripting::ScriptingWrapperFor(native));
    // Leaving out the mode must send 0, a plain force, while the impulse sends 1. Both calls are
    // recorded, and the size is asserted first because the entries are then read by index.
    body->AddForce(Vector2{1.0f, 0.0f});
    body->AddForce(Vector2{1.0f, 0.0f}, QuarnEngine::kForceMode2DImpulse);
    ASSERT_EQ(RecordedPhysics2DCalls().size(), 2u);
    EXPECT_EQ(RecordedPhysics2DCalls()[0].mode, 0);
    EXPECT_EQ(RecordedPhysics2DCalls()[1].mode, 1);
    body->set_position(Vector2{3.0f, 4.0f});
    EXPECT_EQ(body->get_position().y, 4.0f);
    body->set_rotation(30.0f);
    // The angle is compared with a small tolerance, whereas the position and the angular velocity
    // must come back exactly as set.
    EXPECT_NEAR(body->get_rotation(), 30.0f, 1e-4f);
    body->set_angularVelocity(-2.0f);
    EXPECT_EQ(body->get_angularVelocity(), -2.0f);
}
} // namespace Physics2DQueriesScriptTests
