/*
 * Checks which objects and scenes survive a game scene unload, run either in one call or spread
 * over time slices. The fixture swaps the monotonic clock for one that moves a fixed step per
 * reading, so the printed time and the end of a slice come out the same on every run. The tests
 * look objects up by instance ID afterwards, because a pointer to a destroyed object can no longer
 * be used. The sliced form goes in order: begin, destroy until a slice reports the end, then
 * finish.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/SceneUnload.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/TimeSlice.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Misc/ComponentRulesTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Nanoseconds last handed out. It runs on from test to test, so only differences between readings
// mean anything.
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
        // Starts from a copy of the system's table and replaces one entry, so the other OS calls
        // stay real.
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
    // Still loading while the first scene is loaded: the unload must drop the first and leave this
    // one, now at index 0.
    loading->SetLoadState(RuntimeScene::kLoading);

    GameObject* root = MakeObject("Root");
    GameObject* child = MakeObject("Child", root);
    Attach(child, T(kRuleCamera));
    GameObject* kept = MakeObject("Kept");
    kept->SetHideFlags(Object::kHideFlagDontSave);
    GameObject* asset = MakeObject("Asset");
    asset->SetIsPersistent(true);
    // Read before the unload, since root and child are gone after it.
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
    // 2.5 ms is a single clock step, so the timed span ends on the very next reading after it
    // starts.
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
    // The refused root still counts as something to unload, so a fresh query lists it alone.
    dynamic_array<int32_t> left(kMemTempAlloc);
    GetGameObjectsToUnload(left);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], root->GetInstanceID());
}

// With the stepping clock every slice after its first piece is over: each
// call destroys one listed game object, and the test acts between the calls
// as the frames in between would.
TEST_F(SceneUnloadTest, InSlicesItSparesObjectsKeptMeanwhileAndDestroysTheOnesMadeMeanwhile)
{
    const int32_t listed[3] = {MakeObject("A")->GetInstanceID(), MakeObject("B")->GetInstanceID(), MakeObject("C")->GetInstanceID()};
    // Survivors come back in the order of listed, so the test need not know which object a slice
    // takes first.
    auto alive = [&listed]() {
        std::vector<int32_t> ids;
        for (const int32_t id : listed)
            if (Object::IDToPointer(id))
                ids.push_back(id);
        return ids;
    };
    ScopedConsoleCapture console;
    GameSceneUnload unload;
    unload.Begin();
    TimeSlice slice = TimeSlice::FromBudget(GetTimeTicks(), 1);
    EXPECT_FALSE(unload.DestroyInSlice(slice));
    const std::vector<int32_t> left = alive();
    ASSERT_EQ(left.size(), 2u) << "one game object a slice";

    // Made, and kept by its hide flag, while frames ran.
    GameObject* made = MakeObject("Made");
    const int32_t madeID = made->GetInstanceID();
    const int32_t madeChildID = MakeObject("MadeChild", made)->GetInstanceID();
    // Set after Begin has made its list, so the flag has to be looked at again when the object's
    // turn comes.
    Object::IDToPointer(left[0])->SetHideFlags(Object::kHideFlagDontSave);
    TimeSlice next = TimeSlice::FromBudget(GetTimeTicks(), 1);
    EXPECT_TRUE(unload.DestroyInSlice(next)) << "the other one, then the kept one passed over";
    EXPECT_EQ(alive(), std::vector<int32_t>{left[0]});
    EXPECT_EQ(Object::IDToPointer(madeID), made) << "the slices destroy only what was listed";

    // Picks up what was created after Begin, children included, and still respects the hide flag
    // set in between.
    unload.Finish();
    EXPECT_EQ(Object::IDToPointer(madeID), nullptr);
    EXPECT_EQ(Object::IDToPointer(madeChildID), nullptr);
    EXPECT_EQ(alive(), std::vector<int32_t>{left[0]});
}
} // namespace
