// The 3D physics queries as scripts reach them: what each form hands the
// native side (read through the recording bodies), rays without a
// direction, the default masks, the hit arrays, the scene value's members,
// and arguments that are not finite.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/managed/PhysicsModule/PhysicsManagedTest.h"
#include "tests/managed/PhysicsModule/RecordedPhysicsCalls.h"

namespace PhysicsQueriesScriptTests
{
using QuarnEngine::Physics;
using QuarnEngine::PhysicsScene;
using QuarnEngine::Vector3;
// Also the distance used by the forms that take none.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class PhysicsQueriesScriptTest : public PhysicsManagedTest
{
protected:
    void SetUp() override
    {
        PhysicsManagedTest::SetUp();
        // The recordings are shared by the whole program, so entries of earlier tests have to go
        // before a test counts its own.
        RecordedPhysicsCalls().clear();
    }
    // Makes a managed array of hits, the kind a script would pass to the non-allocating form; the
    // length may be 0.
    static KavexArrayOf<QuarnEngine::RaycastHit>* NewHits(uintptr_t length)
    {
        return static_cast<KavexArrayOf<QuarnEngine::RaycastHit>*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::RaycastHit>, length));
    }
};

// Checks that each ray form turns such a direction away on the managed side, before any internal
// call, and what each one leaves in its result.
TEST_F(PhysicsQueriesScriptTest, ADirectionOfNoLengthOrNotANumberQueriesNothing)
{
    NewAt<BoxCollider>(Vector3f(0.0f, 0.0f, 5.0f));
    const Vector3 origin{0.0f, 0.0f, 0.0f};
    // The third direction is made of zeros with negative signs: they compare equal to 0, so it has
    // no length either, though its bytes differ from the first one's.
    for (const Vector3 direction : {Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, kNaN, 1.0f}, Vector3{-0.0f, 0.0f, -0.0f}})
    {
        SCOPED_TRACE(direction.y);
        EXPECT_FALSE(Physics::Raycast(origin, direction));
        QuarnEngine::RaycastHit hit;
        // Filled with a non-zero pattern first, so that a form which merely left the hit alone
        // would fail the comparison with a zeroed one.
        std::memset(&hit, 0x5A, sizeof(hit));
        EXPECT_FALSE(Physics::Raycast(origin, direction, &hit));
        const QuarnEngine::RaycastHit zero{};
        EXPECT_EQ(std::memcmp(&hit, &zero, sizeof(hit)), 0) << "the hit is cleared";
        EXPECT_EQ(hit.get_collider(), nullptr);
        KavexArrayOf<QuarnEngine::RaycastHit>* all = Physics::RaycastAll(origin, direction);
        ASSERT_NE(all, nullptr) << "an empty array, never null";
        EXPECT_EQ(all->Length(), 0u);
        // The array form differs from the single hit: it reports 0 and writes nothing, so the
        // marker distance of 7 has to survive.
        KavexArrayOf<QuarnEngine::RaycastHit>* results = NewHits(2);
        (*results)[0].m_Distance = 7.0f;
        EXPECT_EQ(Physics::RaycastNonAlloc(origin, direction, results), 0);
        EXPECT_EQ((*results)[0].m_Distance, 7.0f) << "the caller's array stays as it was";
        EXPECT_FALSE(Physics::get_defaultPhysicsScene().Raycast(origin, direction, 10.0f, -1, 0));
    }
    // Checked after the loop, so it covers every form with all three directions.
    EXPECT_TRUE(RecordedPhysicsCalls().empty());
}

