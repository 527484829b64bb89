// The simulation step over the recording kit: the refused calls, the scene
// that holds nothing, the recorded step time and the deferred messages.
#include <gtest/gtest.h>
#include <string>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics/RecordedPhysicsManagerTest.h"
#include "tests/Support/LogCapture.h"

namespace SimulationStepTests
{
// Drives SimulatePhysicsScene and the deferred message queue on the default physics scene, with a
// registered TimeManager put in its manager slot as the clock. The outcome is read from the call
// counts of m_Kit, from the step time and length kept by the scene, and from the captured log. A
// scene is stepped only while it holds an actor, so tests about stepping call AddStaticActor
// first, and the message tests leave the scene empty. Messages wait in a queue that is separate
// from the scene's contents and are written out by the next simulate call.
class SimulationStepTest : public RecordedPhysicsManagerTest
{
protected:
    void SetUp() override
    {
        RecordedPhysicsManagerTest::SetUp();
        m_Time = NewRegisteredObject<TimeManager>();
        SetManagerAtIndex(kManagerTimeManager, m_Time);
        m_Handle = PhysicsManager::GetDefaultPhysicsSceneHandle();
        m_Scene = PhysicsManager::GetPhysicsScene(m_Handle);
    }
    void TearDown() override
    {
        // m_Actor is null when a test made no actor or has already released it and cleared the
        // pointer. The actor and the manager slot are given up before the base tear-down runs.
        if (m_Actor)
            m_Actor->Release();
        SetManagerAtIndex(kManagerTimeManager, nullptr);
        RecordedPhysicsManagerTest::TearDown();
    }
    void AddStaticActor()
    {
        m_Actor = GetPhysicsKitPhysics()->CreateStaticActor(PhysicsKit::Pose{});
        m_Scene->GetKitScene()->AddActor(*m_Actor);
    }
    // The Transform is made and attached by hand, and has to be on the object before it can be
    // parented. Without a parent the object is a root, and its hierarchy path is just its name.
    static GameObject* NewNamedObject(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        gameObject->SetName(name);
        if (parent)
            transform->SetParent(parent);
        return gameObject;
    }

    TimeManager* m_Time = nullptr;
    int32_t m_Handle = -1;
    PhysicsScene* m_Scene = nullptr;
    PhysicsKit::StaticActor* m_Actor = nullptr;
};

TEST_F(SimulationStepTest, RefusedCallsWarnOnceAndStepNothing)
{
    AddStaticActor();
    // A handle of -2 marks the fixture's own scene, whose real handle is known only at run time.
    // The 1000 is passed on unchanged as a handle that names no scene.
    struct Case
    {
        const char* name;
        int32_t handle;
        float step;
        bool insideCallback;
        const char* warning;
    } cases[] = {
        {"unknown handle", 1000, 0.02f, false, "called with an invalid scene handle therefore the simulation was not run."},
        {"zero step", -2, 0.0f, false, "called with a negative time. This is not supported therefore the simulation was not run."},
        {"negative step", -2, -0.02f, false, "called with a negative time. This is not supported therefore the simulation was not run."},
        {"from a callback", -2, 0.02f, true, "called from a physics callback. This is not supported as it can cause many side effects"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Raising the flag by hand puts the scene in the state a callback would find, without
        // running a step. It is set on every round, so the first three cases run with it down.
        m_Scene->SetSimulating(c.insideCallback);
        // A fresh capture for each case means the count of one covers that case's warning alone.
        ScopedLogCapture log;
        SimulatePhysicsScene(c.handle == -2 ? m_Handle : c.handle, c.step);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).logType, LogType::Warning);
        EXPECT_EQ(log.CountContaining(c.warning), 1u);
        EXPECT_EQ(log.CountContaining("Physics.Simulate(...) was "), 1u);
        // The scene holds an actor, so the missing World.Simulate call comes from the refusal and
        // not from an empty scene.
        EXPECT_EQ(m_Kit.Count("World.Simulate"), 0);
        EXPECT_EQ(m_Scene->GetStepLength(), 0.0f);
    }
    // The last case leaves the flag raised, so it is lowered before tear-down.
    m_Scene->SetSimulating(false);
}

