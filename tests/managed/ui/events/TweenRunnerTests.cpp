// The tween runner and the steps of its coroutine.
#include <gtest/gtest.h>
#include <cstdio>
#include "managed/ui/events/TweenRunner.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/managed/ui/UITestSupport.h"
#include "tests/Support/LogCapture.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

// Logs every value it is given ("tween 0.40").
struct RecordingTween : UI::ITweenValue
{
    // In seconds. A duration of 0 gives the end value in the first step.
    float m_Duration;
    bool m_IgnoreTimeScale;

    void TweenValue(float percentage)
    {
        char text[32];
        // Two decimals hide small float errors in the progress, so the tests can compare exact
        // strings.
        std::snprintf(text, sizeof(text), "tween %.2f", percentage);
        UIEventLog().push_back(text);
    }
    bool get_ignoreTimeScale() { return m_IgnoreTimeScale; }
    float get_duration() { return m_Duration; }
    // The target always counts as valid, so a tween here ends by reaching its duration or by being
    // stopped.
    bool ValidTarget() { return true; }
};

namespace
{
double gTweenTestNow = 0.0;
double TweenTestNow()
{
    return gTweenTestNow;
}
} // namespace

// Runs tweens in two ways: Run steps a coroutine by hand, with no container or manager, while the
// runner tests let a behaviour and the delayed call manager resume it. Both depend on SteadyFrames
// having set the frame's delta first, because a step adds that delta to the elapsed time.
// RecordingTween writes the resulting progress to UIEventLog.
class TweenRunnerTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        gTweenTestNow = 10.0;
        SetTimeSinceStartupSource(&TweenTestNow);
        ResetTimeManagerForTests();
    }
    void TearDown() override
    {
        SetTimeSinceStartupSource(nullptr);
        ResetTimeManagerForTests();
        UITest::TearDown();
    }
    // Frames of 0.1 s until the clock's deltas are steady.
    static void SteadyFrames(float timeScale)
    {
        // The scale stays set after the call. The clock moves 0.4 s in all, but a tween stepped
        // afterwards sees just the last frame's delta of 0.1 s.
        GetTimeManager().SetTimeScale(timeScale);
        for (int32_t i = 0; i < 4; ++i)
        {
            gTweenTestNow += 0.1;
            GetTimeManager().Update();
        }
    }
    static RecordingTween* NewTween(float duration, bool ignoreTimeScale)
    {
        // The object is made without a constructor call, so both fields are filled in here.
        auto* tween = static_cast<RecordingTween*>(KavexObjectNew(gKavexClassSlot<RecordingTween>));
        tween->m_Duration = duration;
        tween->m_IgnoreTimeScale = ignoreTimeScale;
        return tween;
    }
    static std::vector<std::string> Run(RecordingTween* tween, int32_t maxSteps = 10)
    {
        UIEventLog().clear();
        UI::TweenCoroutine* coroutine = UI::TweenCoroutine::New(tween);
        // No time passes between the steps, so they all use the same delta. The limit is needed
        // because a tween whose elapsed time stands still would never finish.
        for (int32_t step = 0; step < maxSteps && coroutine->MoveNext(); ++step)
        {
        }
        return UIEventLog();
    }
};

// Without a container the runner logs one message and leaves the tween alone. With an inactive
// one, which could not run a coroutine, it gives the end value once and keeps no coroutine.
TEST_F(TweenRunnerTest, StartingWithoutAContainerWarnsAndOnAnInactiveOneAppliesTheEndAtOnce)
{
    auto* runner = static_cast<UI::TweenRunner*>(KavexObjectNew(gKavexClassSlot<UI::TweenRunner>));
    {
        // The capture is limited to this block, so it counts the message of this one call.
        ScopedLogCapture log;
        runner->StartTween(NewTween(1.0f, false));
        EXPECT_EQ(log.Count(), 1u);
    }
    EXPECT_TRUE(UIEventLog().empty());

    ::GameObject* inactive = NewObject("Inactive", nullptr, false);
    runner->Init(AddHandler(*inactive, "container"));
    runner->StartTween(NewTween(1.0f, false));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"tween 1.00"}));
    EXPECT_EQ(runner->m_Tween, nullptr) << "no coroutine started";
}