TEST_F(PhysicsQueriesScriptTest, ShorterFormsPassTheDefaultsAndTheUnitDirectionToTheDefaultScene)
{
    // The length of 1000 makes scaling visible. The direction has to arrive as (0, 0, 1) while a
    // distance of 4 stays 4; a form that passed the raw direction, or scaled the distance by it,
    // would fail.
    const Vector3 origin{1.0f, 2.0f, 3.0f}, direction{0.0f, 0.0f, 1000.0f};
    // Same origin and heading as the pair above, so the checks in the loop fit both the ray forms
    // and the origin and direction forms.
    const QuarnEngine::Ray ray{origin, {0.0f, 0.0f, 1.0f}};
    QuarnEngine::RaycastHit hit{};
    struct Case
    {
        const char* call;
        std::function<void()> form;
        // For OverlapSphere this is the radius.
        float distance;
        // As a 32-bit mask -5 has every bit set except bit 2, so it equals ~(1 << 2); -1 has all
        // of them set.
        int32_t layerMask;
        int32_t triggers;
    } cases[] = {
        {"RaycastTest", [&] { Physics::Raycast(origin, direction); }, kInfinity, -5, 0},
        {"RaycastTest", [&] { Physics::Raycast(origin, direction, 4.0f); }, 4.0f, -5, 0},
        {"RaycastTest", [&] { Physics::Raycast(origin, direction, 4.0f, 8); }, 4.0f, 8, 0},
        {"RaycastTest", [&] { Physics::Raycast(ray, 4.0f, 8, 2); }, 4.0f, 8, 2},
        {"Raycast", [&] { Physics::Raycast(origin, direction, &hit); }, kInfinity, -5, 0},
        {"Raycast", [&] { Physics::Raycast(ray, &hit, 6.0f, 1, 1); }, 6.0f, 1, 1},
        {"RaycastAll", [&] { Physics::RaycastAll(ray); }, kInfinity, -5, 0},
        {"RaycastAll", [&] { Physics::RaycastAll(origin, direction, 9.0f); }, 9.0f, -5, 0},
        {"RaycastNonAlloc", [&] { Physics::RaycastNonAlloc(ray, NewHits(1)); }, kInfinity, -5, 0},
        {"RaycastNonAlloc", [&] { Physics::RaycastNonAlloc(origin, direction, NewHits(1), 3.0f, 16); }, 3.0f, 16, 0},
        {"OverlapSphere", [&] { Physics::OverlapSphere(origin, 2.0f); }, 2.0f, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Cleared for each form, so that the size of 1 proves the form made exactly one native
        // call and entry 0 is its own.
        RecordedPhysicsCalls().clear();
        c.form();
        ASSERT_EQ(RecordedPhysicsCalls().size(), 1u);
        const RecordedPhysicsCall& recorded = RecordedPhysicsCalls()[0];
        EXPECT_EQ(recorded.call, c.call);
        EXPECT_EQ(recorded.scene, 0);
        EXPECT_EQ(recorded.distance, c.distance) << "the distance is not scaled with the direction";
        EXPECT_EQ(recorded.layerMask, c.layerMask);
        EXPECT_EQ(recorded.triggerInteraction, c.triggers);
        // Holds for the sphere as well, whose centre is recorded as the ray's origin.
        EXPECT_EQ(recorded.ray.m_Origin, Vector3f(1.0f, 2.0f, 3.0f));
        // A sphere has no direction to compare.
        if (recorded.call != "OverlapSphere")
        {
            EXPECT_EQ(recorded.ray.m_Direction, Vector3f(0.0f, 0.0f, 1.0f));
        }
    }
}

TEST_F(PhysicsQueriesScriptTest, TheDefaultMaskSkipsLayerTwoOnlyAndTheSphereFormWithoutOneTakesEveryLayer)
{
    // The box on layer 2 stands in front, so the ray can reach the far one only if the mask skips
    // the near one.
    BoxCollider* ignored = NewAt<BoxCollider>(Vector3f(0.0f, 0.0f, 5.0f), 2);
    // Layer 31 is the sign bit of the 32-bit mask, the one a mask handled as a plain positive
    // number would lose.
    BoxCollider* far = NewAt<BoxCollider>(Vector3f(0.0f, 0.0f, 10.0f), 31);
    QuarnEngine::RaycastHit hit{};
    ASSERT_TRUE(Physics::Raycast(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f}, &hit));
    EXPECT_EQ(hit.get_collider(), Script<QuarnEngine::Collider>(far)) << "layer 2 is skipped, layer 31 is not";
    // With every layer allowed, the same ray stops at the nearer box.
    ASSERT_TRUE(Physics::Raycast(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f}, &hit, kInfinity, -1));
    EXPECT_EQ(hit.get_collider(), Script<QuarnEngine::Collider>(ignored));
    // The sphere covers z 4 to 6 and so touches only the layer 2 box; finding it shows that this
    // form's default is -1 and not the -5 of the rays.
    KavexArrayOf<QuarnEngine::Collider*>* found = Physics::OverlapSphere(Vector3{0.0f, 0.0f, 5.0f}, 1.0f);
    ASSERT_EQ(found->Length(), 1u);
    EXPECT_EQ((*found)[0], Script<QuarnEngine::Collider>(ignored));
    // The same sphere with the rays' default mask finds nothing.
    EXPECT_EQ(Physics::OverlapSphere(Vector3{0.0f, 0.0f, 5.0f}, 1.0f, -5, 0)->Length(), 0u);
}

