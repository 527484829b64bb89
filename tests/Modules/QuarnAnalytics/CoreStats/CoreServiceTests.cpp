/*
 * Drives the analytics core service through its settings checks, session changes, configuration
 * cycle and the events that these queue. Event tests start a service with OnSessionStateChanged
 * and ApplyAnalyticsConfig and then compare the recorded names and JSON. Configuration tests let a
 * worker thread read files or post a request, wait for the job it hands over and run that job on
 * the test's thread. Saved values stay in the fixture's folder from one service to the next, so
 * the order of runs inside a test matters: the first one installs and later ones find that
 * installation. Process-wide switches that a test changes, such as batch mode, are put back before
 * it ends.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>
#include <string>
#include <vector>
#include "Classes/QuarnWebRequestDelegate.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/WebRequestShell.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/CommandLine.h"
#include "PlatformDependent/iPhonePlayer/AdvertisingIdentifier.h"
#include "tests/Modules/QuarnAnalytics/CoreStats/CoreServiceTestSupport.h"
#include "tests/PlatformDependent/iPhonePlayer/ScopedPreferencesFolder.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LoopbackHTTPServer.h"

namespace CoreServiceTests
{
using namespace CoreServiceTestSupport;

TEST_F(CoreServiceTest, ConfigureFromSettingsRefusesIncompleteOrUnsafeSettingsAndKeepsTheState)
{
    // One set of connect settings, whether it is accepted, and the folder flags that result.
    struct Case
    {
        const char* configUrl;
        const char* eventUrl;
        bool testMode;
        int32_t initMode;
        bool accepted;
        uint32_t folderFlags;
    };
    const Case cases[] = {
        {"", "https://e.example/ev", true, 0, false, 0},
        {"https://c.example/cfg", "", true, 0, false, 0},
        {"http://c.example/cfg", "https://e.example/ev", true, 0, false, 0},
        {"http://127.0.0.1.evil/cfg", "https://e.example/ev", true, 0, false, 0},
        {"https://c.example/cfg", "https://e.example/ev", false, 0, false, 0}, // batch mode: not interactive
        {"http://127.0.0.1:8080/cfg", "http://localhost/ev", true, 0, true, 0},
        {"https://c.example/cfg", "http://[::1]:9/ev", true, 1, true, 1},
        {"https://c.example/cfg", "https://e.example/ev", true, 2, true, 2},
        {"https://c.example/cfg", "https://e.example/ev", true, 7, true, 0},
    };
    const bool batchmode = IsBatchmode();
    // Batch mode is on for all cases, so acceptance depends on test mode, which the fifth case
    // switches off.
    SetBatchmode(true);
    for (const Case& c : cases)
    {
        // An accepted case leaves the service prepared, so each case needs a new one to show that
        // a refusal keeps kNotStarted.
        delete m_Service;
        m_Service = new TestAnalytics();
        m_Settings->m_ConfigUrl = c.configUrl;
        m_Settings->m_EventUrl = c.eventUrl;
        m_Settings->m_TestMode = c.testMode;
        m_Settings->m_TestInitMode = c.initMode;
        EXPECT_EQ(m_Service->ConfigureFromSettings(), c.accepted) << c.configUrl << " " << c.eventUrl;
        EXPECT_EQ(m_Service->GetState(), c.accepted ? kPrepared : kNotStarted) << c.configUrl;
        EXPECT_EQ(m_Service->GetFolderFlags(), c.folderFlags) << c.initMode;
    }
    SetBatchmode(batchmode);
    // The event URL of the last case, which was accepted.
    EXPECT_EQ(m_Service->GetOldEventUrl(), core::string("https://e.example/ev"));
    // With no settings object at all, configuring is refused in the same way as with incomplete
    // settings.
    DropConnectSettings();
    delete m_Service;
    m_Service = new TestAnalytics();
    EXPECT_FALSE(m_Service->ConfigureFromSettings());
}

TEST_F(CoreServiceTest, AnEmptyCloudProjectIdGivesALocalAppIdFromTheProductGuid)
{
    PlayerSettings* player = NewRegisteredObject<PlayerSettings>();
    // Four different words, so that a change in their order would show in the text. Each gives
    // eight hexadecimal digits, 32 in all.
    player->m_ProductGUID = GUID(0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u);
    SetManagerAtIndex(kManagerPlayerSettings, player);
    m_Settings->m_ConfigUrl = "https://c.example/cfg";
    m_Settings->m_EventUrl = "https://e.example/ev";
    m_Settings->m_TestMode = true;
    ASSERT_TRUE(m_Service->ConfigureFromSettings());
    const std::string appId = m_Service->GetAppId().c_str();
    // The id is the prefix "local." followed by the same 32 digits, and the common header repeats
    // it.
    EXPECT_EQ(appId, std::string("local.") + m_Service->GetProductGuidText().c_str());
    EXPECT_EQ(m_Service->GetProductGuidText().size(), 32u);
    EXPECT_EQ(m_Service->GetProductGuidText(), core::string("11111111222222223333333344444444"));
    EXPECT_EQ(m_Service->GetCommonHeader().appId, m_Service->GetAppId());
    EXPECT_EQ(m_Service->GetCommonHeader().platformId, 8u);
    // The service is deleted before the player settings it was configured from are destroyed. A
    // new one then takes its place in the fixture.
    delete m_Service;
    m_Service = nullptr;
    SetManagerAtIndex(kManagerPlayerSettings, nullptr);
    DestroySingleObject(player);
    m_Service = new TestAnalytics();
}

TEST_F(CoreServiceTest, AppliedConfigurationSetsVersionScheduleAndEnabledState)
{
    UseTestModeSettings();
    ASSERT_TRUE(m_Service->ConfigureFromSettings());
    ASSERT_TRUE(m_Service->RequestStateChange(kRunning));
    EXPECT_EQ(m_Service->GetState(), kAwaitingConfig);
    BaseAnalyticsEvent waiting("waiting", 0);
    // While the configuration is awaited an event is accepted, with a result of 1, and held in the
    // pending list.
    ASSERT_EQ(m_Service->QueueEvent(waiting, false), 1u);
    EXPECT_EQ(m_Service->GetPendingCount(), 1u);

    // "enabled" set to false makes the apply step pause the service and throw away what was
    // waiting. The protocol version of 0 is taken over as the event version and is not treated as
    // missing.
    m_Service->ApplyConnectForTests(R"({"connect":{"enabled":false,"protocol_version":0}})");
    m_Service->ApplyAnalyticsConfig();
    EXPECT_EQ(m_Service->GetState(), kPaused);
    EXPECT_EQ(m_Service->GetPendingCount(), 0u);
    EXPECT_EQ(m_Service->GetEventVersion(), 0u);
    BaseAnalyticsEvent dropped("dropped", 0);
    // Once the configuration has switched the service off, an event is refused with 0 and not held
    // for later.
    EXPECT_EQ(m_Service->QueueEvent(dropped, false), 0u);
}

TEST_F(CoreServiceTest, StoppedForExitPlayModePausesAndOtherStopsStop)
{
    UseTestModeSettings();
    StartRunningService(42);
    EXPECT_EQ(m_Service->GetCommonHeader().sessionId, 42u);
    ASSERT_EQ(m_Service->GetState(), kRunning);
    // A resume while running is refused by the transition table.
    EXPECT_FALSE(m_Service->RequestStateChange(kRunning));
    // Leaving play mode is a stop the service can return from, so it becomes a pause and the
    // resume below works. The quit at the end leads to kStopped.
    m_Service->OnSessionStateChanged(kSessionStopped, 42, 0, 1, kSessionReasonExitPlayMode);
    EXPECT_EQ(m_Service->GetState(), kPaused);
    m_Service->OnSessionStateChanged(kSessionResumed, 42, 0, 1, kSessionReasonResumed);
    EXPECT_EQ(m_Service->GetState(), kRunning);
    m_Service->OnSessionStateChanged(kSessionStopped, 42, 0, 1, kSessionReasonQuit);
    EXPECT_EQ(m_Service->GetState(), kStopped);
}

TEST_F(CoreServiceTest, AppRunningFollowsTheConfiguredIntervalsThenTheHourly)
{
    struct Case
    {
        const char* connect;
        std::vector<double> sentAt;
    };
    // Times count from the first update at 1.0. With [60,300] the sends come at 1 + 60 = 61, 61 +
    // 300 = 361 and 361 + 300 = 661, so the last interval repeats. With an empty list the interval
    // is an hour: 1 + 3600 = 3601.
    const Case cases[] = {
        {R"({"connect":{"app_running_timeout_in_sec":[60,300]}})", {61.0, 361.0, 661.0}},
        {nullptr, {3601.0}}, // no intervals at all
    };
    for (const Case& c : cases)
    {
        delete m_Service;
        m_Service = new TestAnalytics();
        if (c.connect != nullptr)
            m_Service->ApplyConnectForTests(c.connect);
        else
            m_Service->GetConnectConfig().appRunningTimeoutInSec.clear();
        m_Service->ApplyAnalyticsConfig();
        std::vector<double> sent;
        size_t seen = 0;
        // Steps one second at a time to 700, or to 3700 for the case with a single send, which has
        // to get past the hour.
        for (double t = 1.0; t <= 700.0 || (c.sentAt.size() == 1 && t <= 3700.0); t += 1.0)
        {
            m_Service->UpdateRunningTime(t);
            // A grown pending list means that this step sent the event, so t is the time of
            // sending.
            if (m_Service->GetPendingCount() != seen)
            {
                seen = m_Service->GetPendingCount();
                sent.push_back(t);
            }
        }
        EXPECT_EQ(sent, c.sentAt) << (c.connect != nullptr ? c.connect : "none");
        ASSERT_FALSE(m_Service->PendingTypes().empty());
        EXPECT_EQ(m_Service->PendingTypes().front(), "analytics.appRunning.v1");
        EXPECT_NE(m_Service->PendingJSON(0).find("\"duration\":"), std::string::npos);
    }
}

TEST(LocalTimeOffset, AZoneOneHourEastWithoutDaylightSavingGivesMinusOneHour)
{
    const char* previous = std::getenv("TZ");
    // Copied before setenv, which may overwrite or release the text that getenv points to.
    const std::string saved = previous != nullptr ? previous : "";
    // The sign in a POSIX zone is reversed: "UTC-1" lies one hour east of UTC. The result is UTC
    // minus local time, hence -3600000 ms.
    setenv("TZ", "UTC-1", 1);
    tzset();
    EXPECT_EQ(QuarnEngine::Analytics::GetLocalTimeOffsetMs(), -3600000);
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(QuarnEngine::Analytics::GetLocalTimeOffsetMs(), 0);
    // A variable that was not set before is removed, not set to an empty text, and tzset makes the
    // C library read the zone again.
    if (previous != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
} // namespace CoreServiceTests

namespace CoreServiceTests
{
TEST_F(CoreServiceTest, LifecycleEventsFollowInstallationSessionEngineAndApplicationVersion)
{
    UseTestModeSettings();
    StartRunningService(7);
    ASSERT_EQ(m_Service->GetState(), kRunning);
    // A first run finds no saved values, so it reports the installation and the device after the
    // session start.
    EXPECT_EQ(m_Service->QueuedNames(), std::vector<std::string>({"appStart", "appInstall", "deviceInfo"}));
    EXPECT_NE(m_Service->queued[0].find("\"previous_sessionid\":"), std::string::npos);
    EXPECT_NE(m_Service->queued[1].find("\"quarn_ver\":"), std::string::npos);
    EXPECT_NE(m_Service->queued[1].find("\"app_ver\":"), std::string::npos);
    EXPECT_TRUE(m_Service->GetPersistentValues().appInstalled);
    // The values are saved in the service's folder during the start, which is what lets the next
    // run recognise this installation.
    const std::string valuesPath = std::string(m_Service->GetDispatcherService().GetServiceFolder().c_str()) + "/values";
    EXPECT_TRUE(std::filesystem::exists(valuesPath));

    // Same device and versions: only the session start.
    StartRunningService(8);
    EXPECT_EQ(m_Service->QueuedNames(), std::vector<std::string>({"appStart"}));

    // An engine update: the stored engine version and hash belong to the old engine.
    PersistentValues& values = m_Service->GetPersistentValues();
    values.engineVersion = "0.0.1";
    // Flipping one bit always gives a hash different from the current one, so the next run sees
    // the device information as changed and sends it again.
    values.appInfoHash ^= 1;
    // The edits live in memory until saved here; the next service reads them from the file.
    m_Service->SaveAnalyticsValues();
    StartRunningService(9);
    const std::vector<std::string> names = m_Service->QueuedNames();
    ASSERT_EQ(names, std::vector<std::string>({"appStart", "appUpdate", "deviceInfo"}));
    EXPECT_NE(m_Service->queued[1].find("\"quarn_ver\":"), std::string::npos);
    // The application's version still matches the stored one, so the update event leaves it out.
    EXPECT_EQ(m_Service->queued[1].find("\"app_ver\":"), std::string::npos);

    // An application update: only the application's version is reported.
    m_Service->GetPersistentValues().appVersion = "0.0.1";
    m_Service->GetPersistentValues().appInfoHash ^= 1;
    m_Service->SaveAnalyticsValues();
    StartRunningService(10);
    ASSERT_EQ(m_Service->QueuedNames(), std::vector<std::string>({"appStart", "appUpdate", "deviceInfo"}));
    EXPECT_EQ(m_Service->queued[1].find("\"quarn_ver\":"), std::string::npos) << m_Service->queued[1];
    EXPECT_NE(m_Service->queued[1].find("\"app_ver\":"), std::string::npos) << m_Service->queued[1];
    // The run replaced the outdated version with the current one, which is why the next start is
    // back to the session event alone.
    EXPECT_NE(m_Service->GetPersistentValues().appVersion, core::string("0.0.1"));
    StartRunningService(11);
    EXPECT_EQ(m_Service->QueuedNames(), std::vector<std::string>({"appStart"}));

    // Pause and stop.
    m_Service->queued.clear();
    m_Service->OnSessionStateChanged(kSessionPaused, 11, 0, 1, kSessionReasonPaused);
    EXPECT_EQ(m_Service->GetState(), kPaused);
    m_Service->OnSessionStateChanged(kSessionResumed, 11, 0, 1, kSessionReasonResumed);
    m_Service->OnSessionStateChanged(kSessionStopped, 11, 0, 1, kSessionReasonQuit);
    // The list depends on order: appRunning comes right after appPause and right before appStop,
    // and dispatcherStats closes the list once the service stops.
    EXPECT_EQ(m_Service->QueuedNames(),
              std::vector<std::string>(
                  {"appPause", "appRunning", "appResume", "appRunning", "appStop", "dispatcherStats"}));
    EXPECT_EQ(m_Service->GetState(), kStopped);
}

// Answers like a platform that has an identifier and allows tracking. The text is a literal, so
// the pointer stays valid after the call.
void KnownAdvertisingId(const char** identifier, bool* trackingEnabled)
{
    *identifier = "ad-42";
    *trackingEnabled = true;
}

// A recording service whose tracking limit and session flag tests set.
struct AdsIdAnalytics : TestAnalytics
{
    void SetTrackingLimited(bool limited) { m_TrackingLimited = limited; }
    // Sets the flag and asks directly, so the conditions can be tried without starting a session.
    void AskAsNewSession(bool newSession)
    {
        m_NewSession = newSession;
        RequestAdsIdIfNeeded();
    }
};

TEST_F(CoreServiceTest, AdvertisingIdIsAskedOnlyForANewInteractiveSessionWithAdsOn)
{
    struct Case
    {
        const char* what;
        bool source, adsEnabled, batchmode, newSession;
        bool sent;
    };
    // The second case meets all four conditions. Each of the others changes exactly one of them,
    // so each condition is shown to be enough to stop the request.
    const Case cases[] = {
        {"no advertising id on this platform", false, true, false, true, false},
        {"an id from the source", true, true, false, true, true},
        {"ads switched off", true, false, false, true, false},
        {"batch mode", true, true, true, true, false},
        {"no new session", true, true, false, false, false},
    };
    const bool batchmode = IsBatchmode();
    // A service of its own, used for all cases; the recorded list is therefore cleared before each
    // question.
    AdsIdAnalytics service;
    service.forward = false;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.source)
            SetAdvertisingIdentifierSource(&KnownAdvertisingId);
        else
            ResetAdvertisingIdentifierSource();
        m_Settings->GetAdsSettings().SetEnabledRaw(c.adsEnabled);
        SetBatchmode(c.batchmode);
        service.queued.clear();
        service.AskAsNewSession(c.newSession);
        ASSERT_EQ(service.queued.size(), c.sent ? 1u : 0u);
        if (c.sent)
        {
            EXPECT_NE(service.queued[0].find(R"("msg":{"ts":0,"adsid":"ad-42","ads_tracking":true})"),
                      std::string::npos)
                << service.queued[0];
        }
    }
    // Both switches are process-wide and would otherwise carry over into later tests.
    SetBatchmode(batchmode);
    ResetAdvertisingIdentifierSource();
}

TEST_F(CoreServiceTest, AdvertisingIdPrecedesTheSessionEventsUnlessTrackingIsLimited)
{
    UseTestModeSettings();
    m_Settings->GetAdsSettings().SetEnabledRaw(true);
    SetAdvertisingIdentifierSource(&KnownAdvertisingId);
    for (const bool limited : {false, true})
    {
        SCOPED_TRACE(limited ? "tracking limited" : "tracking allowed");
        delete m_Service;
        AdsIdAnalytics* service = new AdsIdAnalytics();
        m_Service = service;
        service->forward = false;
        // Set before the session starts and the configuration is applied, so the limit holds when
        // the service decides about the identifier.
        service->SetTrackingLimited(limited);
        service->OnSessionStateChanged(kSessionStarted, 11, 0, 1, kSessionReasonSceneLoaded);
        service->ApplyAnalyticsConfig();
        // The second run finds the first one's installation and device.
        const std::vector<std::string> expected =
            limited ? std::vector<std::string>({"appStart"})
                    : std::vector<std::string>({"deviceInfo", "appStart", "appInstall", "deviceInfo"});
        // With tracking allowed, the first deviceInfo carries the advertising id and goes ahead of
        // appStart; the one at the end is the ordinary device report.
        EXPECT_EQ(service->QueuedNames(), expected);
        // Checks the first event in both rounds: the identifier must be there when tracking is
        // allowed and missing when it is limited.
        EXPECT_EQ(service->queued[0].find("adsid") != std::string::npos, !limited) << service->queued[0];
    }
    ResetAdvertisingIdentifierSource();
}

TEST_F(CoreServiceTest, XrDeviceInfoFollowsDeviceInfoOnlyWithAnEnabledVRDevice)
{
    UseTestModeSettings();
    BuildSettings* build = NewRegisteredObject<BuildSettings>();
    SetManagerAtIndex(kManagerBuildSettings, build);
    StartRunningService(21);
    // The build lists no VR device yet, so no xrDeviceInfo follows.
    EXPECT_EQ(m_Service->QueuedNames(), std::vector<std::string>({"appStart", "appInstall", "deviceInfo"}));

    // The list is the build's own (a non-const member), read when "deviceInfo" is filled.
    const_cast<dynamic_array<core::string>&>(build->GetEnabledVRDevices()).push_back(core::string("Oculus"));
    // Without the changed hash the second run would find the same device and send neither
    // deviceInfo nor xrDeviceInfo.
    m_Service->GetPersistentValues().appInfoHash ^= 1;
    m_Service->SaveAnalyticsValues();
    StartRunningService(22);
    ASSERT_EQ(m_Service->QueuedNames(), std::vector<std::string>({"appStart", "deviceInfo", "xrDeviceInfo"}));
    EXPECT_NE(m_Service->queued[1].find(R"("vr_devices":["Oculus"])"), std::string::npos) << m_Service->queued[1];
    EXPECT_NE(m_Service->queued[2].find("analytics.xrDeviceInfo.v"), std::string::npos) << m_Service->queued[2];

    // The service goes first, then the manager slot is emptied, and the build settings are
    // destroyed last, so neither still points to them.
    delete m_Service;
    m_Service = nullptr;
    SetManagerAtIndex(kManagerBuildSettings, nullptr);
    DestroySingleObject(build);
    m_Service = new TestAnalytics();
}

TEST_F(CoreServiceTest, PersistedValuesUseThePreferenceWithoutFileStorage)
{
    // Keeps the saved text out of the real preferences for the length of this test.
    ScopedPreferencesFolder preferences;
    // No configuration ran, so the file-storage flag is off.
    m_Service->GetPersistentValues().configEtag = "etag-1";
    m_Service->SaveAnalyticsValues();
    EXPECT_NE(std::string(PlayerPrefs::GetString("quarn.analytics_values", core::string()).c_str()).find("etag-1"),
              std::string::npos);
    // Cleared in memory first, so the "etag-1" found after loading can come from the preference
    // alone.
    m_Service->GetPersistentValues().configEtag = "";
    m_Service->LoadAnalyticsValues();
    EXPECT_EQ(m_Service->GetPersistentValues().configEtag, core::string("etag-1"));
}
} // namespace CoreServiceTests

namespace CoreServiceTests
{
// Waits for the cloud job thread to hand the service a main-thread job.
bool WaitForJob(TestAnalytics& service)
{
    // Gives the worker about 5 seconds at most. The result is taken from the job count and not
    // from the loop, so a job that arrives during the last sleep still counts.
    for (int i = 0; i < 500 && service.JobCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return service.JobCount() != 0;
}

TEST_F(CoreServiceTest, ConfigurationCycleReadsTheCacheRequestsAndAppliesTheConnectSection)
{
    UseTestModeSettings();
    m_Service->forward = false;
    m_Service->RegisterCallbacks(); // the "analytics" and "prefs" listeners
    EXPECT_NE(m_Service->GetPrefsListener().GetStore(), nullptr);
    // Starting the session also starts the read of the cached file on the worker; the service
    // waits in kAwaitingConfig until its job has run.
    m_Service->OnSessionStateChanged(kSessionStarted, 5, 0, 1, kSessionReasonSceneLoaded);
    ASSERT_EQ(m_Service->GetState(), kAwaitingConfig);
    ASSERT_TRUE(WaitForJob(*m_Service)); // the cached file was read (there is none yet)
    const std::string folder = m_Service->GetDispatcherService().GetServiceFolder().c_str();
    {
        std::ofstream config(folder + "/config");
        // Written after the first read found nothing and before the request is made, so what is
        // applied later must come from the second read.
        config << R"({"connect":{"protocol_version":0,"limit_user_tracking":true,)"
                  R"("events":{"limits":{"analytics.x.v0":{"enabled":false}}}},)"
                  R"("analytics":{"events":{"custom_event":{"max_num_of_items":2}}}})";
    }
    // The request: one line of the common header. Its post to the loopback
    // port fails, which reads the cached file again and applies it.
    m_Service->RunJobs();
    const std::string body = m_Service->RequestBody();
    // rfind with position 0 can match only at the very start, so the check below is a test for a
    // prefix.
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.rfind("{\"common\":{\"appid\":", 0), 0u) << body;
    // The one line break is the last character, so the body is a single complete line.
    EXPECT_EQ(body.find('\n'), body.size() - 1);
    EXPECT_NE(body.find("\"t_since_start\":"), std::string::npos);
    // The failed post ends in another job. Until that job runs, the configuration just read is not
    // applied.
    ASSERT_TRUE(WaitForJob(*m_Service));
    m_Service->RunJobs();
    EXPECT_EQ(m_Service->GetState(), kRunning);
    EXPECT_EQ(m_Service->GetEventVersion(), 0u);
    EXPECT_TRUE(m_Service->IsTrackingLimited());
    // Follows from limit_user_tracking in the file: the header then carries this text in place of
    // a device id.
    EXPECT_EQ(m_Service->GetCommonHeader().deviceId, core::string("unknown"));
    // The event is listed as disabled under "limits"; the limit goes by the full name with its
    // version.
    EXPECT_FALSE(m_Service->IsEventEnabledByConfig(core::string("analytics.x.v0")));
    EXPECT_EQ(m_Service->GetAnalyticsConfig().events.customEvent.maxNumOfItems, 2u);
    // Unregistering also takes the store away from the prefs listener, the reverse of the check
    // near the top.
    m_Service->UnregisterCallbacks();
    EXPECT_EQ(m_Service->GetPrefsListener().GetStore(), nullptr);
}

// The request over the real web request path to a loopback server: the
// configured URL, then "config_end_point" from the answer; the answer's ETag
// becomes "config_etag".
TEST_F(CoreServiceTest, ConfigRequestPostsTheHeaderLineWithItsHeadersAndKeepsTheAnswersETag)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    std::string secondUrl;
    // The answer names a URL of this same server, whose address is known only once it runs. The
    // text is therefore captured by reference and filled in below, before the first request.
    LoopbackHTTPServer server([&secondUrl](const std::string&) {
        const std::string body = "{\"connect\":{\"config_end_point\":\"" + secondUrl + "\"}}";
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", body, "ETag: \"e7\"\r\n")};
    });
    // The real web request path, taken down again (service first) whatever the outcome.
    struct RealWebRequests
    {
        // Holds the fixture's pointer by reference, so the destructor can delete the service and
        // leave null for TearDown.
        explicit RealWebRequests(TestAnalytics*& service) : service(service)
        {
            GetQuarnWebRequestManager().Initialize();
            SetWebRequestTransportFactoryForTests(nullptr);
            InstallWebRequestShellFunctions();
        }
        ~RealWebRequests()
        {
            // The service may still have requests under way, so it goes before the shell functions
            // and the manager it uses.
            delete service;
            service = nullptr;
            SetWebRequestShellFunctions(nullptr);
            if (!wasInitialized)
                GetQuarnWebRequestManager().Shutdown();
        }
        TestAnalytics*& service;
        // The initialiser runs before the constructor's body, so this records the state before
        // Initialize was called there. The manager is shut down only if this test brought it up.
        const bool wasInitialized = GetQuarnWebRequestManager().IsInitialized();
    } web(m_Service);
    // The web object is declared after the server and is therefore destroyed first, so the server
    // outlives the requests made to it.
    secondUrl = server.Url("/second");
    UseTestModeSettings();
    m_Settings->m_ConfigUrl = server.Url("/config").c_str();
    m_Service->forward = false;
    m_Service->RegisterCallbacks();
    StartRunningServiceKeeping();

    std::vector<std::string> requests = server.Requests();
    // A single request takes the service to running: the new end point from the answer is kept but
    // not asked at once.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST /config HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_EQ(LoopbackHTTPServer::HeaderOf(requests[0], "Accept"), "*/*");
    EXPECT_EQ(LoopbackHTTPServer::HeaderOf(requests[0], "Content-Type"), "application/json");
    EXPECT_EQ(LoopbackHTTPServer::BodyOf(requests[0]), m_Service->RequestBody());
    // The quotation marks belong to the ETag's value and are stored with it.
    EXPECT_EQ(m_Service->GetPersistentValues().configEtag, core::string("\"e7\""));
    EXPECT_EQ(m_Service->GetConnectConfig().configEndPoint, core::string(secondUrl.c_str()));

    // The second post must go to the end point from the first answer and no longer to the
    // configured URL.
    m_Service->PostConfigRequestAgain();
    for (int i = 0; i < 500 && server.Requests().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].rfind("POST /second HTTP/1.1\r\n", 0), 0u) << requests[1];
    EXPECT_EQ(LoopbackHTTPServer::HeaderOf(requests[1], "If-None-Match"), ""); // no request carries the ETag back
    m_Service->UnregisterCallbacks();
}

