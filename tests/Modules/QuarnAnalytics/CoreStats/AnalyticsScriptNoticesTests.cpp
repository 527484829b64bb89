// The analytics module's managed notices as the player installs them: the
// session change and the remote-settings events reach the managed statics
// through the module's class table, with their values. The table's slots are
// pointed at recording methods of a test class, as the managed module's own
// methods would receive the calls. (Here rather than beside the player's
// notification units: this program runs the test domain, theirs must start
// without one.)
#include <gtest/gtest.h>
#include <vector>
#include "Modules/QuarnAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/QuarnAnalytics/RemoteSettings/RemoteSettings.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "artifacts/iOS/codegenerator/QuarnAnalyticsScriptingClasses.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace AnalyticsNoticeTests
{
inline constexpr const char kAnalyticsNoticeImage[] = "AnalyticsNoticeTests.dll";

// One session call as the managed side received it. The calls are kept in arrival order and
// compared after the notifier has returned, so the recording methods need no assertions of their
// own.
struct Notice
{
    int32_t state;
    int64_t sessionId;
    int64_t elapsed;
    bool sessionChanged;
};
std::vector<Notice> gSessionNotices;
std::vector<std::vector<int>> gCompleted;
std::vector<bool> gUpdated;
int gBeforeFetch = 0;

// Stands in for the managed classes. The methods are static and take KavexBoolean where a native
// caller passes bool, and each converts back to bool before storing, so the expectations can be
// written with plain C++ values.
struct Recorder : KavexObject
{
    static void SessionStateChanged(int32_t state, int64_t sessionId, int64_t elapsed, KavexBoolean sessionChanged)
    {
        gSessionNotices.push_back({state, sessionId, elapsed, static_cast<bool>(sessionChanged)});
    }
    static void BeforeFetch() { ++gBeforeFetch; }
    static void UpdateCompleted(KavexBoolean fromServer, KavexBoolean changed, int32_t status)
    {
        // The two flags widen to int so that one vector holds all three arguments: (true, false,
        // 304) is stored as {1, 0, 304}.
        gCompleted.push_back({static_cast<bool>(fromServer), static_cast<bool>(changed), status});
    }
    static void Updated(KavexBoolean fromServer) { gUpdated.push_back(static_cast<bool>(fromServer)); }
};
} // namespace AnalyticsNoticeTests

// Registers Recorder under the image, namespace and class name that RecorderMethod looks up. The
// method strings below must match the ones SetUp asks for, since the lookup goes by name.
KX_CLASS(AnalyticsNoticeTests::kAnalyticsNoticeImage, "AnalyticsNoticeTests", "Recorder", AnalyticsNoticeTests::Recorder, KavexObject)
    kx.StaticMethod<&Self::SessionStateChanged>("SessionStateChanged");
    kx.StaticMethod<&Self::BeforeFetch>("BeforeFetch");
    kx.StaticMethod<&Self::UpdateCompleted>("UpdateCompleted");
    kx.StaticMethod<&Self::Updated>("Updated");
KX_END()

namespace AnalyticsNoticeTests
{
namespace
{
// Finds a registered method by name. An unknown class gives nullptr instead of a lookup on a null
// class, and SetUp's last assertion turns that into a failure.
ScriptingMethodPtr RecorderMethod(const char* name)
{
    KavexClass* klass = KavexClassFromName(KavexFindImage(kAnalyticsNoticeImage), "AnalyticsNoticeTests", "Recorder");
    return klass ? Scripting::GetMethod(klass, name) : nullptr;
}

class AnalyticsScriptNoticesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The domain has to exist before the class lookups below, which search its images.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // The tables are freed on both sides of a test, so the pointers to Recorder stay in the
        // table for the length of one test.
        FreeScriptingClassesTables();
        gSessionNotices.clear();
        gCompleted.clear();
        gUpdated.clear();
        gBeforeFetch = 0;
        QuarnAnalyticsScriptingClasses* table = GetQuarnAnalyticsScriptingClasses();
        ASSERT_NE(table, nullptr);
        table->AnalyticsSessionInfo_CallSessionStateChanged = RecorderMethod("SessionStateChanged");
        table->RemoteSettings_RemoteSettingsBeforeFetchFromServer = RecorderMethod("BeforeFetch");
        table->RemoteSettings_RemoteSettingsUpdateCompleted = RecorderMethod("UpdateCompleted");
        table->RemoteSettings_RemoteSettingsUpdated = RecorderMethod("Updated");
        ASSERT_NE(table->AnalyticsSessionInfo_CallSessionStateChanged, nullptr);
    }
    void TearDown() override { FreeScriptingClassesTables(); }
};

TEST_F(AnalyticsScriptNoticesTest, SessionChangesReachTheManagedStaticWithTheirFourValues)
{
    // The notifier is fetched and not set here: the test checks the one that is already in place
    // when the program runs.
    const SessionStateManagedNotifier notify = GetSessionStateManagedNotifier();
    ASSERT_NE(notify, nullptr) << "installed at static init";
    // The two calls differ in all four arguments. The first id needs the full 64 bits, so a cut to
    // 32 bits would show, and 42 against 1800000 would reveal a swap of id and elapsed time.
    notify(kSessionStarted, 0x7ab98578f48402c5, 0, true);
    notify(kSessionPaused, 42, 1800000, false);
    ASSERT_EQ(gSessionNotices.size(), 2u);
    EXPECT_EQ(gSessionNotices[0].state, kSessionStarted);
    EXPECT_EQ(gSessionNotices[0].sessionId, 0x7ab98578f48402c5);
    EXPECT_EQ(gSessionNotices[0].elapsed, 0);
    EXPECT_TRUE(gSessionNotices[0].sessionChanged);
    EXPECT_EQ(gSessionNotices[1].state, kSessionPaused);
    EXPECT_EQ(gSessionNotices[1].elapsed, 1800000);
    EXPECT_FALSE(gSessionNotices[1].sessionChanged);
}

TEST_F(AnalyticsScriptNoticesTest, RemoteSettingsEventsReachTheManagedStatics)
{
    const QuarnEngine::Analytics::RemoteSettingsManagedEvents* events = QuarnEngine::Analytics::GetRemoteSettingsManagedEvents();
    ASSERT_NE(events, nullptr) << "installed at static init";
    events->beforeFetchFromServer();
    // The flags differ, so passing them in the wrong order would record {0, 1, 304} and fail the
    // comparison below.
    events->updateCompleted(true, false, 304);
    events->updated(true);
    EXPECT_EQ(gBeforeFetch, 1);
    EXPECT_EQ(gCompleted, (std::vector<std::vector<int>>{{1, 0, 304}}));
    EXPECT_EQ(gUpdated, std::vector<bool>{true});
}
} // namespace
} // namespace AnalyticsNoticeTests
