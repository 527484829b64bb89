#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/SceneUnload.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Misc/ComponentRulesTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
uint64_t gNow = 0;
// Every reading of the clock is 2.5 ms after the previous one.
uint64_t SteppingClock()
{
    gNow += 2500000;
    return gNow;
}

int gUnloadCallbacks = 0;
void CountSceneUnload()
{
    ++gUnloadCallbacks;
}

class SceneUnloadTest : public ComponentRulesTest
{
protected:
    void SetUp() override
    {
        ComponentRulesTest::SetUp();
        OsCalls calls = GetSystemOsCalls();
        calls.monotonicNanoseconds = &SteppingClock;
        SetOsCalls(calls);
        gUnloadCallbacks = 0;
    }
    void TearDown() override
    {
        ResetOsCalls();
        ComponentRulesTest::TearDown();
    }
};

TEST_F(SceneUnloadTest, KeepsDontSaveAndPersistentObjectsAndDropsUnloadedScenes)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    RuntimeScene* first = scenes.GetActiveScene();
    first->SetLoadState(RuntimeScene::kLoaded);
    RuntimeScene* loading = scenes.CreateScene();
    loading->SetLoadState(RuntimeScene::kLoading);

    GameObject* root = MakeObject("Root");
    GameObject* child = MakeObject("Child", root);
    Attach(child, T(kRuleCamera));
    GameObject* kept = MakeObject("Kept");
    kept->SetHideFlags(Object::kHideFlagDontSave);
    GameObject* asset = MakeObject("Asset");
    asset->SetIsPersistent(true);
    const int32_t rootID = root->GetInstanceID();
    const int32_t childID = child->GetInstanceID();

    GlobalCallbacks::Get().didUnloadScenesForSingleLoad.Register(&CountSceneUnload);
    ScopedConsoleCapture console;
    UnloadGameScene();

    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
    EXPECT_EQ(Object::IDToPointer(childID), nullptr);
    EXPECT_EQ(Object::IDToPointer(kept->GetInstanceID()), kept);
    EXPECT_EQ(Object::IDToPointer(asset->GetInstanceID()), asset);
    ASSERT_EQ(scenes.GetSceneCount(), 1u);
    EXPECT_EQ(scenes.GetSceneAt(0), loading);
    EXPECT_EQ(gUnloadCallbacks, 1);
    EXPECT_EQ(console.Text(), "UnloadTime: 2.500000 ms\n");
}

TEST_F(SceneUnloadTest, RefusedObjectsStayAndTheRestGoes)
{
    GameObject* root = MakeObject("Root");
    GameObject* loose = NewRegisteredObject<GameObject>(); // no transform: a root too
    loose->SetName("Loose");
    root->WillDestroyGameObject(); // already on its way out: refused
    ScopedLogCapture capture;
    ScopedConsoleCapture console;
    UnloadGameScene();
    EXPECT_NE(Object::IDToPointer(root->GetInstanceID()), nullptr);
    EXPECT_EQ(capture.CountContaining("Destroying object multiple times"), 2u); // once per pass
    dynamic_array<int32_t> left(kMemTempAlloc);
    GetGameObjectsToUnload(left);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], root->GetInstanceID());
}
} // namespace
