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

TEST_F(SceneManagerTest, RootsGoToTheFrontOnce)
{
    RuntimeSceneManager& manager = GetSceneManager();
    RuntimeScene* scene = manager.CreateScene();
    SceneRootNode first;
    SceneRootNode second;
    manager.AddRootToScene(*scene, *FakeOwner(0), first);
    manager.AddRootToScene(*scene, *FakeOwner(1), second);
    manager.AddRootToScene(*scene, *FakeOwner(0), first);
    ASSERT_EQ(scene->GetRootCount(), 2u);
    EXPECT_EQ(scene->GetRootAt(0), FakeOwner(1));
    EXPECT_EQ(scene->GetRootAt(1), FakeOwner(0));
    manager.RemoveRootFromScene(second);
    EXPECT_FALSE(second.IsLinked());
    EXPECT_EQ(scene->GetRootCount(), 1u);
    manager.RemoveRootFromScene(second);
    // A scene that goes leaves its roots unlinked.
    manager.DestroyScene(scene);
    EXPECT_FALSE(first.IsLinked());
}

TEST_F(SceneManagerTest, LoadingStackActiveSceneAndSceneChanges)
{
    RuntimeSceneManager& manager = GetSceneManager();
    EXPECT_EQ(manager.GetActiveScene(), nullptr);
    RuntimeScene* a = manager.CreateScene();
    RuntimeScene* b = manager.CreateScene();
    EXPECT_EQ(manager.GetActiveScene(), b);
    manager.SetCurrentScene(a);
    EXPECT_EQ(manager.GetActiveScene(), a);
    EXPECT_EQ(manager.GetLoadingScene(), nullptr);
    manager.PushLoadingScene(a);
    manager.PushLoadingScene(b);
    EXPECT_EQ(manager.GetLoadingScene(), b);
    manager.DestroyScene(b);
    EXPECT_EQ(manager.GetLoadingScene(), a);
    manager.PopLoadingScene();
    manager.PopLoadingScene();
    EXPECT_EQ(manager.GetLoadingScene(), nullptr);
    manager.NotifyGameObjectSceneChanged(7, nullptr, a);
    ASSERT_EQ(manager.GetSceneChangeRecords().size(), 1u);
    EXPECT_EQ(manager.GetSceneChangeRecords()[0].gameObjectInstanceID, 7);
    EXPECT_EQ(manager.GetSceneChangeRecords()[0].previousSceneHandle, -1);
    EXPECT_EQ(manager.GetSceneChangeRecords()[0].newSceneHandle, a->GetHandle());
}
}