TEST_F(PhysicsQueriesScriptTest, EveryHitComesBackAsARaycastHitArrayAndTheNonAllocatingFormFillsOnlyItsSlots)
{
    for (float z : {3.0f, 6.0f, 9.0f})
        NewAt<BoxCollider>(Vector3f(0.0f, 0.0f, z));
    const QuarnEngine::Ray ray{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    KavexArrayOf<QuarnEngine::RaycastHit>* all = Physics::RaycastAll(ray);
    ASSERT_NE(all, nullptr);
    // Compares the array's runtime class, which the C++ pointer type alone would not prove.
    EXPECT_EQ(KavexObjectGetClass(all), KavexClassGetArrayClass(gKavexClassSlot<QuarnEngine::RaycastHit>, 1));
    ASSERT_EQ(all->Length(), 3u);
    // Summed rather than compared one by one, so the check does not rely on the order of the hits.
    // The boxes are 1 deep, so their front faces lie 0.5 before their centres: 2.5 + 5.5 + 8.5 =
    // 16.5.
    float distances = 0.0f;
    for (uintptr_t i = 0; i < all->Length(); ++i)
        distances += (*all)[i].get_distance();
    EXPECT_NEAR(distances, 2.5f + 5.5f + 8.5f, 1e-3f);
    KavexArrayOf<QuarnEngine::RaycastHit>* two = NewHits(2);
    // Three boxes lie on the ray but the array has two slots, so the count is that of the slots
    // filled; an array without slots gives 0.
    EXPECT_EQ(Physics::RaycastNonAlloc(ray, two), 2);
    EXPECT_EQ(Physics::RaycastNonAlloc(ray, NewHits(0)), 0);
    // The first face is at 2.5, so 2.6 reaches it and 2.4 falls short.
    EXPECT_TRUE(Physics::Raycast(ray, 2.6f));
    EXPECT_FALSE(Physics::Raycast(ray, 2.4f));
}

// A hit stores its collider as an instance ID and looks the object up on each get_collider, so the
// answer can change after the ray was cast.
TEST_F(PhysicsQueriesScriptTest, AHitsColliderIsNullOnceDestroyedOrWhenItsIdNamesAnotherKindOfObject)
{
    BoxCollider* box = NewAt<BoxCollider>(Vector3f(0.0f, 0.0f, 5.0f));
    QuarnEngine::RaycastHit hit{};
    ASSERT_TRUE(Physics::Raycast(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f}, &hit));
    EXPECT_EQ(hit.get_collider(), Script<QuarnEngine::Collider>(box));
    // A copy takes the foreign ID, leaving the first hit intact for the check after destruction.
    QuarnEngine::RaycastHit other = hit;
    // This ID belongs to a live object, so the null has to come from a check of its kind and not
    // from a failed lookup.
    other.m_Collider = box->GetGameObject().GetTransformPtr()->GetInstanceID();
    EXPECT_EQ(other.get_collider(), nullptr) << "a transform is no collider";
    // Destroys the game object with its collider; the hit's stored ID is unchanged but no longer
    // leads to a collider.
    DestroyObjectUnchecked(&box->GetGameObject(), 0);
    EXPECT_EQ(hit.get_collider(), nullptr);
}

TEST_F(PhysicsQueriesScriptTest, TwoDefaultScenesAreEqualHashToTheirHandleAndNameIt)
{
    const PhysicsScene a = Physics::get_defaultPhysicsScene(), b = Physics::get_defaultPhysicsScene();
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), 0);
    // Boxing needs the address of a modifiable value, and a and b are const.
    PhysicsScene copy = b;
    EXPECT_TRUE(a.Equals(KavexValueBox(gKavexClassSlot<PhysicsScene>, &copy)));
    // The boxed int holds 0, the same value as the scene's handle, so only the difference in class
    // can make the two unequal.
    int32_t handle = 0;
    EXPECT_FALSE(a.Equals(KavexValueBox(gKavexClassSlot<int32_t>, &handle))) << "a boxed int is no scene";
    EXPECT_FALSE(a.Equals(static_cast<KavexObject*>(nullptr)));
    // The two scenes differ in their handles alone, 3 against 0.
    EXPECT_FALSE(a.Equals(PhysicsScene{3}));
    EXPECT_STREQ(Scripting::ScriptingStringToCoreString(a.ToString()).c_str(), "PhysicsScene(0)");
}

