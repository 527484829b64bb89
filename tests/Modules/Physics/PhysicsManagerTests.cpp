// The physics manager over the recording kit: class initialisation and
// clean-up in order, a kit that cannot start, the scene registry and its
// handles, the default material and the layer collision matrix.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "tests/Modules/Physics/RecordedPhysicsManagerTest.h"
#include "tests/Support/FailingSceneMemory.h"
#include "tests/Support/LogCapture.h"

namespace PhysicsManagerTests
{
// Checks the physics manager's class-wide state against a kit that logs its calls by name and
// counts its live worlds, so order can be tested as well as outcome. The base fixture supplies the
// kit and the manager, and a test that needs the start-up itself runs the clean-up and
// initialisation again. Scenes, handles and the default material outlast a single call, so a test
// that breaks the start-up mends it before it ends. Actors made for a test are held in a list on
// the fixture until the test releases them.
class PhysicsManagerTest : public RecordedPhysicsManagerTest
{
protected:
    void TearDown() override
    {
        RecordedPhysicsManagerTest::TearDown();
        // Done last, so that the loop systems registered during this test do not carry over into
        // the next one.
        ResetPlayerLoopSystemsForTests();
    }
    // Class clean-up and initialisation again, the calls logged from the start.
    void RestartPhysicsClass()
    {
        CleanupPhysicsClass();
        // Drops the release calls the clean-up has just logged, so a test can compare the whole
        // log with the start-up sequence alone.
        m_Kit.calls.clear();
        InitializePhysicsClass();
    }
    // A dynamic or static actor in the default scene with one shape on the layer.
    PhysicsKit::Shape* AddActorOnLayer(bool dynamic, uint32_t layer)
    {
        PhysicsKit::Physics& physics = *GetPhysicsKitPhysics();
        // Both arms are cast to the shared base, because the conditional operator needs one common
        // type and the two derived pointers have none.
        PhysicsKit::Actor* actor = dynamic ? static_cast<PhysicsKit::Actor*>(physics.CreateDynamicActor({}))
                                           : static_cast<PhysicsKit::Actor*>(physics.CreateStaticActor({}));
        PhysicsKit::Shape* shape = actor->CreateShape({}, *GetDefaultKitMaterial(), PhysicsKit::kShapeSimulation);
        // The layer sits in the low bits of the first filter word; a caller may pass higher bits
        // along with it, as 0x203 does for layer 3.
        shape->SetSimulationFilterData({layer, 0, 0, 0});
        // Needs a running kit: without a default scene and its world there is nothing here to add
        // the actor to.
        PhysicsManager::GetPhysicsScene(0)->GetKitScene()->AddActor(*actor);
        m_Actors.push_back(actor);
        return shape;
    }
    void ReleaseActors()
    {
        for (PhysicsKit::Actor* actor : m_Actors)
            actor->Release();
        // Emptied so that a second call cannot release the same actors twice.
        m_Actors.clear();
    }

