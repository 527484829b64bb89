// The native bodies of the 2D physics script calls: a destroyed body throws
// from every rigid-body call, the query calls refuse a null result store
// before querying, their arrays and lists carry the hits, and no temporary
// hit list outlives a call, whether it returns or throws.
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <utility>
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/Physics2DManagedTest.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace Physics2DBindingsTests
{
// Checks the script calls by two routes: directly from C++ where results are read, and through
// CallManaged where a call should throw, since that hands the exception back as a name and a
// message. Most scenes hold one box centred on x = 5, which rays from the origin, rays along z and
// small overlaps are aimed to hit or miss. NullResultCalls wraps the throwing queries as static
// managed methods, and the registration block at the end lets the tests look them up by name.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The query calls that take a result store, made with none from managed
// code, so that what they raise reaches a managed caller.
struct NullResultCalls : KavexObject
{
    // The ray itself is an ordinary one, so the missing result store is the only thing for the
    // call to object to. No parameters are taken, which lets the tests call it with nothing but
    // its name.
    static int32_t RaycastArray()
    {
        PhysicsScene2DHandle scene{0};
        return PhysicsScene2DBindings::RaycastArray_Internal_Injected(scene, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kInfinity,
                                                                      ContactFilter2D(), nullptr);
    }
    static int32_t RaycastList()
    {
        PhysicsScene2DHandle scene{0};
        return PhysicsScene2DBindings::RaycastList_Internal_Injected(scene, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kInfinity,
                                                                     ContactFilter2D(), nullptr);
    }
    // The ray runs along z through x = 5, where the tests place their box.
    static int32_t GetRayIntersectionArray()
    {
        PhysicsScene2DHandle scene{0};
        return PhysicsScene2DBindings::GetRayIntersectionArray_Internal_Injected(scene, Vector3f(5.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f),
                                                                                 kInfinity, -1, nullptr);
    }
    // A result store that is no list: the call throws once its hits are gathered.
    static int32_t RaycastIntoAString()
    {
        PhysicsScene2DHandle scene{0};
        // A string is not null, so it gets past the check that stops the other three calls, and
        // the failure comes with a hit list in use.
        return PhysicsScene2DBindings::RaycastList_Internal_Injected(scene, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kInfinity,
                                                                     ContactFilter2D(), KavexStringNew("not a list"));
    }
};

class Physics2DBindingsTest : public Physics2DManagedTest
{
protected:
    // Position first, then activation, so the object is already at (x, 0, 0) when it becomes
    // active. Components that the tests add afterwards join an active object.
    static GameObject& NewActiveObject(float x)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        gameObject->GetTransformPtr()->SetPosition(Vector3f(x, 0.0f, 0.0f));
        gameObject->Activate();
        return *gameObject;
    }
    // The element size is that of the native record, and the tests read the elements back as that
    // type, so the managed and native layouts must agree.
    static ScriptingArrayPtr NewHitArray(uint32_t length)
    {
        ScriptingClassPtr hitClass = Scripting::GetClassFromImage("QuarnEngine.Physics2DModule.dll", "QuarnEngine", "RaycastHit2D");
        return Scripting::NewScriptingArray(hitClass, sizeof(RaycastHit2D), length);
    }
    // Handle 0 reaches the scene in which the boxes of these tests are found.
    PhysicsScene2DHandle m_Scene{0};
};

TEST_F(Physics2DBindingsTest, EveryRigidBodyCallOnADestroyedBodyThrowsNullReference)
{
    GameObject& object = NewActiveObject(0.0f);
    Rigidbody2D* body = NewRegisteredObject<Rigidbody2D>();
    object.AddComponentInternal(body);
    // The wrapper has to be taken while the body is alive; destroying the object then leaves it
    // pointing at nothing native.
    ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(body);
    DestroyObjectChecked(&object, true);
    QuarnEngine::Vector2 vector{1.0f, 2.0f};
    float angle = 10.0f;
    int32_t mode = 0;
    // The lists hold addresses of the locals above, in the order of each method's parameters.
    // Their backing arrays live as long as rows itself, but a Row copied out of it would not
    // extend that.
    struct Row
    {
        const char* name;
        std::initializer_list<void*> arguments;
    } rows[] = {
        {"get_position_Injected", {&vector}}, {"set_position_Injected", {&vector}}, {"get_rotation", {}},
        {"set_rotation", {&angle}},           {"MoveRotation_Angle", {&angle}},     {"get_velocity_Injected", {&vector}},
        {"set_velocity_Injected", {&vector}}, {"get_angularVelocity", {}},          {"set_angularVelocity", {&angle}},
        {"AddForce_Injected", {&vector, &mode}},
    };
    for (const Row& row : rows)
    {
        // Methods are looked up by name, so a renamed binding has to be renamed in the table too.
        const ManagedCallResult result = CallManaged(FindKavexMethod(gKavexClassSlot<QuarnEngine::Rigidbody2D>, row.name), wrapper, row.arguments);
        EXPECT_EQ(result.exception, "NullReferenceException") << row.name;
    }
}