TEST_F(CoreServiceTest, WithoutStartUpInitialisationNoRequestIsMadeAndTheServiceWaits)
{
    UseTestModeSettings();
    // The switch is off before the session starts, so the cached file is still read on the worker
    // but its job makes no request.
    m_Settings->GetAnalyticsSettings().m_InitializeOnStartup = false;
    m_Service->OnSessionStateChanged(kSessionStarted, 5, 0, 1, kSessionReasonSceneLoaded);
    ASSERT_TRUE(WaitForJob(*m_Service));
    m_Service->RunJobs();
    EXPECT_TRUE(m_Service->RequestBody().empty());
    EXPECT_EQ(m_Service->GetState(), kAwaitingConfig);
    // No further job is waiting, so the service stays in kAwaitingConfig with nothing left to move
    // it on.
    EXPECT_EQ(m_Service->JobCount(), 0u);
}
} // namespace CoreServiceTests

namespace CoreServiceTests
{
// The cloud worker reads changing documents into its records while the main
// thread takes the handed-over copies (run under ThreadSanitizer).
TEST_F(CoreServiceTest, SectionsReadOnTheWorkerReachTheMainThreadOnlyThroughTheHandOver)
{
    UseTestModeSettings();
    m_Service->forward = false;
    m_Service->RegisterCallbacks();
    StartRunningServiceKeeping();
    const std::string folder = m_Service->GetDispatcherService().GetServiceFolder().c_str();
    // Both sections carry the round's number, so a value left over from the round before would be
    // noticed: in round 3 each must read 3.
    for (int round = 1; round <= 12; ++round)
    {
        {
            // The stream closes at the end of this block, so the whole text is in the file before
            // the worker is asked to read it.
            std::ofstream config(folder + "/config");
            config << "{\"connect\":{\"protocol_version\":" << round << "},\"analytics\":{\"events\":{\"custom_event\":"
                   << "{\"max_num_of_items\":" << round << "}}}}";
        }
        // Clears the mark left by the previous round, so the service treats the coming document as
        // not yet applied.
        m_Service->SetAppliedForTests(false);
        ASSERT_TRUE(m_Service->GetDispatcherService().ReadFileAsync(core::string("config")));
        ASSERT_TRUE(WaitForJob(*m_Service)) << round;
        // The new values are checked after the job has run on this thread, since that is where the
        // worker's copies are taken over.
        m_Service->RunJobs();
        EXPECT_EQ(m_Service->GetEventVersion(), static_cast<uint32_t>(round));
        EXPECT_EQ(m_Service->GetAnalyticsConfig().events.customEvent.maxNumOfItems, static_cast<uint32_t>(round));
    }
}
} // namespace CoreServiceTests
