// Lifecycle listeners hear only the calls they implement; the array delegate
// hands each call on to the elements that implement it, in array order.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/RenderPluginDelegate.h"
#include "Platform/Shell/ShellNotifications.h"

namespace
{
// Shared by all recorders of a test, so the order of calls across several plugins can be compared
// and not just the calls of each.
std::vector<std::string> gPluginCalls;

// The order matters, as the expected logs below follow the order of posting.
const char* const kAllLifeCycleNotifications[] = {
    kShellApplicationDidFinishLaunchingNotification, kShellApplicationDidBecomeActiveNotification,
    kShellApplicationWillResignActiveNotification,   kShellApplicationDidEnterBackgroundNotification,
    kShellApplicationWillEnterForegroundNotification, kShellApplicationWillTerminateNotification,
};

void PostAllLifeCycleNotifications()
{
    for (const char* name : kAllLifeCycleNotifications)
        ShellPostNotification(name, nullptr);
}

// Implements the calls it is given and records each under its name.
class RecordingPlugin : public RenderPluginDelegate
{
public:
    RecordingPlugin(const char* name, std::vector<Call> calls) : m_Name(name), m_Calls(std::move(calls)) {}

    // Only this answer depends on the given calls. The overrides below record whatever reaches
    // them, so a caller that doesn't ask Implements first leaves an extra entry in the log and
    // fails the test.
    bool Implements(Call call) const override
    {
        for (Call implemented : m_Calls)
        {
            if (implemented == call)
                return true;
        }
        return false;
    }
    void MainDisplayInited(QuarnDisplaySurfaceBase*) override { Record("mainDisplayInited"); }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) override { Record("before"); }
    void OnAfterMainDisplaySurfaceRecreate() override { Record("after"); }
    void OnFrameResolved() override { Record("resolved"); }
    void DidFinishLaunching(const ShellNotification&) override { Record("didFinishLaunching"); }
    void DidBecomeActive(const ShellNotification&) override { Record("didBecomeActive"); }
    void WillResignActive(const ShellNotification&) override { Record("willResignActive"); }
    void DidEnterBackground(const ShellNotification&) override { Record("didEnterBackground"); }
    void WillEnterForeground(const ShellNotification&) override { Record("willEnterForeground"); }
    void WillTerminate(const ShellNotification&) override { Record("willTerminate"); }

private:
    void Record(const char* call) { gPluginCalls.push_back(std::string(m_Name) + " " + call); }

    // Only the pointer is kept, so the name has to outlive the plugin; the tests pass string
    // literals.
    const char* m_Name;
    std::vector<Call> m_Calls;
};

class RenderPluginDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Observers are process-wide, so they are cleared before a test as well as after it; one
        // left behind could point at a listener that is already gone.
        ResetShellNotificationsForTests();
        gPluginCalls.clear();
    }
    void TearDown() override { ResetShellNotificationsForTests(); }
};

TEST_F(RenderPluginDelegateTest, AListenerObservesOnlyTheCallsItImplementsUntilItGoesAway)
{
    {
        // The inner block ends the listener's life while the test goes on, so the second round of
        // posting shows that nothing is still registered for it.
        RecordingPlugin listener("a", {LifeCycleListener::kWillTerminate, LifeCycleListener::kDidBecomeActive,
                                       LifeCycleListener::kOnFrameResolved});
        RegisterLifeCycleListener(&listener);
        // A null listener is accepted and adds nothing to the log.
        RegisterLifeCycleListener(nullptr);
        PostAllLifeCycleNotifications();
        // The order is that of posting, not of the listener's list, where kWillTerminate comes
        // first. kOnFrameResolved is implemented but leaves no entry, because none of the posted
        // notifications stands for it.
        EXPECT_EQ(gPluginCalls, (std::vector<std::string>{"a didBecomeActive", "a willTerminate"}));
    }
    gPluginCalls.clear();
    PostAllLifeCycleNotifications();
    EXPECT_TRUE(gPluginCalls.empty());
}

TEST_F(RenderPluginDelegateTest, TheArrayForwardsToTheElementsThatImplementACallInArrayOrder)
{
    RecordingPlugin first("first", {LifeCycleListener::kOnFrameResolved, LifeCycleListener::kWillResignActive,
                                    LifeCycleListener::kDidFinishLaunching});
    RecordingPlugin second("second", {LifeCycleListener::kOnFrameResolved, LifeCycleListener::kOnBeforeMainDisplaySurfaceRecreate,
                                      LifeCycleListener::kOnAfterMainDisplaySurfaceRecreate, LifeCycleListener::kWillResignActive,
                                      LifeCycleListener::kDidEnterBackground});
    // The null in the middle has to be skipped without ending the walk, or second would never be
    // called.
    RenderPluginDelegate* const elements[] = {&first, nullptr, &second};
    RenderPluginArrayDelegate array;
    // The count covers the null element too.
    array.SetDelegateArray(elements, 3);

    // Neither element lists this call, yet both record it: the array passes it on without asking
    // Implements.
    array.MainDisplayInited(nullptr); // registers the array itself
    array.OnBeforeMainDisplaySurfaceRecreate(nullptr);
    array.OnAfterMainDisplaySurfaceRecreate();
    array.OnFrameResolved();
    // The surface calls reach only second, since first doesn't list them, while the resolved call
    // reaches both, first before second.
    EXPECT_EQ(gPluginCalls, (std::vector<std::string>{"first mainDisplayInited", "second mainDisplayInited", "second before",
                                                     "second after", "first resolved", "second resolved"}));

    gPluginCalls.clear();
    PostAllLifeCycleNotifications();
    // The elements were never registered themselves, so each entry came through the array and
    // appears once. First lists kDidFinishLaunching, and that notification was posted, but the
    // array doesn't pass it on.
    EXPECT_EQ(gPluginCalls, (std::vector<std::string>{"first willResignActive", "second willResignActive", "second didEnterBackground"}))
        << "the array never hears of the launch's end";
}
} // namespace