TEST_F(Physics2DBindingsTest, ANullResultStoreRaisesArgumentNullExceptionForResultsBeforeAnyQuery)
{
    // A query would first push the moved transform into the body.
    Physics2DSettings* settings = NewRegisteredObject<Physics2DSettings>();
    settings->Reset();
    settings->SetAutoSyncTransforms(true);
    // In place before the objects are made, and taken out again at the end of the test.
    SetManagerAtIndex(kManagerPhysics2DSettings, settings);
    GameObject& object = NewActiveObject(5.0f);
    Rigidbody2D* body = NewRegisteredObject<Rigidbody2D>();
    object.AddComponentInternal(body);
    object.AddComponentInternal(NewRegisteredObject<TestBoxCollider2D>());
    // Moved without a step, so the library body stays at 5 until something syncs it. That makes
    // its position a witness: 5 means no query ran, 6 means one did.
    object.GetTransformPtr()->SetPosition(Vector3f(6.0f, 0.0f, 0.0f));
    for (const char* call : {"RaycastArray", "RaycastList", "GetRayIntersectionArray"})
    {
        const ManagedCallResult result = CallManaged(FindKavexMethod(gKavexClassSlot<NullResultCalls>, call), nullptr);
        EXPECT_EQ(result.exception, "ArgumentNullException") << call;
        // The message has to name the parameter, not just carry the right exception type.
        EXPECT_NE(result.message.find("results"), std::string::npos) << call << ": " << result.message;
        EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 5.0f) << call << ": no query ran";
    }
    // The counter-check: the same ray with a real store does sync the body. Without it, the 5 seen
    // above could also mean that syncing never works here.
    PhysicsScene2DBindings::RaycastArray_Internal_Injected(m_Scene, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kInfinity, ContactFilter2D(),
                                                           NewHitArray(1));
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 6.0f) << "a query that runs pushes the move first";
    SetManagerAtIndex(kManagerPhysics2DSettings, nullptr);
}

