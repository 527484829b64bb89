// Timed invocation of script methods by name.
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingInvokeDelayed.h"
#include "Runtime/Scripting/ScriptingServicesBindings.h"
#include "tests/Runtime/Scripting/ScriptingServicesTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
using ServicesTests::gCalls;

// Schedules script methods by name on one behaviour, moves the clocks by hand and compares the
// calls recorded in gCalls with those expected. Each test gets a fresh object with the "Timed"
// script from the fixture, then alternates between scheduling or cancelling and PassAt, which sets
// the time, runs one delayed-call pass and returns what ran. The time manager is global, so it is
// reset both before and after a test.
class ScriptingInvokeDelayedTest : public ScriptingServicesTest
{
protected:
    void SetUp() override
    {
        ScriptingServicesTest::SetUp();
        ResetTimeManagerForTests();
        GameObject* gameObject = MakeWithScripts({"Timed"});
        m_Script = static_cast<KavexBehaviour*>(gameObject->QueryComponentByType(KavexBehaviour::GetClassType()));
        // Drops whatever was recorded while the object and its script were being made.
        gCalls.clear();
    }
    void TearDown() override
    {
        ScriptingServicesTest::TearDown();
        ResetTimeManagerForTests();
    }
    // Every clock at `seconds`, then one frame-rate pass; the calls it made.
    static Calls PassAt(double seconds)
    {
        TimeManager& time = GetTimeManager();
        time.SetFixedTime(seconds);
        time.SetFrameTime(seconds);
        time.SetTime(seconds);
        // Emptied right before the pass, so the returned list holds this pass alone and not the
        // sum of earlier ones.
        gCalls.clear();
        RunDelayedCallPass(kDelayedFramePass);
        return gCalls;
    }

    KavexBehaviour* m_Script = nullptr;
};

TEST_F(ScriptingInvokeDelayedTest, AOneShotCallFiresOnceWhenDue)
{
    // The numbers are delay and repeat interval; an interval of 0 means one shot. Due at 1.0, it
    // is absent from the pass at 0.5, runs at 1.0 and is no longer registered afterwards.
    Scripting::InvokeDelayed(*m_Script, "Tick", 1.0f, 0.0f);
    EXPECT_TRUE(Scripting::IsInvoking(*m_Script, "Tick"));
    EXPECT_FALSE(Scripting::IsInvoking(*m_Script, "Tock"));
    EXPECT_TRUE(PassAt(0.5).empty());
    EXPECT_EQ(PassAt(1.0), (Calls{"Tick"}));
    EXPECT_FALSE(Scripting::IsInvokingAll(*m_Script));
    EXPECT_TRUE(PassAt(2.0).empty());
}

TEST_F(ScriptingInvokeDelayedTest, CancelByNameRemovesOnlyThatNameAndRepeatsGoOnUntilCancelled)
{
    Scripting::InvokeDelayed(*m_Script, "Tick", 0.0f, 1.0f);
    Scripting::InvokeDelayed(*m_Script, "Tock", 0.5f, 0.0f);
    // A second entry under the same name: had the cancel removed just one, the pass at 1.0 would
    // also report a "Tock", as 0.5 and 0.7 are both past by then.
    Scripting::InvokeDelayed(*m_Script, "Tock", 0.7f, 0.0f);
    Scripting::CancelInvoke(*m_Script, "Tock");
    EXPECT_FALSE(Scripting::IsInvoking(*m_Script, "Tock"));
    EXPECT_TRUE(Scripting::IsInvoking(*m_Script, "Tick"));
    EXPECT_EQ(PassAt(0.0), (Calls{"Tick"}));
    EXPECT_EQ(PassAt(1.0), (Calls{"Tick"}));
    EXPECT_EQ(PassAt(2.0), (Calls{"Tick"}));
    EXPECT_TRUE(Scripting::IsInvoking(*m_Script, "Tick")) << "a repeating call stays registered";
    Scripting::CancelInvokeAll(*m_Script);
    EXPECT_FALSE(Scripting::IsInvokingAll(*m_Script));
    EXPECT_TRUE(PassAt(3.0).empty());
}

TEST_F(ScriptingInvokeDelayedTest, TheBindingsTakeManagedNames)
{
    ScriptingObjectPtr self = m_Script->GetInstance();
    ScriptingServicesBindings::KavexBehaviour_InvokeDelayed(self, Scripting::NewString("Tock"), 0.0f, 0.0f);
    EXPECT_TRUE(ScriptingServicesBindings::KavexBehaviour_IsInvoking(self, Scripting::NewString("Tock")));
    EXPECT_TRUE(ScriptingServicesBindings::KavexBehaviour_Internal_IsInvokingAll(self));
    // "Tick" is not scheduled at this point, so cancelling it must leave the pending "Tock" alone.
    ScriptingServicesBindings::KavexBehaviour_CancelInvoke(self, Scripting::NewString("Tick"));
    EXPECT_EQ(PassAt(0.0), (Calls{"Tock"}));
    ScriptingServicesBindings::KavexBehaviour_InvokeDelayed(self, Scripting::NewString("Tick"), 1.0f, 1.0f);
    ScriptingServicesBindings::KavexBehaviour_Internal_CancelInvokeAll(self);
    EXPECT_FALSE(ScriptingServicesBindings::KavexBehaviour_Internal_IsInvokingAll(self));
}

// Nothing is called for a method that takes parameters or does not exist, nor
// once the behaviour's managed instance is gone; nothing is logged either.
TEST_F(ScriptingInvokeDelayedTest, CallsWithoutAParameterlessMethodOrInstanceDoNothing)
{
    ScopedLogCapture capture;
    Scripting::InvokeDelayed(*m_Script, "TakesOne", 0.0f, 0.0f);
    Scripting::InvokeDelayed(*m_Script, "Missing", 0.0f, 0.0f);
    EXPECT_TRUE(PassAt(0.0).empty());
    // Due at once and repeating, so only the released instance can keep the pass below empty.
    Scripting::InvokeDelayed(*m_Script, "Tick", 0.0f, 1.0f);
    m_Script->ReleaseManagedInstance();
    EXPECT_TRUE(PassAt(1.0).empty());
    EXPECT_EQ(capture.Count(), 0u);
}
} // namespace