    std::vector<PhysicsKit::Actor*> m_Actors;
};

TEST_F(PhysicsManagerTest, ClassInitialisationMakesTheKitTheDefaultSceneTheChangeSystemsAndTheLoopSystemsInOrder)
{
    RestartPhysicsClass();
    // One material is created, after the world: it belongs to the default scene, and the check on
    // GetDefaultKitMaterial below shows that the manager hands out that same one.
    const std::vector<std::string> expected = {"Foundation.Create", "Foundation.SetErrorLevel", "Physics.Create", "World.Create",
                                               "Physics.CreateMaterial"};
    EXPECT_EQ(m_Kit.calls, expected);
    EXPECT_EQ(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0);
    EXPECT_TRUE(PhysicsManager::IsDefaultPhysicsScene(0));
    ASSERT_NE(PhysicsManager::GetPhysicsScene(0), nullptr);
    EXPECT_EQ(GetDefaultKitMaterial(), PhysicsManager::GetPhysicsScene(0)->GetSceneMaterial());
    // All bits are set but 0x02 and 0x80, since 0xFF minus 0x7D is 0x82.
    EXPECT_EQ(GetPhysicsKitGlobals().foundation->GetErrorLevel(), 0xFFFFFF7Du);

    const PhysicsChangeSystems& systems = GetPhysicsChangeSystems();
    const TransformChangeDispatch& changes = GetTransformChangeDispatch();
    EXPECT_STREQ(changes.GetSystemName(systems.colliderScale), "gColliderChangeHandle_S");
    EXPECT_STREQ(changes.GetSystemName(systems.colliderTranslationRotation), "gColliderChangeHandle_TR");
    EXPECT_STREQ(changes.GetSystemName(systems.bodyTranslation), "gBodyChangeHandleT");
    EXPECT_STREQ(changes.GetSystemName(systems.bodyRotation), "gBodyChangeHandleR");
    EXPECT_STREQ(changes.GetSystemName(systems.bodyAnimation), "gBodyPhysisAnimationHandle");
    // The result is a mask with one bit for each system handle, so shifting 1 by the handle picks
    // out this system. The shift is done on a 64-bit one because a handle above 31 would not fit
    // an int.
    EXPECT_EQ(changes.GetSystemsForChangeKinds(4) & (1ull << systems.colliderScale), 1ull << systems.colliderScale);
    EXPECT_EQ(changes.GetSystemsForChangeKinds(64) & (1ull << systems.bodyAnimation), 1ull << systems.bodyAnimation);
    const TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    EXPECT_STREQ(hierarchy.GetSystemName(systems.colliderHierarchy), "gColliderHierarchyChangeHandle");
    EXPECT_STREQ(hierarchy.GetSystemName(systems.rigidbodyHierarchy), "gRigidbodyHierarchyChangeHandle");

    for (const char* system : {"FixedUpdate/PhysicsFixedUpdate", "PreUpdate/PhysicsUpdate", "EarlyUpdate/PhysicsResetInterpolatedTransformPosition"})
        EXPECT_NE(FindPlayerLoopSystem(system), nullptr) << system;
    EXPECT_TRUE(GlobalCallbacks::Get().sceneUnloaded.IsRegistered(&PhysicsManager::OnSceneUnloaded));
}

TEST_F(PhysicsManagerTest, CleanUpReleasesTheScenesThenThePhysicsObjectThenTheFoundation)
{
    // With the default scene this makes two, which is why the expected log holds two pairs of
    // material and world releases. In each pair the material goes before its world, and the
    // physics object and foundation follow once no scene is left.
    PhysicsManager::CreatePhysicsScene();
    m_Kit.calls.clear();
    CleanupPhysicsClass();
    const std::vector<std::string> expected = {"Material.Release", "World.Release", "Material.Release", "World.Release", "Physics.Release",
                                               "Foundation.Release"};
    EXPECT_EQ(m_Kit.calls, expected);
    EXPECT_EQ(m_Kit.liveWorlds, 0);
    EXPECT_EQ(PhysicsManager::GetDefaultPhysicsSceneHandle(), -1);
    EXPECT_EQ(PhysicsManager::GetPhysicsSceneCount(), 0);
    EXPECT_EQ(GetPhysicsKitPhysics(), nullptr);
    // Handles go back to -1, so a stale one cannot be taken for a registered system.
    EXPECT_EQ(GetPhysicsChangeSystems().colliderScale, -1);
    EXPECT_FALSE(GlobalCallbacks::Get().sceneUnloaded.IsRegistered(&PhysicsManager::OnSceneUnloaded));
    // Leaves the class initialised, as the test found it.
    InitializePhysicsClass();
}

TEST_F(PhysicsManagerTest, AKitThatCannotStartLogsOnceAndEveryKitOperationReturnsQuietly)
{
    // The first pass fails at the foundation, the second one step later, when a foundation already
    // exists and only the physics object is refused. Both must end in the same state.
    for (const bool failFoundation : {true, false})
    {
        SCOPED_TRACE(failFoundation ? "foundation" : "physics object");
        CleanupPhysicsClass();
        m_Kit.failFoundation = failFoundation;
        // Exactly one of the two steps fails in each pass.
        m_Kit.failPhysics = !failFoundation;
        {
            ScopedLogCapture log;
            InitializePhysicsClass();
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Entry(0).message, "Couldn't load physics");
        }
        EXPECT_EQ(GetPhysicsKitPhysics(), nullptr);
        EXPECT_EQ(GetDefaultKitMaterial(), nullptr);
        EXPECT_EQ(PhysicsManager::GetDefaultPhysicsSceneHandle(), -1);
        // The start-up message was taken by the capture that has just closed, so this one counts
        // only what the calls below log.
        ScopedLogCapture quiet;
        m_Manager->SetDefaultContactOffset(0.0f);
        m_Manager->SetDefaultContactOffset(0.5f);
        // Neither 0 nor the otherwise valid 0.5 is taken over while the kit is down; the default
        // stays.
        EXPECT_FLOAT_EQ(m_Manager->GetDefaultContactOffset(), 0.01f);
        m_Manager->Reset();
        m_Manager->AwakeFromLoad(0);
        m_Manager->IgnoreCollision(1, 2, true);
        // A scene object and a handle are still given out without a kit; only the world inside is
        // null. Callers must therefore check GetKitScene as well as GetPhysicsScene.
        const int32_t handle = PhysicsManager::CreatePhysicsScene();
        EXPECT_EQ(PhysicsManager::GetPhysicsScene(handle)->GetKitScene(), nullptr);
        PhysicsManager::DestroyPhysicsScene(handle);
        PhysicsManager::OnSceneUnloaded(nullptr);
        EXPECT_EQ(quiet.Count(), 0u);
        EXPECT_EQ(m_Kit.liveWorlds, 0);
    }
    // The flags must be cleared before the restart, or it would fail again and leave the fixture
    // without physics.
    m_Kit.failFoundation = m_Kit.failPhysics = false;
    RestartPhysicsClass();
}

