// The module's start-up publishes its one interface object in both slots, so
// a scene that asks for its own 3D physics gets a real physics scene with a
// kit world, and releases it again; the shutdown withdraws it.
#include <gtest/gtest.h>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/Modules/Physics/RecordedPhysicsManagerTest.h"

namespace PhysicsModuleTests
{
// Starts and stops the physics module and reaches physics through the interface it publishes, as
// other modules would. The recording fixture already provides a default scene with handle 0, so a
// scene with physics of its own gets the next handle and a second world. Start-up has to come
// before GetIPhysics is used, and after shutdown the interface is null again. The other tests
// check which scene an object belongs to, how colliders are collected and how a height field is
// made and released.
class PhysicsModuleTest : public RecordedPhysicsManagerTest
{
};

TEST_F(PhysicsModuleTest, AScenesOwnPhysicsSceneIsMadeAndReleasedThroughTheModulesOperations)
{
    // Withdraws an interface that may already be published, so the one found below comes from this
    // start-up.
    PhysicsModuleShutdown();
    PhysicsModuleStartup();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetDefaultPhysicsSceneHandle(), 0);
    {
        RuntimeScene scene(kMemTempAlloc, 1, "Assets/Scenes/Own.quarn", "", GUID(), 0);
        scene.CreateLocalPhysicsScenes(kLocalPhysics3D);
        const int32_t handle = scene.GetPhysicsSceneHandle();
        EXPECT_EQ(handle, 1);
        ASSERT_NE(PhysicsManager::GetPhysicsScene(handle), nullptr);
        EXPECT_NE(PhysicsManager::GetPhysicsScene(handle)->GetKitScene(), nullptr);
        // The default scene's world and the one this scene has just asked for.
        EXPECT_EQ(m_Kit.liveWorlds, 2);
        // Released by hand inside the block, so the lookup and the world count can be checked
        // while the scene object still exists.
        scene.ReleaseLocalPhysicsScenes();
        EXPECT_EQ(PhysicsManager::GetPhysicsScene(handle), nullptr);
        EXPECT_EQ(m_Kit.liveWorlds, 1);
    }
    PhysicsModuleShutdown();
    EXPECT_EQ(GetIPhysics(), nullptr);
}

TEST_F(PhysicsModuleTest, OneObjectFillsBothSlotsAndAnObjectsHandleIsItsScenesOwn)
{
    PhysicsModuleShutdown();
    EXPECT_EQ(GetPhysicsModule(), nullptr);
    PhysicsModuleStartup();
    ASSERT_NE(GetPhysicsModule(), nullptr);
    IPhysics* physics = GetIPhysics();
    // Cast to the interface before comparing, because a base class pointer may differ in address
    // from the pointer to the whole object.
    EXPECT_EQ(static_cast<IPhysics*>(GetPhysicsModule()), physics);

    GameObject* inScene = NewRegisteredObject<GameObject>();
    inScene->AddComponentInternal(NewRegisteredObject<Transform>());
    GameObject* outside = NewRegisteredObject<GameObject>();
    outside->AddComponentInternal(NewRegisteredObject<Transform>());
    {
        RuntimeScene scene(kMemTempAlloc, 1, "Assets/Scenes/Own.quarn", "", GUID(), 0);
        scene.CreateLocalPhysicsScenes(kLocalPhysics3D);
        SceneRootNode& node = inScene->GetTransformPtr()->GetSceneRootNode();
        // Taken out before it is added, so that the root is listed in one scene at a time.
        RuntimeScene::RemoveRoot(node);
        scene.AddRoot(*inScene->GetTransformPtr(), node);
        EXPECT_EQ(physics->GetPhysicsSceneHandle(inScene), scene.GetPhysicsSceneHandle());
        EXPECT_NE(scene.GetPhysicsSceneHandle(), physics->GetDefaultPhysicsSceneHandle());
        // This object was never put into the scene, so it falls back to the default handle.
        EXPECT_EQ(physics->GetPhysicsSceneHandle(outside), physics->GetDefaultPhysicsSceneHandle());
        EXPECT_FALSE(physics->IsDefaultPhysicsScene(scene.GetPhysicsSceneHandle()));
        // The root has to leave before the block ends, or it would stay linked to a scene that no
        // longer exists.
        RuntimeScene::RemoveRoot(node);
        scene.ReleaseLocalPhysicsScenes();
    }
    DestroyObjectUnchecked(inScene, 0);
    DestroyObjectUnchecked(outside, 0);
    PhysicsModuleShutdown();
    EXPECT_EQ(GetPhysicsModule(), nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
    // Leaves the module started again after the checks on its withdrawal.
    PhysicsModuleStartup();
}

TEST_F(PhysicsModuleTest, CollectingWithoutDisabledCollidersMovesTheLastIntoTheGap)
{
    PhysicsModuleStartup();
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    BoxCollider* colliders[3];
    for (BoxCollider*& collider : colliders)
    {
        collider = NewRegisteredObject<BoxCollider>();
        gameObject->AddComponentInternal(collider);
    }
    gameObject->Activate();
    colliders[0]->SetEnabled(false);
    dynamic_array<Collider*> found(kMemTempAlloc);
    GetIPhysics()->CollectColliders(*gameObject, 0, true, found);
    EXPECT_EQ(found.size(), 3u);
    // Emptied so that the three entries of the first call cannot count towards the second.
    found.clear();
    GetIPhysics()->CollectColliders(*gameObject, 0, false, found);
    ASSERT_EQ(found.size(), 2u);
    // The disabled collider is first of [0, 1, 2]. Removing it moves the last entry into its
    // place, which gives [2, 1], so callers cannot rely on component order.
    EXPECT_EQ(found[0], colliders[2]);
    EXPECT_EQ(found[1], colliders[1]);
    DestroyObjectUnchecked(gameObject, 0);
}

TEST_F(PhysicsModuleTest, AHeightFieldComesFromTheKitsDescriptorAndGoesBackThroughTheModule)
{
    PhysicsModuleStartup();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->CreateHeightField(nullptr), nullptr);
    PhysicsKit::HeightFieldSample samples[4];
    // Samples are stored row by row: index 3 is row 1 times 2 columns plus column 1, the one read
    // back as GetSample(1, 1).
    samples[3].height = 7;
    PhysicsKit::HeightFieldDesc desc;
    desc.rows = 2;
    desc.columns = 2;
    desc.samples = samples;
    auto* field = static_cast<PhysicsKit::HeightField*>(physics->CreateHeightField(&desc));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetSample(1, 1).height, 7);
    // Handed back before the shutdown, which withdraws the interface used to release it.
    physics->ReleaseKitObject(field);
    PhysicsModuleShutdown();
}
} // namespace PhysicsModuleTests
