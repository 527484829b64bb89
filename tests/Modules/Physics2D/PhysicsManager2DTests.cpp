// The 2D physics manager: its scene table and handles, the registration of
// its systems, and which steps it refuses or takes.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Modules/Physics2D/Physics2DWorldTest.h"
#include "tests/Support/FailingSceneMemory.h"
#include "tests/Support/LogCapture.h"

namespace PhysicsManager2DTests
{
// Exercises the manager through direct calls and through the player loop systems it registers. The
// base fixture provides a manager whose default scene has handle 0, and the expected handles count
// on from there. Steps are observed through a circle of constant speed, so its position tells how
// much time was simulated. Tests that destroy the manager, fill a manager slot or set a step flag
// by hand restore that state before they end.
const char kNegativeTimeWarning[] =
    "2D Physics Simulate(...) was called with a negative time.  This is not supported therefore the simulation was not run.";

class PhysicsManager2DTest : public Physics2DWorldTest
{
protected:
    // A dynamic circle moving right at 1 unit per second in the default scene.
    r2Body& AddMovingBody()
    {
        // Made directly in the scene's world, with no game object or component behind it. At 1
        // unit per second its x equals the simulated seconds: a step of 0.5 ends at 0.5.
        PhysicsScene2D& scene = DefaultScene();
        r2BodyDef def;
        def.type = r2_dynamicBody;
        def.linearVelocity.Set(1.0f, 0.0f);
        r2Body* body = scene.GetWorld()->CreateBody(&def);
        r2CircleShape circle;
        circle.m_radius = 0.5f;
        r2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
        return *body;
    }
};

TEST_F(PhysicsManager2DTest, OneObjectFillsBothSlotsAndLeavesThemWithItsDestruction)
{
    EXPECT_EQ(GetIPhysics2D(), m_Manager);
    // The two accessors return different pointer types, so the raw addresses are compared.
    EXPECT_EQ(reinterpret_cast<void*>(GetPhysicsManager2D()), reinterpret_cast<void*>(m_Manager));
    // The systems are taken out before the object they belong to is destroyed.
    m_Manager->UnregisterSystems();
    DestroyPhysicsManager2D();
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    EXPECT_EQ(GetPhysicsManager2D(), nullptr);
    CreatePhysicsManager2D();
    // The old pointer is dangling after the destruction, so the fixture has to take up the new
    // manager.
    m_Manager = GetPhysicsManager2DPtr();
}

TEST_F(PhysicsManager2DTest, HandlesCountUpAreNeverReusedAndUnknownOnesAreNothing)
{
    EXPECT_EQ(m_Manager->GetDefaultPhysicsSceneHandle(), 0);
    EXPECT_TRUE(m_Manager->IsDefaultScene(0));
    const int32_t first = m_Manager->CreatePhysicsScene();
    EXPECT_EQ(first, 1);
    ASSERT_NE(m_Manager->FindScene(first), nullptr);
    EXPECT_NE(m_Manager->FindScene(first)->GetWorld(), nullptr);
    m_Manager->DestroyPhysicsScene(first);
    EXPECT_EQ(m_Manager->FindScene(first), nullptr);
    // Handle 1 is free again but is not handed out: a stale handle must never come to mean another
    // scene.
    EXPECT_EQ(m_Manager->CreatePhysicsScene(), 2);

    // Covers a negative handle, the destroyed one and one never given out. Destroying them must do
    // nothing, which the surviving scene 2 confirms.
    for (int32_t unknown : {-1, first, 99})
    {
        EXPECT_EQ(m_Manager->FindScene(unknown), nullptr) << unknown;
        EXPECT_FALSE(m_Manager->IsDefaultScene(unknown)) << unknown;
        m_Manager->DestroyPhysicsScene(unknown);
        m_Manager->DestroySceneContactsWhenStopped(unknown);
    }
    EXPECT_NE(m_Manager->FindScene(2), nullptr);
}

TEST_F(PhysicsManager2DTest, RegistrationFillsThePlayerLoopAndTheChangeSystemsAndUnregistrationEmptiesThem)
{
    EXPECT_NE(FindPlayerLoopSystem("FixedUpdate/Physics2DFixedUpdate"), nullptr);
    EXPECT_NE(FindPlayerLoopSystem("PreUpdate/Physics2DUpdate"), nullptr);
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    // Position, rotation, scale and animation have separate systems for rigid bodies, while
    // colliders have one for the whole transform.
    const struct
    {
        int32_t system;
        const char* name;
    } kSystems[] = {
        {m_Manager->GetRigidbodyChangeSystem(PhysicsManager2D::kChangePosition), "m_RigidbodyTransformChangeSystemHandle_T"},
        {m_Manager->GetRigidbodyChangeSystem(PhysicsManager2D::kChangeRotation), "m_RigidbodyTransformChangeSystemHandle_R"},
        {m_Manager->GetRigidbodyChangeSystem(PhysicsManager2D::kChangeScale), "m_RigidbodyTransformChangeSystemHandle_S"},
        {m_Manager->GetRigidbodyChangeSystem(PhysicsManager2D::kChangeAnimation), "m_RigidbodyTransformChangeSystemHandle_Anim"},
        {m_Manager->GetColliderChangeSystem(), "m_ColliderTransformChangeSystemHandle_TRS"},
    };
    for (const auto& entry : kSystems)
    {
        ASSERT_GE(entry.system, 0) << entry.name;
        EXPECT_STREQ(changes.GetSystemName(entry.system), entry.name);
    }
    EXPECT_GE(m_Manager->GetRigidbodyHierarchySystem(), 0);
    EXPECT_GE(m_Manager->GetColliderHierarchySystem(), 0);

    m_Manager->UnregisterSystems();
    // Unregistering also drops the default scene, and the handles go back to -1 so that nothing
    // uses a system that is gone.
    EXPECT_EQ(m_Manager->GetDefaultPhysicsSceneHandle(), -1);
    EXPECT_EQ(m_Manager->FindScene(0), nullptr);
    EXPECT_EQ(m_Manager->GetColliderChangeSystem(), -1);
    EXPECT_EQ(m_Manager->GetRigidbodyHierarchySystem(), -1);
    // A second registration makes a new default scene under a new handle.
    m_Manager->RegisterSystems();
    // The handle counter outlives the registration: 0 was used before, so the new default scene
    // gets 1.
    EXPECT_EQ(m_Manager->GetDefaultPhysicsSceneHandle(), 1);
}

TEST_F(PhysicsManager2DTest, NegativeAndNonFiniteStepsAreRefusedWithAWarningAndMoveNothing)
{
    // The body is needed for the refusal: a scene with nothing to simulate answers true before the
    // step length matters.
    r2Body& body = AddMovingBody();
    // NaN compares false with everything and positive infinity is not negative, so a plain test
    // for less than zero would let both through.
    for (float step : {-0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()})
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(m_Manager->Simulate(&DefaultScene(), step)) << step;
        ASSERT_EQ(capture.Count(), 1u) << step;
        EXPECT_EQ(capture.Entry(0).message, kNegativeTimeWarning);
        EXPECT_EQ(capture.Entry(0).mode, 0x200);
        EXPECT_EQ(body.GetPosition().x, 0.0f) << step;
        EXPECT_FALSE(DefaultScene().m_InStep);
    }
}

