// Bodies and colliders on Bullet: what one second or two of fixed steps does
// to them.
#include <gtest/gtest.h>
#include <functional>
#include <utility>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics/PhysicsObjectsTest.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace BulletBodiesTests
{
// Fifty steps make one second, so the step counts below read as time: 25 steps are half a second.
constexpr float kStep = 0.02f;

class BulletBodiesTest : public PhysicsObjectsTest
{
public:
    // A box of `size` at `position` on `layer`: a body when `dynamic`, else a static collider.
    Rigidbody* NewBox(const Vector3f& position, const Vector3f& size, bool dynamic, uint32_t layer = 0)
    {
        GameObject* gameObject = NewPhysicsObject(position, layer);
        // The answer is null for a static box, so only callers that ask for a dynamic one may use
        // it.
        Rigidbody* body = dynamic ? AddBody(gameObject, true) : nullptr;
        BoxCollider* box = NewRegisteredObject<BoxCollider>();
        // The size is set before the collider joins the object and before the activation, so the
        // box never enters the scene at its default size.
        box->SetSize(size);
        gameObject->AddComponentInternal(box);
        gameObject->Activate();
        return body;
    }

    // A unit box body whose detection is switched off before it has an actor.
    Rigidbody* NewUndetectedBox(const Vector3f& position)
    {
        GameObject* gameObject = NewPhysicsObject(position);
        Rigidbody* body = AddBody(gameObject, true);
        // This has to come before Activate. NewBox activates the object itself, so calling
        // SetDetectCollisions on its result would test the other order.
        body->SetDetectCollisions(false);
        gameObject->AddComponentInternal(NewRegisteredObject<BoxCollider>());
        gameObject->Activate();
        return body;
    }

    // Two weightless boxes on layer 8 flying at each other; answers them after 0.4 s.
    std::pair<Rigidbody*, Rigidbody*> NewCrossingBoxes()
    {
        // The boxes start 2 m apart, centre to centre, with a gap of 1 m between their faces.
        Rigidbody* left = NewBox(Vector3f(-1.0f, 0.0f, 0.0f), Vector3f::one, true, 8);
        Rigidbody* right = NewBox(Vector3f(1.0f, 0.0f, 0.0f), Vector3f::one, true, 8);
        for (Rigidbody* body : {left, right})
            body->SetUseGravity(false);
        // At 5 m/s for 20 * 0.02 = 0.4 s each box covers 2 m when nothing stops it, so the two end
        // exactly on each other's starting places, at x = 1 and x = -1.
        left->SetVelocity(Vector3f(5.0f, 0.0f, 0.0f));
        right->SetVelocity(Vector3f(-5.0f, 0.0f, 0.0f));
        Step(20);
        return {left, right};
    }

    static void Step(int32_t count, const std::function<void(int32_t)>& beforeStep = nullptr)
    {
        // The hook runs before its step and gets the step's index from 0, so a move or a root
        // motion given there takes effect in that same step.
        for (int32_t i = 0; i < count; ++i)
        {
            if (beforeStep)
                beforeStep(i);
            SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), kStep);
        }
    }
    static Vector3f PositionOf(const Rigidbody* body)
    {
        // The position is read from the Transform and not from the body, so the tests also cover
        // the simulated pose being written back to the object.
        return static_cast<Transform*>(body->GetGameObject().QueryComponentByType(Transform::GetClassType()))->GetPosition();
    }
};

