// The analytics module's managed notices as the player installs them: the
// session change and the remote-settings events reach the handlers that a
// script subscribed to the managed module's static events, through the
// module's class table, with their values. (Here rather than beside the
// player's notification units: this program runs the test domain, theirs
// must start without one.)
#include <gtest/gtest.h>
#include <vector>
#include "managed/QuarnAnalyticsModule/QuarnAnalyticsModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include "Modules/QuarnAnalytics/RemoteSettings/RemoteSettings.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace AnalyticsNoticeTests
{
inline constexpr const char kAnalyticsNoticeImage[] = "AnalyticsNoticeTests.dll";
namespace Managed = QuarnEngine::AnalyticsModule;

// One call of the session handler with its values copied out, so that they can be compared after
// the notifier has returned.
struct Notice
{
    int32_t state;
    int64_t sessionId;
    int64_t elapsed;
    bool sessionChanged;
};
// The handlers are static and have no object to store into, so they record in these globals. SetUp
// empties them before each test.
std::vector<Notice> gSessionNotices;
std::vector<std::vector<int>> gCompleted;
int gUpdated = 0;
int gBeforeFetch = 0;
std::vector<bool> gConfigUpdated;

// A script's handlers.
struct Recorder : KavexObject
{
    static void SessionStateChanged(Managed::AnalyticsSessionState state, int64_t sessionId, int64_t elapsed, bool sessionChanged)
    {
        gSessionNotices.push_back({state, sessionId, elapsed, sessionChanged});
    }
    static void BeforeFetch() { ++gBeforeFetch; }
    static void Completed(bool fromServer, bool changed, int32_t status)
    {
        // The flags are stored as 0 or 1 next to the status, so (true, false, 304) becomes {1, 0,
        // 304}.
        gCompleted.push_back({fromServer, changed, status});
    }
    static void Updated() { ++gUpdated; }
    static void ConfigUpdated(bool fromServer) { gConfigUpdated.push_back(fromServer); }
};
} // namespace AnalyticsNoticeTests

// Makes the static handlers visible to the runtime. HandlerFor looks them up by these strings, so
// a renamed handler has to be changed in both places.
KX_CLASS(AnalyticsNoticeTests::kAnalyticsNoticeImage, "AnalyticsNoticeTests", "Recorder", AnalyticsNoticeTests::Recorder, KavexObject)
    kx.StaticMethod<&Self::SessionStateChanged>("SessionStateChanged");
    kx.StaticMethod<&Self::BeforeFetch>("BeforeFetch");
    kx.StaticMethod<&Self::Completed>("Completed");
    kx.StaticMethod<&Self::Updated>("Updated");
    kx.StaticMethod<&Self::ConfigUpdated>("ConfigUpdated");
KX_END()

namespace AnalyticsNoticeTests
{
namespace
{
// Wraps a Recorder method in a delegate of the given managed type. The target is null because the
// methods are static. The caller must pair a delegate type with a method of the same parameters,
// since nothing here compares them.
template <class Handler>
Handler* HandlerFor(const char* name)
{
    const KavexMethod* method = Scripting::GetMethod(gKavexClassSlot<Recorder>, name);
    return static_cast<Handler*>(CorlibDelegateCreate(gKavexClassSlot<Handler>, nullptr, method));
}

class AnalyticsScriptNoticesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // Dropped before and after each test, so that a test looks up its classes afresh in the
        // running domain and leaves no table behind for the next one.
        FreeScriptingClassesTables();
        gSessionNotices.clear();
        gCompleted.clear();
        gUpdated = 0;
        gBeforeFetch = 0;
        gConfigUpdated.clear();
    }
    void TearDown() override { FreeScriptingClassesTables(); }
};