TEST_F(PhysicsManager2DTest, AStepFromInsideAStepIsRefused)
{
    AddMovingBody();
    // Set by hand to stand for a step in progress, as seen from a callback.
    DefaultScene().m_InStep = true;
    ScopedLogCapture capture;
    EXPECT_FALSE(m_Manager->Simulate(&DefaultScene(), 0.02f));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("was called from a physics callback"), std::string::npos);
    // The refused call must not clear the flag, since it belongs to the outer step.
    EXPECT_TRUE(DefaultScene().m_InStep);
    DefaultScene().m_InStep = false;
}

TEST_F(PhysicsManager2DTest, StepsOfZeroAndMoreAdvanceTheWorldByTheirLength)
{
    r2Body& body = AddMovingBody();
    ScopedLogCapture capture;
    // Zero is a valid length: the step is taken, without a warning, and moves nothing.
    EXPECT_TRUE(m_Manager->Simulate(&DefaultScene(), 0.0f));
    EXPECT_EQ(body.GetPosition().x, 0.0f);
    EXPECT_TRUE(m_Manager->Simulate(&DefaultScene(), 0.5f));
    EXPECT_NEAR(body.GetPosition().x, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(DefaultScene().m_LastStepTimeStep, 0.5f);
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(PhysicsManager2DTest, ScenesWithNothingToSimulateAnswerTrueWithoutAWarning)
{
    ScopedLogCapture capture;
    // A negative length is no error here, because the empty scene is answered before the length is
    // checked. Nothing is recorded as a step either, so the last step length stays 0.
    EXPECT_TRUE(m_Manager->Simulate(&DefaultScene(), -0.1f));
    EXPECT_TRUE(m_Manager->Simulate(nullptr, 0.02f));
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_FLOAT_EQ(DefaultScene().m_LastStepTimeStep, 0.0f);
}

TEST_F(PhysicsManager2DTest, TheFixedUpdateStepsOnlyUnderAutoSimulationAndAStoppedWorldOnlySyncs)
{
    TimeManager* time = NewRegisteredObject<TimeManager>();
    // The fixed update takes its step length from the time manager, so one has to be in the slot;
    // it is taken out again at the end.
    SetManagerAtIndex(kManagerTimeManager, time);
    Physics2DSettings& settings = UseSettings();
    r2Body& body = AddMovingBody();
    settings.m_AutoSimulation = false;
    m_Manager->FixedUpdate();
    EXPECT_EQ(body.GetPosition().x, 0.0f) << "idle without auto simulation";
    // Turning auto simulation off stops only the fixed update, not explicit steps.
    EXPECT_TRUE(Step(0.5f)) << "a script's step still runs";
    EXPECT_NEAR(body.GetPosition().x, 0.5f, 1e-5f);
    settings.m_AutoSimulation = true;
    m_Manager->FixedUpdate();
    EXPECT_NEAR(body.GetPosition().x, 0.5f + time->GetFixedDeltaTime(), 1e-5f);

    // The player loop's system of a world that is not playing only pushes transform changes.
    ASSERT_FALSE(IsWorldPlayingThisFrame());
    Rigidbody2D& moved = NewBody(kRigidbodyDynamic2D, 0.0f, 0.0f);
    // Only the transform is moved. The body reaching 3 shows that the change was pushed, and the
    // circle staying where it was shows that no step ran.
    moved.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    const float before = body.GetPosition().x;
    FindPlayerLoopSystem("FixedUpdate/Physics2DFixedUpdate")();
    EXPECT_EQ(body.GetPosition().x, before);
    EXPECT_FLOAT_EQ(moved.GetBody()->GetPosition().x, 3.0f);
    SetManagerAtIndex(kManagerTimeManager, nullptr);
}

TEST_F(PhysicsManager2DTest, ASceneWithoutMemoryIsRefusedWithAnErrorAndTakesNoHandle)
{
    // Held by pointer so that the memory failure can be ended in the middle of the test.
    auto failing = std::make_unique<ScopedFailingSceneMemory<PhysicsManager2D>>();
    {
        ScopedLogCapture log;
        EXPECT_EQ(m_Manager->CreatePhysicsScene(), -1);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "Could not create a physics scene: out of memory");
        EXPECT_EQ(m_Manager->FindScene(-1), nullptr);
    }
    {
        // Systems registered without memory for the default scene go on without one.
        ScopedLogCapture log;
        m_Manager->UnregisterSystems();
        // The default scene cannot be made, but registration carries on; the two updates below
        // must then cope with having no default scene.
        m_Manager->RegisterSystems();
        EXPECT_EQ(log.CountContaining("out of memory"), 1u);
        EXPECT_EQ(m_Manager->GetDefaultPhysicsSceneHandle(), -1);
        m_Manager->FixedUpdate();
        m_Manager->UpdateInterpolation();
    }
    failing.reset();
    // Handle 0 went to the original default scene and both refused scenes took none, so the next
    // is 1. The default scene registered after it gets 2.
    EXPECT_EQ(m_Manager->CreatePhysicsScene(), 1) << "the refused scenes took no handle";
    m_Manager->UnregisterSystems();
    m_Manager->RegisterSystems();
    EXPECT_EQ(m_Manager->GetDefaultPhysicsSceneHandle(), 2);
    EXPECT_NE(m_Manager->FindScene(2), nullptr);
}

TEST_F(PhysicsManager2DTest, TheModuleLetsItsScriptObjectsGoBeforeTheDomainUnloads)
{
    // Compared relative to the count at the start, so callbacks registered by others do not
    // matter.
    const auto registered = [] { return GlobalCallbacks::Get().beforeDomainUnload.GetCount(); };
    const auto withSystems = registered();
    m_Manager->UnregisterSystems();
    EXPECT_EQ(registered(), withSystems - 1);
    m_Manager->RegisterSystems();
    EXPECT_EQ(registered(), withSystems);
}

TEST_F(PhysicsManager2DTest, UnloadingGivesEmptyScenesAFreshWorldAndLeavesTheOthers)
{
    const int32_t second = m_Manager->CreatePhysicsScene();
    // The body makes the default scene non-empty, so it must keep the very same world object,
    // while the second scene stays empty and may have its world replaced.
    AddMovingBody();
    r2World* busy = DefaultScene().GetWorld();
    m_Manager->OnScenesUnloaded();
    EXPECT_EQ(DefaultScene().GetWorld(), busy);
    EXPECT_NE(m_Manager->FindScene(second)->GetWorld(), nullptr);
    EXPECT_TRUE(m_Manager->FindScene(second)->IsEmpty());
}
} // namespace PhysicsManager2DTests
