/*
 * Checks delayed destruction, from queueing to the pass that carries it out. DestroyObjectDelayed
 * puts a call into the delayed call manager, and RunDelayedCallPass runs it once the time
 * manager's clock has reached the due time. The tests set that clock and run the passes by hand,
 * so no real time passes.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObjectDelayed.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Runtime/Misc/ComponentRulesTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
class DestroyDelayedTest : public ComponentRulesTest
{
protected:
    void SetUp() override
    {
        ComponentRulesTest::SetUp();
        ResetTimeManagerForTests();
        m_Manager = NewRegisteredObject<DelayedCallManager>(kMemManager);
        SetManagerAtIndex(kManagerDelayedCallManager, m_Manager);
    }
    void TearDown() override
    {
        // Clearing carries out the destructions still pending, so it comes before the base
        // fixture's tear-down.
        if (GetDelayedCallManagerPtr())
            GetDelayedCallManagerPtr()->ClearAll();
        ComponentRulesTest::TearDown();
        ResetTimeManagerForTests();
    }
    // Looks up the id because the pointer of a destroyed object may no longer be used.
    static bool Alive(int32_t id) { return Object::IDToPointer(id) != nullptr; }
    DelayedCallManager* m_Manager = nullptr;
};

TEST_F(DestroyDelayedTest, DestroysWhenDueInTheFixedOrFramePass)
{
    GameObject* go = MakeObject("Later");
    const int32_t id = go->GetInstanceID();
    DestroyObjectDelayed(go, 1.5f);
    ASSERT_EQ(m_Manager->GetCallCount(), 1u);
    EXPECT_EQ(m_Manager->GetFirstCall()->mode, 67);
    EXPECT_DOUBLE_EQ(m_Manager->GetFirstCall()->time, 1.5);

    GetTimeManager().SetTime(1.0);
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_TRUE(Alive(id));
    // Due at 0 + 1.5 = 1.5: the pass at 1.0 left the object alone, and a time equal to the due
    // time is enough.
    GetTimeManager().SetTime(1.5);
    RunDelayedCallPass(kDelayedStartupPass); // not a pass it runs in
    EXPECT_TRUE(Alive(id));
    RunDelayedCallPass(kDelayedFixedPass);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DestroyDelayedTest, RunsTheChecksWhenDueAndStillHappensWhenCleared)
{
    GameObject* go = MakeObject("Holder");
    Component* camera = Attach(go, T(kRuleCamera));
    Attach(go, T(kRuleFlareLayer));
    DestroyObjectDelayed(camera, 0.0f);
    // Opened after the delayed call was queued, so the message counted below comes from the pass.
    ScopedLogCapture capture;
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_EQ(capture.CountContaining("Can't remove Camera because FlareLayer depends on it"), 1u);
    EXPECT_TRUE(Alive(camera->GetInstanceID()));

    GameObject* doomed = MakeObject("Doomed");
    const int32_t id = doomed->GetInstanceID();
    DestroyObjectDelayed(doomed, 100.0f);
    // The clock is far from 100, yet clearing destroys the object now instead of dropping the
    // request.
    m_Manager->ClearAll();
    EXPECT_FALSE(Alive(id));
}

TEST_F(DestroyDelayedTest, AnObjectGoneBeforeItsTimeIsNotTouched)
{
    GameObject* go = MakeObject("Gone");
    DestroyObjectDelayed(go, 0.5f);
    // Destroys the object at once, ahead of its queued call; the pass at 1.0 must then log
    // nothing.
    DestroyObjectChecked(go, false);
    GetTimeManager().SetTime(1.0);
    ScopedLogCapture capture;
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}
} // namespace