TEST_F(BulletBodiesTest, BodiesFallRestCollideByLayerAndArePushed)
{
    struct Case
    {
        const char* name;
        std::function<void(BulletBodiesTest&)> run;
    } cases[] = {
        {"a box falls onto a static box and rests on its top",
         [](BulletBodiesTest& t) {
             // The floor is 1 high and centred at 0, so its top is at y = 0.5 and a unit box
             // resting on it has its centre at y = 1.
             t.NewBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f), false);
             Rigidbody* body = t.NewBox(Vector3f(0.0f, 3.0f, 0.0f), Vector3f::one, true);
             Step(25);
             // After half a second of free fall the drop is 0.5 * 9.81 * 0.25 = 1.226, which
             // leaves y near 1.77. The bound is that height plus 0.1 of slack, so a body that
             // hangs or is slowed fails here.
             EXPECT_LT(PositionOf(body).y, 3.0f - 0.5f * 9.81f * 0.25f + 0.1f) << "it falls freely first";
             Step(125);
             EXPECT_NEAR(PositionOf(body).y, 1.0f, 0.01f);
             EXPECT_NEAR(PositionOf(body).x, 0.0f, 0.01f);
         }},
        {"two bodies on a layer that ignores itself pass through each other",
         [](BulletBodiesTest& t) {
             // The setting lives in the manager, not in the boxes, and so outlasts this case. The
             // loop at the end of the test switches it back, which the next case needs.
             GetPhysicsManager().IgnoreCollision(8, 8, true);
             const auto [left, right] = t.NewCrossingBoxes();
             EXPECT_NEAR(PositionOf(left).x, 1.0f, 0.01f);
             EXPECT_NEAR(PositionOf(right).x, -1.0f, 0.01f);
         }},
        {"the same bodies on a layer that collides with itself do not",
         [](BulletBodiesTest& t) {
             const auto [left, right] = t.NewCrossingBoxes();
             // Only the order is checked, not the places: boxes that passed through each other
             // would have left at x = 1 and right at x = -1.
             EXPECT_LT(PositionOf(left).x, PositionOf(right).x);
         }},
        {"a kinematic body moved by MovePosition pushes a dynamic one",
         [](BulletBodiesTest& t) {
             Rigidbody* pusher = t.NewBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f::one, true);
             pusher->SetIsKinematic(true);
             Rigidbody* pushed = t.NewBox(Vector3f(1.1f, 0.0f, 0.0f), Vector3f::one, true);
             pushed->SetUseGravity(false);
             // The target grows by 0.05 a step from 0.05 to 0.05 * 20 = 1.0, the x expected of the
             // pusher. The faces start 0.1 apart, so contact comes after about two steps.
             Step(20, [&](int32_t i) { pusher->MovePosition(Vector3f(0.05f * static_cast<float>(i + 1), 0.0f, 0.0f)); });
             EXPECT_NEAR(PositionOf(pusher).x, 1.0f, 1e-4f);
             // With the pusher at 1.0 its front face is at 1.5, which puts a unit box pushed ahead
             // of it near 2.0. The bound of 1.6 is loose but well beyond the start at 1.1.
             EXPECT_GT(PositionOf(pushed).x, 1.6f) << "pushed ahead of the pusher";
         }},
        {"a body whose collision detection is off falls through the ground, and one switched off before its actor too",
         [](BulletBodiesTest& t) {
             t.NewBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f), false);
             Rigidbody* switched = t.NewBox(Vector3f(0.0f, 3.0f, 0.0f), Vector3f::one, true);
             // This body is already active when detection goes off, while the one below was
             // switched off before its activation; the two take different paths to the same
             // result.
             switched->SetDetectCollisions(false);
             Rigidbody* earlyBody = t.NewUndetectedBox(Vector3f(3.0f, 3.0f, 0.0f));
             Step(50);
             // One second of free fall is about 4.9 m, which takes a body from y = 3 to about
             // -1.9. Had the floor held it, it would rest at 1.
             EXPECT_LT(PositionOf(switched).y, 0.0f);
             EXPECT_LT(PositionOf(earlyBody).y, 0.0f);
         }},
        {"switched back on, it lands",
         [](BulletBodiesTest& t) {
             t.NewBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f), false);
             Rigidbody* body = t.NewBox(Vector3f(0.0f, 3.0f, 0.0f), Vector3f::one, true);
             body->SetDetectCollisions(false);
             // Five steps drop the box by only about 0.06, so it is still far above the floor when
             // detection returns and can land normally.
             Step(5);
             body->SetDetectCollisions(true);
             Step(100);
             EXPECT_NEAR(PositionOf(body).y, 1.0f, 0.01f);
         }},
        {"an explosion lifts a body lying inside its radius",
         [](BulletBodiesTest& t) {
             t.NewBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f), false);
             Rigidbody* body = t.NewBox(Vector3f(0.0f, 1.0f, 0.0f), Vector3f::one, true);
             // The box starts at its resting height; these steps let the contact settle, and the
             // height is then measured instead of assumed.
             Step(10);
             const float resting = PositionOf(body).y;
             // The centre of the explosion is 1 m straight below the body and well inside the
             // radius of 5, so the push points upwards.
             body->AddExplosionForce(1000.0f, Vector3f(0.0f, 0.0f, 0.0f), 5.0f, 0.0f, 0);
             Step(10);
             EXPECT_GT(PositionOf(body).y, resting + 0.5f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        c.run(*this);
        // None of the cases may log anything. The capture is made anew in each round, so a message
        // counts against the case that caused it.
        EXPECT_EQ(log.Count(), 0u);
        for (GameObject* gameObject : m_Objects)
            DestroyObjectUnchecked(gameObject, 0);
        // The list must be emptied with the objects, or the next round would destroy the same
        // pointers again.
        m_Objects.clear();
        GetPhysicsManager().IgnoreCollision(8, 8, false);
    }
}