TEST_F(TweenRunnerTest, OnAnActiveContainerTheTweenRunsAsItsCoroutineOneStepPerFrame)
{
    // The started coroutine is resumed by delayed calls, so a manager has to be in its slot before
    // the tween starts.
    auto* delayed = NewRegisteredObject<DelayedCallManager>();
    SetManagerAtIndex(kManagerDelayedCallManager, delayed);
    // Gives the frame its 0.1 s delta before the start, because the first step runs inside
    // StartTween: 0.1 / 0.25 = 0.40.
    SteadyFrames(1.0f);
    ::GameObject* active = NewObject("Active");
    LoggingHandler* container = AddHandler(*active, "container");
    // The coroutine list belongs to the native behaviour behind the managed container, so that is
    // where the test looks for a running coroutine.
    auto* host = static_cast<KavexBehaviour*>(Scripting::GetCachedPtrFromScriptingWrapper(container));
    auto* runner = static_cast<UI::TweenRunner*>(KavexObjectNew(gKavexClassSlot<UI::TweenRunner>));
    runner->Init(container);
    UIEventLog().clear();
    runner->StartTween(NewTween(0.25f, false));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"tween 0.40"})) << "the first step runs at the start";
    EXPECT_NE(runner->m_Tween, nullptr);
    EXPECT_FALSE(host->GetCoroutineList().IsEmpty());
    // Three more steps are expected; the passes after them show that a finished tween sends
    // nothing further.
    for (int32_t frame = 0; frame < 5; ++frame)
    {
        SteadyFrames(1.0f);
        RunDelayedCallPass(kDelayedFramePass);
    }
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"tween 0.40", "tween 0.80", "tween 1.00", "tween 1.00"}));
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());

    // A new tween stops the running one.
    UIEventLog().clear();
    // Two starts give one value each and the pass adds one from the second tween, 3 in all. If the
    // first were still running, there would be 4.
    runner->StartTween(NewTween(1.0f, false));
    runner->StartTween(NewTween(1.0f, false));
    SteadyFrames(1.0f);
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_EQ(UIEventLog().size(), 3u) << "one first step each, then one step of the second";
    runner->StopTween();
    EXPECT_EQ(runner->m_Tween, nullptr);
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
    // Pending calls are dropped before the slot is emptied, so neither outlives this test.
    delayed->ClearAll();
    SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
}

// With a delta of 0.1 and a duration of 0.25, the progress is 0.1 / 0.25 = 0.40, then 0.80, then
// 0.3 / 0.25 = 1.2, cut to 1.00. The loop then ends and the end value is sent once more. With a
// duration of 0 the loop is skipped, which leaves that last value alone.
TEST_F(TweenRunnerTest, TheEndValueComesInTheFirstStepWithoutDurationAndOnceMoreAfterProgressReachesOne)
{
    SteadyFrames(1.0f);
    EXPECT_EQ(Run(NewTween(0.0f, false)), (std::vector<std::string>{"tween 1.00"}));
    EXPECT_EQ(Run(NewTween(0.25f, false)), (std::vector<std::string>{"tween 0.40", "tween 0.80", "tween 1.00", "tween 1.00"}));
}

// At scale 0 the scaled delta is 0, so the progress stays at 0.00 and the limit of 3 steps is what
// ends the run. The unscaled tween still gets 0.1 s a step and runs to its end.
TEST_F(TweenRunnerTest, UnscaledTweensRunWhileTheTimeScaleIsZero)
{
    SteadyFrames(0.0f);
    EXPECT_EQ(Run(NewTween(0.25f, false), 3), (std::vector<std::string>{"tween 0.00", "tween 0.00", "tween 0.00"}));
    EXPECT_EQ(Run(NewTween(0.25f, true)), (std::vector<std::string>{"tween 0.40", "tween 0.80", "tween 1.00", "tween 1.00"}));
}
} // namespace UITests

// Describes RecordingTween to the runtime. Its C++ methods are not virtual; the flags and the
// interface given here are what let it be used as an ITweenValue.
KX_CLASS(UITests::kUITestsImage, "UITests", "RecordingTween", UITests::RecordingTween, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Implements<QuarnEngine::UI::ITweenValue>();
    KX_FIELD(m_Duration)
    KX_FIELD(m_IgnoreTimeScale)
    kx.Method<&Self::TweenValue>("TweenValue", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_ignoreTimeScale>("get_ignoreTimeScale", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_duration>("get_duration", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::ValidTarget>("ValidTarget", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