TEST_F(PhysicsQueriesScriptTest, ExplosionsWithoutModifierPassNoneAndForceModeAndADestroyedBodyRaisesAnEmptyNullReference)
{
    Rigidbody* native = NewAt<Rigidbody>(Vector3f::zero);
    auto* body = Script<QuarnEngine::Rigidbody>(native);
    // The form without a modifier and mode; both still reach the native call, as 0.
    body->AddExplosionForce(5.0f, Vector3{1.0f, 0.0f, 0.0f}, 3.0f);
    ASSERT_EQ(RecordedPhysicsCalls().size(), 1u);
    EXPECT_EQ(RecordedPhysicsCalls()[0].upwardsModifier, 0.0f);
    EXPECT_EQ(RecordedPhysicsCalls()[0].mode, 0);
    // The distance field holds the explosion's radius.
    EXPECT_EQ(RecordedPhysicsCalls()[0].distance, 3.0f);

    DestroyObjectUnchecked(&native->GetGameObject(), 0);
    // The managed wrapper outlives its native body, so a member can still be called on it. Going
    // through CallManaged brings the exception back as a result the test can inspect.
    const ManagedCallResult result = CallManaged(ManagedMethod(gKavexClassSlot<QuarnEngine::Rigidbody>, "get_velocity", 0), body);
    EXPECT_EQ(result.exception, "NullReferenceException");
    EXPECT_EQ(result.message, "");
}

TEST_F(PhysicsQueriesScriptTest, ValuesThatAreNotFiniteAreRefusedWithAWarningAndChangeNothing)
{
    Rigidbody* native = NewAt<Rigidbody>(Vector3f::zero);
    auto* body = Script<QuarnEngine::Rigidbody>(native);
    // Finite values set beforehand, outside any log capture: after each refused call the mass has
    // to be 2 and the velocity (1, 0, 0) still.
    body->set_mass(2.0f);
    body->set_velocity({1.0f, 0.0f, 0.0f});
    // Lies in the way of the ray and the sphere at z 5, so in the distance and radius cases an
    // empty answer comes from the refusal and not from an empty scene.
    NewAt<BoxCollider>(Vector3f(0.0f, 0.0f, 5.0f));
    struct Case
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"mass", [&] { body->set_mass(kNaN); }},
        {"velocity", [&] { body->set_velocity({kInfinity, 0.0f, 0.0f}); }},
        {"force", [&] { body->AddForce({0.0f, kNaN, 0.0f}); }},
        {"explosion radius", [&] { body->AddExplosionForce(1.0f, Vector3{0.0f, 0.0f, 0.0f}, kNaN); }},
        {"ray origin", [&] { EXPECT_FALSE(Physics::Raycast(Vector3{kInfinity, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f})); }},
        {"ray distance", [&] { EXPECT_FALSE(Physics::Raycast(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f}, kNaN)); }},
        {"sphere radius", [&] { EXPECT_EQ(Physics::OverlapSphere(Vector3{0.0f, 0.0f, 5.0f}, kNaN)->Length(), 0u); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of one entry belongs to this call alone.
        ScopedLogCapture log;
        c.call();
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.CountContaining("is not finite; the call is ignored."), 1u);
        EXPECT_NE(log.Entry(0).mode & kLogModeWarningWithFileLine, 0);
        EXPECT_EQ(native->GetMass(), 2.0f);
        EXPECT_EQ(native->GetVelocity(), Vector3f(1.0f, 0.0f, 0.0f));
        // A refused force or explosion must not wait for the next step either; both counts would
        // show one that was queued.
        EXPECT_EQ(native->GetForceCount(), 0);
        EXPECT_EQ(native->GetExplosionCount(), 0);
    }
    // Infinity is refused in a velocity or an origin but valid as a distance, where it is the
    // default; only NaN is turned away there.
    EXPECT_TRUE(Physics::Raycast(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f}, kInfinity)) << "+infinity is as far as rays reach";
}
} // namespace PhysicsQueriesScriptTests
