#include <gtest/gtest.h>
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class SceneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetSceneManagerForTests(); }
    void TearDown() override { ResetSceneManagerForTests(); }
};

// The list only stores its owners; these never become objects.
alignas(Transform) unsigned char gOwnerStorage[2][sizeof(Transform)];

Transform* FakeOwner(int index)
{
    return reinterpret_cast<Transform*>(gOwnerStorage[index]);
}

TEST_F(SceneManagerTest, RootsGoToTheEndOnce)
{
    RuntimeSceneManager& manager = GetSceneManager();
    RuntimeScene* scene = manager.CreateScene();
    SceneRootNode first;
    SceneRootNode second;
    scene->AddRoot(*FakeOwner(0), first);
    scene->AddRoot(*FakeOwner(1), second);
    scene->AddRoot(*FakeOwner(0), first);
    ASSERT_EQ(scene->GetRootCount(), 2u);
    EXPECT_EQ(scene->GetRootAt(0), FakeOwner(0));
    EXPECT_EQ(scene->GetRootAt(1), FakeOwner(1));
    EXPECT_EQ(first.scene, scene);
    RuntimeScene::RemoveRoot(second);
    EXPECT_FALSE(second.IsLinked());
    EXPECT_EQ(second.scene, nullptr);
    EXPECT_EQ(scene->GetRootCount(), 1u);
    RuntimeScene::RemoveRoot(second);
    // A scene that goes leaves its roots unlinked.
    manager.RemoveScene(scene);
    EXPECT_FALSE(first.IsLinked());
}

TEST_F(SceneManagerTest, ActiveSceneOrTheIntegratingOne)
{
    RuntimeSceneManager& manager = GetSceneManager();
    EXPECT_EQ(manager.GetActiveSceneOrLoading(), nullptr);
    RuntimeScene* a = manager.CreateScene();
    RuntimeScene* b = manager.CreateScene();
    // No fall-back to the last scene.
    EXPECT_EQ(manager.GetActiveSceneOrLoading(), nullptr);
    manager.PushIntegratingScene(a);
    manager.PushIntegratingScene(b);
    EXPECT_EQ(manager.GetActiveSceneOrLoading(), b);
    manager.PopIntegratingScene();
    EXPECT_EQ(manager.GetActiveSceneOrLoading(), a);
    manager.PopIntegratingScene();
    EXPECT_TRUE(manager.SetActiveScene(a));
    EXPECT_FALSE(manager.SetActiveScene(a));
    EXPECT_EQ(manager.GetActiveSceneOrLoading(), a);
}
}
