// The 2D physics classes as scripts reach them: bodies and point queries
// against the default 2D scene's world.
#include <gtest/gtest.h>
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "tests/Support/Physics2DManagedTest.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace Physics2DScriptTests
{
// The pointer argument goes unused; the function has this shape so it can sit in a
// StaticInitCleanupEntry.
void RegisterPhysics2DScriptTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// Order 10 puts the engine's own bindings in the table before the order 11 entry in
// RecordedPhysics2DCalls.cpp replaces some of them. With the orders swapped, the real bodies would
// overwrite the recorders.
StaticInitCleanupEntry gPhysics2DScriptTestInternalCallsStaticInit(&RegisterPhysics2DScriptTestInternalCalls, nullptr, 10);

class Physics2DScriptTest : public Physics2DManagedTest
{
protected:

    // A square box of the side at the position, on the layer.
    static TestBoxCollider2D* NewBoxOnLayer(uint32_t layer, const Vector3f& position, float side)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        gameObject->GetTransformPtr()->SetPosition(position);
        gameObject->SetLayer(layer);
        gameObject->Activate();
        TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
        // The size is set before the collider joins the game object, which is already active here,
        // so the box has its final extent from the moment it is added.
        box->size = Vector2f(side, side);
        gameObject->AddComponentInternal(box);
        return box;
    }
    template <class T>
    static T* NewOnLayer(uint32_t layer)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        gameObject->SetLayer(layer);
        T* component = NewRegisteredObject<T>();
        gameObject->AddComponentInternal(component);
        // Activation comes last, so the component is already attached when its game object becomes
        // active; NewBoxOnLayer does it the other way round.
        gameObject->Activate();
        return component;
    }
};

TEST_F(Physics2DScriptTest, BodiesKeepTheirVelocityAndSumTheirForces)
{
    // The wrapper is obtained from the native body, so a value written through one side can be
    // read back through the other.
    Rigidbody2D* native = NewOnLayer<Rigidbody2D>(0);
    ASSERT_NE(native->GetBody(), nullptr);
    auto* body = reinterpret_cast<QuarnEngine::Rigidbody2D*>(Scripting::ScriptingWrapperFor(native));
    body->set_velocity({1.0f, -2.0f});
    EXPECT_EQ(body->get_velocity().y, -2.0f);
    body->AddForce({3.0f, 0.0f});
    body->AddForce({0.0f, 4.0f});
    EXPECT_EQ(native->GetAccumulatedForce().x, 3.0f);
    EXPECT_EQ(native->GetAccumulatedForce().y, 4.0f);
    // Adds the exact opposite of the (3, 4) summed so far, straight on the native body in mode 0.
    // A script call that had added its force twice would leave 3 on x instead of 0.
    native->AddForce(Vector2f(-3.0f, -4.0f), 0);
    EXPECT_EQ(native->GetAccumulatedForce().x, 0.0f) << "each call adds once";
}

TEST_F(Physics2DScriptTest, OverlapPointAnswersTheNearestLiveColliderOnTheMaskThatHoldsThePoint)
{
    // A box over [0, 10] on layer 0 in front of one over [5, 20] on layer 3.
    TestBoxCollider2D* low = NewBoxOnLayer(0, Vector3f(5.0f, 5.0f, -1.0f), 10.0f);
    TestBoxCollider2D* high = NewBoxOnLayer(3, Vector3f(12.5f, 12.5f, 0.0f), 15.0f);
    auto* lowScript = reinterpret_cast<QuarnEngine::Collider2D*>(Scripting::ScriptingWrapperFor(low));
    auto* highScript = reinterpret_cast<QuarnEngine::Collider2D*>(Scripting::ScriptingWrapperFor(high));
    struct Case
    {
        // (1, 1) lies in the low box only. (6, 6) lies in both, so the smaller z wins until mask 1
        // << 3 drops layer 0. (15, 15) lies in the high box only, which mask 1 shuts out, and (30,
        // 1) lies outside both.
        QuarnEngine::Vector2 point;
        int32_t mask;
        QuarnEngine::Collider2D* expected;
    } cases[] = {{{1.0f, 1.0f}, -1, lowScript}, {{6.0f, 6.0f}, -1, lowScript}, {{6.0f, 6.0f}, 1 << 3, highScript},
                 {{15.0f, 15.0f}, 1, nullptr},  {{30.0f, 1.0f}, -1, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(QuarnEngine::Physics2D::OverlapPoint(c.point, c.mask), c.expected) << c.point.x << " " << c.mask;

    // Same point and mask as the second case, which answered the low box: once disabled it no
    // longer hides the one behind it.
    low->SetEnabled(false);
    EXPECT_EQ(QuarnEngine::Physics2D::OverlapPoint({6.0f, 6.0f}, -1), highScript);
}
} // namespace Physics2DScriptTests