TEST_F(SimulationStepTest, AStepRunsToItsResultsAndASceneWithoutActorsKeepsTheLastStepTime)
{
    AddStaticActor();
    m_Time->SetFixedTime(1.5);
    SimulatePhysicsScene(m_Handle, 0.02f);
    EXPECT_EQ(m_Kit.Count("World.Simulate"), 1);
    EXPECT_EQ(m_Kit.Count("World.FetchResults"), 1);
    // The flag is down again on return because the call fetches its results before it comes back.
    EXPECT_FALSE(m_Scene->IsSimulating());
    // The step time is the time manager's fixed time, 1.5, while the step length is the argument,
    // 0.02.
    EXPECT_DOUBLE_EQ(m_Scene->GetStepTime(), 1.5);
    EXPECT_FLOAT_EQ(m_Scene->GetStepLength(), 0.02f);

    // Releasing the actor empties the scene. The second call therefore leaves 1.5 and 0.02 in
    // place, although the clock now says 2.0 and 0.04 was passed. The pointer is cleared so that
    // TearDown does not release it twice.
    m_Actor->Release();
    m_Actor = nullptr;
    m_Time->SetFixedTime(2.0);
    ScopedLogCapture log;
    SimulatePhysicsScene(m_Handle, 0.04f);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(m_Kit.Count("World.Simulate"), 1);
    EXPECT_DOUBLE_EQ(m_Scene->GetStepTime(), 1.5);
    EXPECT_FLOAT_EQ(m_Scene->GetStepLength(), 0.02f);
}

TEST_F(SimulationStepTest, DeferredMessagesCarryTheirContext)
{
    GameObject* root = NewNamedObject("Plant");
    GameObject* child = NewNamedObject("Rock", root->GetTransformPtr());
    MeshCollider* collider = NewRegisteredObject<MeshCollider>();
    child->AddComponentInternal(collider);
    EXPECT_EQ(std::string(MakeDeferredPhysicsMessageText("Bad shape.", collider).c_str()),
              "Bad shape. Scene hierarchy path \"Plant/Rock\"");
    Mesh* mesh = NewRegisteredObject<Mesh>();
    mesh->SetName("Boulder");
    collider->SetSharedMesh(mesh);
    // The mesh has a name but no asset path, and the empty path is still printed between its
    // quotes.
    EXPECT_EQ(std::string(MakeDeferredPhysicsMessageText("Bad shape.", collider).c_str()),
              "Bad shape. Scene hierarchy path \"Plant/Rock\", Mesh asset path \"\" Mesh name \"Boulder\"");
    // Without an object there is no context to add, so the text comes back unchanged.
    EXPECT_EQ(std::string(MakeDeferredPhysicsMessageText("Bad shape.", nullptr).c_str()), "Bad shape.");
}

TEST_F(SimulationStepTest, DeferredMessagesAreLoggedOncePerTextTypeAndObjectAtTheNextStep)
{
    GameObject* first = NewNamedObject("First");
    GameObject* second = NewNamedObject("Second");
    for (int round = 0; round < 2; ++round)
    {
        DeferPhysicsMessage("Too thin.", first, false);
        DeferPhysicsMessage("Too thin.", first, false);
        DeferPhysicsMessage("Too thin.", first, true);
        DeferPhysicsMessage("Too thin.", second, false);
        DeferPhysicsMessage("Too wide.", second, false);
    }
    // Two rounds of five give 10 queued entries, so repeats are not dropped when they are
    // deferred. The flush reduces them to four: "Too thin." on first as error and as warning, then
    // "Too thin." and "Too wide." on second.
    EXPECT_EQ(GetDeferredPhysicsMessageCount(), 10);
    ScopedLogCapture log;
    // The step flushes the messages even when its scene holds nothing to simulate.
    SimulatePhysicsScene(m_Handle, 0.02f);
    EXPECT_EQ(GetDeferredPhysicsMessageCount(), 0);
    ASSERT_EQ(log.Count(), 4u);
    // Entries keep the order in which they were first deferred. A false last argument logs an
    // error, a true one a warning.
    EXPECT_EQ(log.Entry(0).message, "Too thin. Scene hierarchy path \"First\"");
    EXPECT_EQ(log.Entry(0).logType, LogType::Error);
    EXPECT_EQ(log.Entry(0).instanceID, first->GetInstanceID());
    EXPECT_EQ(log.Entry(1).logType, LogType::Warning);
    EXPECT_EQ(log.Entry(2).instanceID, second->GetInstanceID());
    EXPECT_EQ(log.Entry(3).message, "Too wide. Scene hierarchy path \"Second\"");

    // The record of what was logged outlives the flush: the same text, type and object deferred
    // again adds no fifth entry.
    DeferPhysicsMessage("Too thin.", first, false);
    SimulatePhysicsScene(m_Handle, 0.02f);
    EXPECT_EQ(log.Count(), 4u);
}
} // namespace SimulationStepTests
