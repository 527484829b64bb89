// The module's start-up publishes the physics scene operations, so a scene
// that asks for its own 3D physics gets a real physics scene with a kit
// world, and releases it again; the shutdown withdraws them.
#include <gtest/gtest.h>
#include "Modules/Physics/PhysicsScene.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/Modules/Physics/RecordedPhysicsManagerTest.h"

namespace PhysicsModuleTests
{
class PhysicsModuleTest : public RecordedPhysicsManagerTest
{
};

TEST_F(PhysicsModuleTest, AScenesOwnPhysicsSceneIsMadeAndReleasedThroughTheModulesOperations)
{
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
        EXPECT_EQ(m_Kit.liveWorlds, 2);
        scene.ReleaseLocalPhysicsScenes();
        EXPECT_EQ(PhysicsManager::GetPhysicsScene(handle), nullptr);
        EXPECT_EQ(m_Kit.liveWorlds, 1);
    }
    PhysicsModuleShutdown();
    EXPECT_EQ(GetIPhysics(), nullptr);
}
} // namespace PhysicsModuleTests