TEST_F(Physics2DBindingsTest, QueriesFillTheirArraysAndListsAndGiveEmptyArraysWithoutHits)
{
    TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
    NewActiveObject(5.0f).AddComponentInternal(box);
    const Vector2f origin(0.0f, 0.0f), right(1.0f, 0.0f);
    ContactFilter2D filter;

    RaycastHit2D single;
    PhysicsScene2DBindings::Raycast_Internal_Injected(m_Scene, origin, right, kInfinity, filter, single);
    // The record holds the collider's instance ID, not a pointer.
    EXPECT_EQ(single.collider, box->GetInstanceID());
    // The record still holds the hit from the call above, so a miss has to overwrite it; leaving
    // it alone would report the box again.
    PhysicsScene2DBindings::Raycast_Internal_Injected(m_Scene, origin, Vector2f(-1.0f, 0.0f), kInfinity, filter, single);
    EXPECT_EQ(single.collider, 0) << "no hit gives a zeroed record";

    // The array is longer than needed, so the returned count, not the length, tells how many
    // elements are filled.
    ScriptingArrayPtr array = NewHitArray(4);
    ASSERT_EQ(PhysicsScene2DBindings::RaycastArray_Internal_Injected(m_Scene, origin, right, kInfinity, filter, array), 1);
    EXPECT_EQ(Scripting::GetScriptingArrayStart<RaycastHit2D>(array)[0].collider, box->GetInstanceID());
    // The box is centred on 5 and its near face is at 4.5, which is where a ray from the origin
    // meets it.
    EXPECT_NEAR(Scripting::GetScriptingArrayStart<RaycastHit2D>(array)[0].distance, 4.5f, 1e-3f);

    ScriptingArrayPtr hits = Physics2DBindings::GetRayIntersectionAll_Internal_Injected(m_Scene, Vector3f(5.0f, 0.0f, -1.0f),
                                                                                        Vector3f(0.0f, 0.0f, 1.0f), kInfinity, -1);
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(Scripting::GetScriptingArraySize(hits), 1u);
    // At x = 50 the ray passes far from the box.
    ScriptingArrayPtr none = Physics2DBindings::GetRayIntersectionAll_Internal_Injected(m_Scene, Vector3f(50.0f, 0.0f, -1.0f),
                                                                                        Vector3f(0.0f, 0.0f, 1.0f), kInfinity, -1);
    ASSERT_NE(none, nullptr) << "no hit gives an empty array";
    EXPECT_EQ(Scripting::GetScriptingArraySize(none), 0u);

    // A circle of radius 1 around x = 4 reaches to 5, past the near face at 4.5.
    ScriptingArrayPtr touching = Physics2DBindings::OverlapCircleAll_Internal_Injected(m_Scene, Vector2f(4.0f, 0.0f), 1.0f, filter);
    ASSERT_EQ(Scripting::GetScriptingArraySize(touching), 1u);
    // This call returns the colliders' script objects, not hit records, and must give the wrapper
    // the box already has.
    EXPECT_EQ(Scripting::GetScriptingArrayStart<ScriptingObjectPtr>(touching)[0], Scripting::ScriptingWrapperFor(box));
}
TEST_F(Physics2DBindingsTest, NoTemporaryHitListOutlivesACallThatReturnsOrThrows)
{
    TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
    NewActiveObject(5.0f).AddComponentInternal(box);
    const Vector2f origin(0.0f, 0.0f), right(1.0f, 0.0f);
    ContactFilter2D filter;
    ScriptingArrayPtr array = NewHitArray(4);
    RaycastHit2D single;
    // Every call here is aimed at the box, so there is something to gather each time. The lambdas
    // capture by reference and must run while these locals are alive.
    const std::pair<const char*, std::function<void()>> returning[] = {
        {"Raycast", [&] { PhysicsScene2DBindings::Raycast_Internal_Injected(m_Scene, origin, right, kInfinity, filter, single); }},
        {"RaycastArray", [&] { PhysicsScene2DBindings::RaycastArray_Internal_Injected(m_Scene, origin, right, kInfinity, filter, array); }},
        {"GetRayIntersectionAll",
         [&] { Physics2DBindings::GetRayIntersectionAll_Internal_Injected(m_Scene, Vector3f(5.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f), kInfinity, -1); }},
        {"OverlapCircleAll", [&] { Physics2DBindings::OverlapCircleAll_Internal_Injected(m_Scene, Vector2f(4.0f, 0.0f), 1.0f, filter); }},
        {"OverlapPoint", [&] { PhysicsScene2DBindings::OverlapPoint_Internal_Injected(m_Scene, Vector2f(5.0f, 0.0f), filter); }},
    };
    for (const auto& [name, call] : returning)
    {
        call();
        // Checked after each call, so a list left behind is pinned on the call that left it.
        EXPECT_EQ(GetLiveTemporaryLists2D(), 0) << name;
    }
    // The first three throw over the null store; the last throws after gathering, when a list has
    // to be released on the way out.
    for (const char* name : {"RaycastArray", "RaycastList", "GetRayIntersectionArray", "RaycastIntoAString"})
    {
        const ManagedCallResult result = CallManaged(FindKavexMethod(gKavexClassSlot<NullResultCalls>, name), nullptr);
        EXPECT_NE(result.exception, "") << name << " throws";
        EXPECT_EQ(GetLiveTemporaryLists2D(), 0) << name;
    }
}
} // namespace Physics2DBindingsTests

// Makes the struct known to the managed side. A method that the tests look up by name needs its
// line here.
KX_CLASS("Physics2DTests.dll", "Physics2DTests", "NullResultCalls", Physics2DBindingsTests::NullResultCalls, KavexObject)
    KX_STATIC(RaycastArray)
    KX_STATIC(RaycastList)
    KX_STATIC(GetRayIntersectionArray)
    KX_STATIC(RaycastIntoAString)
KX_END()