TEST_F(BulletBodiesTest, RootMotionLeavesAFallingBodyTheShareOfGravityItsWeightGives)
{
    TimeManager* time = NewRegisteredObject<TimeManager>();
    SetManagerAtIndex(kManagerTimeManager, time);
    // In fixed-step mode the delta time is the length of the fixed step. The numbers below hold
    // only if it equals the step simulated, hence the assertion that follows.
    time->SetInFixedStep(true);
    ASSERT_FLOAT_EQ(time->GetDeltaTime(), kStep);
    // Half a second of frames whose animation stands still.
    struct Case
    {
        // The values fit v = weight * (v + 9.81 * 0.02) in each step. Weight 1 gives 25 * 0.1962 =
        // 4.905 and a fall of 0.02 * 0.1962 * 325 = 1.2753. Weight 0.5 settles at 0.1962, as half
        // of 0.1962 + 0.1962 is 0.1962 again, and falls 0.02 * 0.1962 * 24 = 0.0942. Weight 0 does
        // not fall.
        float weight;
        float fallen;
        float verticalSpeed;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},
        {0.5f, 0.0942f, -0.1962f},
        {1.0f, 1.2753f, -4.905f},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        // Apart from the bodies of the cases before.
        Rigidbody* body = NewBox(Vector3f(x += 3.0f, 10.0f, 0.0f), Vector3f::one, true);
        // The root motion is applied anew before each of the 25 steps; the weight scales the
        // vertical speed every time, which is why a half weight ends in a steady speed and not in
        // half the fall.
        Step(25, [&](int32_t) {
            RootMotionData motion;
            motion.gravityWeight = c.weight;
            body->ApplyRootMotion(motion);
        });
        EXPECT_NEAR(10.0f - PositionOf(body).y, c.fallen, 1e-3f);
        EXPECT_NEAR(body->GetVelocity().y, c.verticalSpeed, 1e-3f);
    }
    // The slot is global and would otherwise keep pointing at this test's time manager.
    SetManagerAtIndex(kManagerTimeManager, nullptr);
}

// Five unit boxes stacked a tenth into each other on a static floor, each
// body with the solver passes given: how far below its resting height the
// top box still is after 31 steps.
float StackShortfall(BulletBodiesTest& test, int32_t positionPasses, int32_t velocityPasses)
{
    // With the floor's top at 0.5, five unit boxes stacked without overlap have the top centre at
    // 0.5 + 4.5 = 5.0, the height the result is measured from.
    test.NewBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f), false);
    Rigidbody* top = nullptr;
    for (int32_t i = 0; i < 5; ++i)
    {
        // The centres start at 0.9, 1.8, 2.7, 3.6 and 4.5, so the shortfall begins at 0.5 and
        // shrinks as the solver pushes the overlaps apart. The loop leaves the last and highest
        // box in top.
        top = test.NewBox(Vector3f(0.0f, 0.9f + 0.9f * static_cast<float>(i), 0.0f), Vector3f::one, true);
        top->SetSolverIterations(positionPasses);
        top->SetSolverVelocityIterations(velocityPasses);
    }
    BulletBodiesTest::Step(31);
    return 5.0f - BulletBodiesTest::PositionOf(top).y;
}

TEST_F(BulletBodiesTest, TheStepSolvesContactsWithTheBodiesSolverPasses)
{
    struct Case
    {
        int32_t position, velocity;
        // This is a result and not an input: the loop below fills it in, which is why it walks the
        // cases by non-const reference.
        float shortfall = 0.0f;
    } cases[] = {{1, 1}, {6, 1}, {20, 1}, {6, 3}, {6, 10}};
    for (Case& c : cases)
    {
        c.shortfall = StackShortfall(*this, c.position, c.velocity);
        // The stacks stand in the same place, so one must be gone before the next is built.
        for (GameObject* gameObject : m_Objects)
            DestroyObjectUnchecked(gameObject, 0);
        m_Objects.clear();
    }
    // Cases 0, 1 and 2 raise the position passes with the velocity passes at 1; cases 1, 3 and 4
    // raise the velocity passes with the position passes at 6. Reordering the table breaks these
    // comparisons, and only the order of the shortfalls is fixed, not their size.
    EXPECT_GT(cases[0].shortfall, cases[1].shortfall) << "more position passes push the stack apart sooner";
    EXPECT_GT(cases[1].shortfall, cases[2].shortfall);
    EXPECT_GT(cases[1].shortfall, cases[3].shortfall) << "and so do more velocity passes";
    EXPECT_GT(cases[3].shortfall, cases[4].shortfall);
}
} // namespace BulletBodiesTests