TEST_F(PhysicsManagerTest, SceneHandlesGrowFromTheDefaultsZeroAndAreNeverReused)
{
    EXPECT_EQ(PhysicsManager::CreatePhysicsScene(), 1);
    EXPECT_EQ(PhysicsManager::CreatePhysicsScene(), 2);
    PhysicsManager::DestroyPhysicsScene(1);
    EXPECT_EQ(PhysicsManager::GetPhysicsScene(1), nullptr);
    // Handle 1 is free again by now, yet the next scene gets 3, so a handle kept from a destroyed
    // scene cannot come to mean another one.
    EXPECT_EQ(PhysicsManager::CreatePhysicsScene(), 3);
    // The scenes left are 0, 2 and 3.
    EXPECT_EQ(PhysicsManager::GetPhysicsSceneCount(), 3);
    EXPECT_FALSE(PhysicsManager::IsDefaultPhysicsScene(3));
    // An unknown handle is nothing to destroy.
    PhysicsManager::DestroyPhysicsScene(7);
    EXPECT_EQ(PhysicsManager::GetPhysicsSceneCount(), 3);
}

TEST_F(PhysicsManagerTest, ASceneWithoutMemoryIsRefusedWithAnErrorAndTakesNoHandle)
{
    // Held by pointer so that reset can end the failure in the middle of the test, not at the end
    // of the scope.
    auto failing = std::make_unique<ScopedFailingSceneMemory<PhysicsManager>>();
    {
        ScopedLogCapture log;
        EXPECT_EQ(PhysicsManager::CreatePhysicsScene(), -1);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "Could not create a physics scene: out of memory");
        // Only the default scene, made before memory began to fail, is counted.
        EXPECT_EQ(PhysicsManager::GetPhysicsSceneCount(), 1);
    }
    {
        // A start without memory for the default scene goes on without one.
        ScopedLogCapture log;
        // The clean-up half removes the default scene, and the initialisation half then fails to
        // make a new one.
        RestartPhysicsClass();
        EXPECT_EQ(log.CountContaining("out of memory"), 1u);
        EXPECT_EQ(PhysicsManager::GetDefaultPhysicsSceneHandle(), -1);
        EXPECT_EQ(PhysicsManager::GetPhysicsSceneCount(), 0);
    }
    failing.reset();
    // The restart began numbering at 0 again and the refused default scene did not use that number
    // up, so it goes to the first scene that succeeds.
    EXPECT_EQ(PhysicsManager::CreatePhysicsScene(), 0) << "the refused scene took no handle";
    // A further restart is needed to have a real default scene back in place.
    RestartPhysicsClass();
    EXPECT_EQ(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0);
}

TEST_F(PhysicsManagerTest, AfterASceneUnloadOnlyEmptyScenesGetANewKitWorldUnderTheSameHandle)
{
    const int32_t emptyHandle = PhysicsManager::CreatePhysicsScene();
    // A single static actor is enough to make the default scene count as occupied.
    AddActorOnLayer(false, 0);
    PhysicsKit::World* busyWorld = PhysicsManager::GetPhysicsScene(0)->GetKitScene();
    m_Kit.calls.clear();
    // Goes through the callback list, so the registration made at start-up is tested along with
    // the handler.
    GlobalCallbacks::Get().sceneUnloaded.Invoke(nullptr);
    // One release and one creation, both for the empty scene. A new world may land at the old
    // one's address, so these counts, and not a pointer comparison, show that it was replaced.
    EXPECT_EQ(m_Kit.Count("World.Release"), 1);
    EXPECT_EQ(m_Kit.Count("World.Create"), 1);
    EXPECT_EQ(PhysicsManager::GetPhysicsScene(0)->GetKitScene(), busyWorld);
    ASSERT_NE(PhysicsManager::GetPhysicsScene(emptyHandle), nullptr);
    EXPECT_NE(PhysicsManager::GetPhysicsScene(emptyHandle)->GetKitScene(), nullptr);
    EXPECT_EQ(m_Kit.liveWorlds, 2);
    // The actors came from the physics object, so they are released while it still exists.
    ReleaseActors();
}