TEST_F(AnalyticsScriptNoticesTest, SessionChangesReachTheScriptsHandlersWithTheirFourValues)
{
    // Kept in a variable because the same delegate is needed again to unsubscribe.
    auto* handler = HandlerFor<Managed::SessionStateChangedHandler>("SessionStateChanged");
    Managed::AnalyticsSessionInfo::add_sessionStateChanged(handler);
    // Nothing in the test installs the notifier; finding one shows that static initialization did.
    const SessionStateManagedNotifier notify = GetSessionStateManagedNotifier();
    ASSERT_NE(notify, nullptr) << "installed at static init";
    // This id needs more than 32 bits, so a value cut short on its way to the handler would fail
    // the comparison below.
    notify(kSessionStarted, 0x7ab98578f48402c5, 0, true);
    notify(kSessionPaused, 42, 1800000, false);
    Managed::AnalyticsSessionInfo::remove_sessionStateChanged(handler);
    // Sent after the handler was removed: it must not be recorded, which leaves two notices out of
    // three calls.
    notify(kSessionResumed, 42, 1800000, false);
    ASSERT_EQ(gSessionNotices.size(), 2u);
    EXPECT_EQ(gSessionNotices[0].state, kSessionStarted);
    EXPECT_EQ(gSessionNotices[0].sessionId, 0x7ab98578f48402c5);
    EXPECT_EQ(gSessionNotices[0].elapsed, 0);
    EXPECT_TRUE(gSessionNotices[0].sessionChanged);
    EXPECT_EQ(gSessionNotices[1].state, kSessionPaused);
    EXPECT_EQ(gSessionNotices[1].elapsed, 1800000);
    EXPECT_FALSE(gSessionNotices[1].sessionChanged);
}

TEST_F(AnalyticsScriptNoticesTest, RemoteSettingsEventsReachTheScriptsHandlers)
{
    // Updated and BeforeFetch share one delegate type, as neither takes parameters; separate
    // counters show that each event reaches its own handler.
    auto* updated = HandlerFor<Managed::RemoteSettingsUpdatedHandler>("Updated");
    auto* before = HandlerFor<Managed::RemoteSettingsUpdatedHandler>("BeforeFetch");
    auto* completed = HandlerFor<Managed::RemoteSettingsCompletedHandler>("Completed");
    Managed::RemoteSettings::add_Updated(updated);
    Managed::RemoteSettings::add_BeforeFetchFromServer(before);
    Managed::RemoteSettings::add_Completed(completed);
    const QuarnEngine::Analytics::RemoteSettingsManagedEvents* events = QuarnEngine::Analytics::GetRemoteSettingsManagedEvents();
    ASSERT_NE(events, nullptr) << "installed at static init";
    events->beforeFetchFromServer();
    events->updateCompleted(true, false, 304);
    // The native event carries a flag, but the managed handler has no parameter for it, so only
    // the call itself can be counted.
    events->updated(true);
    Managed::RemoteSettings::remove_Updated(updated);
    Managed::RemoteSettings::remove_BeforeFetchFromServer(before);
    Managed::RemoteSettings::remove_Completed(completed);
    // With all handlers removed this call must change nothing, so gUpdated stays at 1.
    events->updated(true);
    EXPECT_EQ(gBeforeFetch, 1);
    EXPECT_EQ(gCompleted, (std::vector<std::vector<int>>{{1, 0, 304}}));
    EXPECT_EQ(gUpdated, 1);
}

TEST_F(AnalyticsScriptNoticesTest, ConfigSettingsNoticesNeedATargetAndReachItsHandlers)
{
    // A static method of two parameters: the settings object the notice is for, and the flag by
    // address.
    KavexMethod* notice = ManagedMethod(gKavexClassSlot<Managed::RemoteConfigSettings>, "RemoteConfigSettingsUpdated", 2);
    bool fromServer = true;
    // The object is dereferenced to reach its handlers, so a null one raises instead of being
    // ignored.
    EXPECT_EQ(CallManaged(notice, nullptr, {nullptr, &fromServer}).exception, "NullReferenceException");
    auto* settings = static_cast<Managed::RemoteConfigSettings*>(KavexObjectNew(gKavexClassSlot<Managed::RemoteConfigSettings>));
    // An object without subscribers is accepted quietly. Nothing is recorded either, so the list
    // checked at the end holds the single entry from the call after add_Updated.
    EXPECT_EQ(CallManaged(notice, nullptr, {settings, &fromServer}).exception, "");
    settings->add_Updated(HandlerFor<Managed::RemoteConfigSettingsUpdatedHandler>("ConfigUpdated"));
    EXPECT_EQ(CallManaged(notice, nullptr, {settings, &fromServer}).exception, "");
    EXPECT_EQ(gConfigUpdated, std::vector<bool>{true});
    // The object was allocated without running its constructor, so m_Ptr has not been set. Destroy
    // must cope with that and leave it at 0.
    settings->Destroy(); // no listener: nothing to release
    EXPECT_EQ(settings->m_Ptr, 0);
}
} // namespace
} // namespace AnalyticsNoticeTests
