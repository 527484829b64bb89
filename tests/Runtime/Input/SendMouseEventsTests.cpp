// The InputLegacy mouse-event hook: it dispatches to managed code only while
// the world plays and the build settings ask for mouse events.
#include <gtest/gtest.h>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/SendMouseEvents.h"
#include "Runtime/Misc/BuildSettings.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
int32_t gCalls = 0;
int32_t gMode = -1;

struct SendMouseEvents : KavexObject
{
    static void DoSendMouseEvents(int32_t mode)
    {
        ++gCalls;
        gMode = mode;
    }
};
} // namespace

KX_CLASS("QuarnEngine.InputLegacyModule.dll", "QuarnEngine", "SendMouseEvents", SendMouseEvents, KavexObject)
    KX_STATIC(DoSendMouseEvents)
KX_END()

namespace
{
class SendMouseEventsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        gCalls = 0;
        gMode = -1;
    }
    void TearDown() override
    {
        ResetMouseEventsHookForTests();
        ObjectModelTest::TearDown();
    }
};

TEST_F(SendMouseEventsTest, DispatchesOnlyWhilePlayingWithBuildSettingsThatUseMouseEvents)
{
    SetMouseEventsHook(&SendMouseEventsIfUsed);
    EXPECT_EQ(GetMouseEventsHook(), &SendMouseEventsIfUsed);

    // Not playing; then playing without build settings.
    RunMouseEventsHook();
    SetIsWorldPlaying(true);
    RunMouseEventsHook();
    EXPECT_EQ(gCalls, 0);

    BuildSettings* settings = NewRegisteredObject<BuildSettings>();
    SetManagerAtIndex(kManagerBuildSettings, settings);
    ASSERT_TRUE(settings->UsesOnMouseEvents());
    RunMouseEventsHook();
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gMode, 1);

    SetIsWorldPlaying(false);
    RunMouseEventsHook();
    EXPECT_EQ(gCalls, 1);

    // Without a hook the step does nothing.
    SetIsWorldPlaying(true);
    ResetMouseEventsHookForTests();
    RunMouseEventsHook();
    EXPECT_EQ(gCalls, 1);
}
} // namespace