TEST_F(PhysicsManagerTest, WithoutAResolvedDefaultMaterialTheKitDefaultHasFrictionPointSixAndNoBounce)
{
    PhysicsKit::Material* material = GetDefaultKitMaterial();
    ASSERT_NE(material, nullptr);
    // Spoils the values first, so that the checks below can pass only if AwakeFromLoad writes the
    // defaults again.
    material->SetDynamicFriction(0.1f);
    material->SetRestitution(0.9f);
    m_Manager->AwakeFromLoad(0);
    EXPECT_FLOAT_EQ(material->GetDynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(material->GetStaticFriction(), 0.6f);
    EXPECT_FLOAT_EQ(material->GetRestitution(), 0.0f);
}

TEST_F(PhysicsManagerTest, IgnoringALayerPairClearsItsBitsOnceAndRefiltersOnlyDynamicShapesOnThoseLayers)
{
    // A set bit in the matrix means that the two layers collide, so a new manager ignores none of
    // the 1024 pairs.
    for (int32_t a = 0; a < 32; ++a)
    {
        for (int32_t b = 0; b < 32; ++b)
            ASSERT_FALSE(m_Manager->GetIgnoreCollision(a, b));
    }
    AddActorOnLayer(true, 3);
    AddActorOnLayer(true, 5);
    AddActorOnLayer(false, 3);
    AddActorOnLayer(true, 0x203); // layer 3 with requested pair flags above it
    m_Kit.calls.clear();

    m_Manager->IgnoreCollision(3, 3, true);
    for (int32_t row = 0; row < 32; ++row)
    {
        // Row 3 loses bit 3 and becomes 0xFFFFFFF7; the other 31 rows stay full.
        EXPECT_EQ(m_Manager->m_LayerCollisionMatrix[row], row == 3 ? ~(1u << 3) : 0xFFFFFFFFu) << row;
    }
    EXPECT_TRUE(m_Manager->GetIgnoreCollision(3, 3));
    // Of the four actors, the first and the one with 0x203 are dynamic and on layer 3. The static
    // one on layer 3 and the dynamic one on layer 5 are left alone.
    EXPECT_EQ(m_Kit.Count("Shape.SetSimulationFilterData"), 2);

    m_Kit.calls.clear();
    m_Manager->IgnoreCollision(3, 3, true);
    // The bit is already clear, so the call stops before it touches a shape.
    EXPECT_TRUE(m_Kit.calls.empty());

    m_Manager->IgnoreCollision(5, 9, true);
    // Set as (5, 9) and read as (9, 5): the matrix is kept symmetric, so the order of the pair
    // does not matter.
    EXPECT_TRUE(m_Manager->GetIgnoreCollision(9, 5));
    // Only the dynamic actor on layer 5 qualifies, as nothing is on layer 9.
    EXPECT_EQ(m_Kit.Count("Shape.SetSimulationFilterData"), 1);
    m_Manager->IgnoreCollision(9, 5, false);
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(5, 9));

    const dynamic_array<uint32_t> before = m_Manager->m_LayerCollisionMatrix;
    struct Case
    {
        // One layer just past the upper end and one just below the lower end.
        int32_t a, b;
    } refused[] = {{0, 32}, {-1, 0}};
    for (const Case& c : refused)
    {
        ScopedLogCapture log;
        m_Manager->IgnoreCollision(c.a, c.b, true);
        EXPECT_FALSE(m_Manager->GetIgnoreCollision(c.a, c.b));
        // Two messages, because IgnoreCollision and GetIgnoreCollision each refuse the pair and
        // log it; the getter then answers false.
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.Entry(0).message, "layer numbers must be between 0 and 31");
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m_Manager->m_LayerCollisionMatrix.begin()));
    ReleaseActors();
}
} // namespace PhysicsManagerTests
