// The analytics session service over a temporary preference store, a fake
// clock, fixed UUIDs and recorders of syncs, the engine's session list and
// the managed notice.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/StringConversion.h"
#include "tests/PlatformDependent/iPhonePlayer/ScopedPreferencesFolder.h"

namespace
{
// One call from the engine's own callback list. Its numbers are unsigned, and it carries the
// session count and the reason, which the managed notice lacks.
struct NativeNotice
{
    int32_t state;
    uint64_t sessionId;
    uint64_t elapsed;
    uint64_t count;
    int32_t reason;
};

// One call of the managed notifier. Id and elapsed time are signed here, and a flag tells whether
// the session is a new one.
struct ManagedNotice
{
    int32_t state;
    int64_t sessionId;
    int64_t elapsed;
    bool sessionChanged;
};

// The fake clock in milliseconds. Tests advance it by hand, so elapsed times can be compared
// exactly.
uint64_t gNowMs = 0;
uint8_t gUuidFill = 0;
int gSyncCount = 0;
core::string gLegacyUserId;
std::vector<NativeNotice> gNative;
std::vector<ManagedNotice> gManaged;

// The clock source reports seconds while the tests count milliseconds: the starting value 100000
// reads as 100.0.
double FakeSeconds()
{
    return static_cast<double>(gNowMs) / 1000.0;
}

// Each UUID is 16 copies of a byte that grows by one per call.
void FakeUuid(uint8_t (&uuid)[16])
{
    // The byte grows before it is used, so the first UUID after a reset to 0 is sixteen 0x01 bytes
    // and the next sixteen 0x02 bytes. Successive sessions therefore get different ids that can be
    // predicted.
    ++gUuidFill;
    memset(uuid, gUuidFill, sizeof(uuid));
}

core::string FakeLegacyUserId()
{
    return gLegacyUserId;
}

// Counts the service's flushes; the file is written only where a test relaunches.
bool CountSync()
{
    ++gSyncCount;
    return true;
}

void RecordManaged(int32_t state, int64_t sessionId, int64_t elapsed, bool sessionChanged)
{
    gManaged.push_back({state, sessionId, elapsed, sessionChanged});
}

void RecordNative(int32_t state, uint64_t sessionId, uint64_t elapsed, uint64_t count, int32_t reason)
{
    gNative.push_back({state, sessionId, elapsed, count, reason});
}

// The service never looks at the queue of loaded objects.
AwakeFromLoadQueue& NoQueue()
{
    return *reinterpret_cast<AwakeFromLoadQueue*>(&gNowMs);
}

class AnalyticsSessionServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gNowMs = 100000;
        gUuidFill = 0;
        gSyncCount = 0;
        gLegacyUserId.clear();
        gNative.clear();
        gManaged.clear();
        // Clock, hooks and both recorders are in place before the service is created, so nothing
        // it does from its first moment on reaches the real clock or the real identifiers.
        SetTimeSinceStartupSource(&FakeSeconds);
        const AnalyticsSessionHooks hooks{&FakeUuid, &FakeLegacyUserId, &CountSync};
        SetAnalyticsSessionHooksForTests(&hooks);
        // The notifier is process-wide and was installed before this test, so it is kept here and
        // put back in TearDown for the tests that follow.
        m_PreviousNotifier = GetSessionStateManagedNotifier();
        SetSessionStateManagedNotifier(&RecordManaged);
        GlobalCallbacks::Get().analyticsSessionStateChanged.Register(&RecordNative);
        CreateAnalyticsSessionService();
    }
    void TearDown() override
    {
        // The service goes first, while its hooks, recorders and clock are still installed.
        // Anything it does on the way out meets the fakes.
        DestroyAnalyticsSessionService();
        GlobalCallbacks::Get().analyticsSessionStateChanged.Unregister(&RecordNative);
        SetAnalyticsSessionHooksForTests(nullptr);
        SetSessionStateManagedNotifier(m_PreviousNotifier);
        SetTimeSinceStartupSource(nullptr);
    }
    // Dereferences the current service without a check, so a test that destroys the service must
    // create another before using this or the helpers below.
    static AnalyticsSessionService& Service() { return *GetAnalyticsSessionService(); }
    // The handlers as the engine's lists call them; firing the lists here
    // would also run other modules' listeners, which need a running player.
    static void LoadScene(int32_t kind) { AnalyticsSessionService::OnSceneLoaded(&Service(), nullptr, NoQueue(), kind); }
    static void Pause(bool paused) { AnalyticsSessionService::OnPlayerPause(&Service(), paused); }
    static void Quit() { AnalyticsSessionService::OnPlayerQuit(&Service()); }
    // A second run of the application: a new service over the stored file.
    static void Relaunch()
    {
        // The order matters. The sync writes the values to the file before the reset drops the
        // loaded copy, and the new service is created last so that it starts from what the file
        // holds.
        DestroyAnalyticsSessionService();
        PlayerPrefsSync();
        ResetPlayerPrefsForTests();
        CreateAnalyticsSessionService();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the temporary folder
    // outlives the service that writes to it.
    ScopedPreferencesFolder m_Preferences;
    SessionStateManagedNotifier m_PreviousNotifier = nullptr;
};

TEST_F(AnalyticsSessionServiceTest, CreateRegistersTheFiveHandlersOnceAndDestroyRemovesThem)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    AnalyticsSessionService* service = GetAnalyticsSessionService();
    ASSERT_NE(service, nullptr);
    // Taken while the fixture's service is already registered. A second create and a second
    // registration must leave this number and the service pointer as they are.
    const uint32_t pauseListeners = callbacks.playerPauseChanged.GetCount();
    CreateAnalyticsSessionService();
    service->RegisterCallbacks();
    EXPECT_EQ(GetAnalyticsSessionService(), service);
    EXPECT_EQ(callbacks.playerPauseChanged.GetCount(), pauseListeners);
    EXPECT_TRUE(callbacks.playerPauseChanged.IsRegistered(&AnalyticsSessionService::OnPlayerPause, service));
    EXPECT_TRUE(callbacks.playerCleanup.IsRegistered(&AnalyticsSessionService::OnPlayerQuit, service));
    EXPECT_TRUE(callbacks.exitPlayMode.IsRegistered(&AnalyticsSessionService::OnExitPlayMode, service));
    EXPECT_TRUE(callbacks.scriptingReset.IsRegistered(&AnalyticsSessionService::OnScriptingReset, service));
    EXPECT_TRUE(callbacks.sceneLoadedAfterAwake.IsRegistered(&AnalyticsSessionService::OnSceneLoaded, service));

    DestroyAnalyticsSessionService();
    EXPECT_EQ(GetAnalyticsSessionService(), nullptr);
    EXPECT_FALSE(callbacks.playerPauseChanged.IsRegistered(&AnalyticsSessionService::OnPlayerPause, service));
    EXPECT_FALSE(callbacks.playerCleanup.IsRegistered(&AnalyticsSessionService::OnPlayerQuit, service));
    EXPECT_FALSE(callbacks.exitPlayMode.IsRegistered(&AnalyticsSessionService::OnExitPlayMode, service));
    EXPECT_FALSE(callbacks.scriptingReset.IsRegistered(&AnalyticsSessionService::OnScriptingReset, service));
    EXPECT_FALSE(callbacks.sceneLoadedAfterAwake.IsRegistered(&AnalyticsSessionService::OnSceneLoaded, service));
    // Leaves a service for TearDown, as the other tests do.
    CreateAnalyticsSessionService();
}

TEST_F(AnalyticsSessionServiceTest, TransitionsFollowTheStateMatrix)
{
    // What a requested change does: nothing, a new session, the same session going on, or the same
    // session with its running time stored.
    enum Outcome
    {
        kSame,
        kNew,
        kContinue,
        kIgnored,
        kAddsTime, // stop or pause
    };
    // Rows are the current state and columns the requested one, both in the order stopped,
    // started, paused, resumed. For example, row 2, column 1 is paused to started, which opens a
    // new session, while row 0, column 2 is a pause after a stop, which is ignored.
    const Outcome matrix[4][4] = {
        {kSame, kNew, kIgnored, kIgnored},
        {kAddsTime, kSame, kAddsTime, kContinue},
        {kAddsTime, kNew, kSame, kContinue},
        {kAddsTime, kNew, kAddsTime, kSame},
    };
    // Indexed by the requested state, so each change is asked for with a reason that fits it.
    const SessionChangeReason reasons[4] = {kSessionReasonExitPlayMode, kSessionReasonSceneLoaded, kSessionReasonPaused,
                                            kSessionReasonResumed};
    for (int from = 0; from < 4; ++from)
    {
        for (int to = 0; to < 4; ++to)
        {
            SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
            // Each of the sixteen pairs gets a fresh service, which begins stopped, so no session
            // or elapsed time leaks from one pair to the next.
            DestroyAnalyticsSessionService();
            CreateAnalyticsSessionService();
            AnalyticsSessionService& service = Service();
            // Walks the service to the wanted state by legal steps: paused goes through started,
            // and resumed goes through started and paused.
            if (from != kSessionStopped)
                service.ChangeState(kSessionStarted, kSessionReasonSceneLoaded);
            gNowMs += 1000;
            if (from == kSessionPaused || from == kSessionResumed)
                service.ChangeState(kSessionPaused, kSessionReasonPaused);
            if (from == kSessionResumed)
                service.ChangeState(kSessionResumed, kSessionReasonResumed);
            ASSERT_EQ(service.GetState(), from);
            // Half a second more makes running and paused states differ. From started or resumed
            // the elapsed time is now 1000 + 500 = 1500 ms, while from paused it stays at the
            // stored 1000 ms.
            gNowMs += 500;
            const uint64_t id = service.GetSessionId();
            const uint64_t elapsed = service.GetSessionElapsedTime();
            // The steps that led to the starting state left notices of their own. Clearing them
            // lets the counts below refer to the one change under test.
            gNative.clear();
            gManaged.clear();

            service.ChangeState(static_cast<AnalyticsSessionState>(to), reasons[to]);
            const Outcome outcome = matrix[from][to];
            if (outcome == kSame || outcome == kIgnored)
            {
                // Both outcomes look the same from outside: the state stays and neither recorder
                // is called. The remaining checks would fail for them, hence the continue.
                EXPECT_EQ(service.GetState(), from);
                EXPECT_TRUE(gNative.empty());
                EXPECT_TRUE(gManaged.empty());
                continue;
            }
            EXPECT_EQ(service.GetState(), to);
            ASSERT_EQ(gNative.size(), 1u);
            ASSERT_EQ(gManaged.size(), 1u);
            EXPECT_EQ(gNative[0].reason, reasons[to]);
            // The managed flag is true for a new session alone; stops, pauses and resumes carry
            // false.
            EXPECT_EQ(gManaged[0].sessionChanged, outcome == kNew);
            if (outcome == kNew)
            {
                EXPECT_NE(service.GetSessionId(), id);
                EXPECT_EQ(service.GetSessionElapsedTime(), 0u);
            }
            else
            {
                EXPECT_EQ(service.GetSessionId(), id);
                // A stop or pause stores the running stretch; a resume from a pause keeps the stored time.
                if (outcome == kAddsTime || from == kSessionPaused)
                {
                    // Paused to stopped comes here as well. No time runs during a pause, so the
                    // stored 1000 ms is kept. The one continuing change left out is started to
                    // resumed, whose elapsed time is not checked.
                    EXPECT_EQ(service.GetSessionElapsedTime(), elapsed);
                }
            }
        }
    }
}

TEST_F(AnalyticsSessionServiceTest, LaunchesCountSessionsAndKeepThePreviousId)
{
    LoadScene(2);
    AnalyticsSessionService& first = Service();
    EXPECT_EQ(first.GetState(), kSessionStarted);
    EXPECT_EQ(first.GetSessionCount(), 1u);
    EXPECT_EQ(first.GetPreviousSessionId(), 0u);
    EXPECT_EQ(PlayerPrefs::GetString("quarn.player_session_count", ""), core::string("1"));
    const uint64_t firstId = first.GetSessionId();
    EXPECT_EQ(PlayerPrefs::GetString("quarn.player_sessionid", ""), UnsignedInt64ToString(firstId));
    // Reading the entry as an integer falls back to the default of -7, which shows that the entry
    // is not stored as a number.
    EXPECT_EQ(PlayerPrefs::GetInt("quarn.player_session_count", -7), -7) << "numbers are stored as text";
    // Starting the session asked for exactly one flush through the hook.
    EXPECT_EQ(gSyncCount, 1);

    Quit();
    Relaunch();
    LoadScene(2);
    // The id comes back from the preference file, since Relaunch destroyed the service that
    // created it.
    EXPECT_EQ(Service().GetPreviousSessionId(), firstId);
    EXPECT_EQ(Service().GetSessionCount(), 2u);
    EXPECT_EQ(PlayerPrefs::GetString("quarn.player_session_count", ""), core::string("2"));
}

TEST_F(AnalyticsSessionServiceTest, UnreadableStoredCountsReadAsZero)
{
    for (const char* stored : {"-3", "abc", ""})
    {
        SCOPED_TRACE(stored);
        DestroyAnalyticsSessionService();
        CreateAnalyticsSessionService();
        // Written after the service was created and before the scene loads, so the count has to be
        // read when the session starts. An unreadable text counts as 0, and the start then stores
        // 0 + 1 = 1.
        PlayerPrefs::SetString("quarn.player_session_count", stored);
        LoadScene(4);
        EXPECT_EQ(PlayerPrefs::GetString("quarn.player_session_count", ""), core::string("1"));
    }
    // The number is read leniently: the leading blank and the plus sign are accepted and reading
    // stops at the x. That gives 41, and the next start stores 42. The same service is used again,
    // so the stored text is read afresh at each start.
    PlayerPrefs::SetString("quarn.player_session_count", " +41x");
    Quit();
    LoadScene(2);
    EXPECT_EQ(PlayerPrefs::GetString("quarn.player_session_count", ""), core::string("42"));
}

TEST_F(AnalyticsSessionServiceTest, AResumeWithinThirtyMinutesContinuesTheSession)
{
    LoadScene(2);
    gNowMs += 2000;
    Pause(true);
    const uint64_t id = Service().GetSessionId();
    EXPECT_EQ(Service().GetSessionElapsedTime(), 2000u);
    // Exactly 30 * 60 * 1000 ms, the longest pause that still continues the session. One
    // millisecond more, further down, starts a new one.
    gNowMs += 1800000;
    EXPECT_EQ(Service().GetSessionElapsedTime(), 2000u) << "paused: the stored value";
    Pause(false);
    EXPECT_EQ(Service().GetSessionId(), id);
    // 2000 ms stored at the pause plus 300 ms since the resume make 2300 ms. The half hour in
    // between is not counted.
    gNowMs += 300;
    EXPECT_EQ(Service().GetSessionElapsedTime(), 2300u) << "resumed: grows with the clock";
    Pause(true);
    gNowMs += 1800001;
    Pause(false);
    EXPECT_NE(Service().GetSessionId(), id);
    EXPECT_EQ(Service().GetSessionElapsedTime(), 0u);
    // Two sessions in all: the first resume continued a session and did not raise the count.
    EXPECT_EQ(Service().GetSessionCount(), 2u);
    ASSERT_FALSE(gManaged.empty());
    EXPECT_TRUE(gManaged.back().sessionChanged);
}

TEST_F(AnalyticsSessionServiceTest, OnlyLoadKindsTwoAndFourStartAndRepeatedStartsAreIgnored)
{
    // Load kinds 0 and 1 leave the service stopped and send no notice.
    LoadScene(0);
    LoadScene(1);
    EXPECT_EQ(Service().GetState(), kSessionStopped);
    EXPECT_TRUE(gNative.empty());
    LoadScene(4);
    EXPECT_EQ(Service().GetState(), kSessionStarted);
    const uint64_t id = Service().GetSessionId();
    // The session is already started, so the other accepted kind neither changes the id nor sends
    // a second notice.
    LoadScene(2);
    EXPECT_EQ(Service().GetSessionId(), id);
    EXPECT_EQ(gNative.size(), 1u);
}

TEST_F(AnalyticsSessionServiceTest, AfterAQuitPausesAreIgnoredAndASecondQuitReachesOnlyTheEngine)
{
    LoadScene(2);
    gNowMs += 700;
    Quit();
    EXPECT_EQ(Service().GetState(), kSessionStopped);
    EXPECT_EQ(Service().GetSessionElapsedTime(), 700u);
    gNative.clear();
    gManaged.clear();
    // A pause and a resume after the stop must not bring the session back; a new one begins with a
    // scene load.
    Pause(true);
    Pause(false);
    EXPECT_TRUE(gNative.empty());
    // A repeated quit still tells the engine's list, with the stored 700 ms and the count of 1,
    // but the managed side hears nothing. The other stop handlers send nothing at all when already
    // stopped, as the next test shows for a scripting reset.
    Quit();
    ASSERT_EQ(gNative.size(), 1u);
    EXPECT_EQ(gNative[0].state, kSessionStopped);
    EXPECT_EQ(gNative[0].reason, kSessionReasonQuit);
    EXPECT_EQ(gNative[0].elapsed, 700u);
    EXPECT_EQ(gNative[0].count, 1u);
    EXPECT_TRUE(gManaged.empty());
}

TEST_F(AnalyticsSessionServiceTest, NoticesCarryTheStateIdStoredElapsedAndNewSessionFlag)
{
    LoadScene(2);
    gNowMs += 1500;
    Pause(true);
    gNowMs += 100;
    Pause(false);
    gNowMs += 250;
    AnalyticsSessionService::OnExitPlayMode(&Service());
    ASSERT_EQ(gManaged.size(), 4u);
    ASSERT_EQ(gNative.size(), 4u);
    // Read once at the end and expected in all four notices, because none of the later changes
    // opens a new session.
    const int64_t id = static_cast<int64_t>(Service().GetSessionId());
    // Elapsed times follow the stored value: 1500 ms at the pause, still 1500 at the resume
    // because the 100 ms of pause do not count, and 1500 + 250 = 1750 at the stop.
    const ManagedNotice expected[] = {{kSessionStarted, id, 0, true},
                                      {kSessionPaused, id, 1500, false},
                                      {kSessionResumed, id, 1500, false},
                                      {kSessionStopped, id, 1750, false}};
    const int32_t reasons[] = {kSessionReasonSceneLoaded, kSessionReasonPaused, kSessionReasonResumed, kSessionReasonExitPlayMode};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(gManaged[i].state, expected[i].state);
        EXPECT_EQ(gManaged[i].sessionId, expected[i].sessionId);
        EXPECT_EQ(gManaged[i].elapsed, expected[i].elapsed);
        EXPECT_EQ(gManaged[i].sessionChanged, expected[i].sessionChanged);
        EXPECT_EQ(gNative[i].state, expected[i].state);
        EXPECT_EQ(gNative[i].sessionId, static_cast<uint64_t>(id));
        EXPECT_EQ(gNative[i].elapsed, static_cast<uint64_t>(expected[i].elapsed));
        EXPECT_EQ(gNative[i].count, 1u);
        EXPECT_EQ(gNative[i].reason, reasons[i]);
    }
    AnalyticsSessionService::OnScriptingReset(&Service());
    EXPECT_EQ(gNative.size(), 4u) << "already stopped";
}

TEST_F(AnalyticsSessionServiceTest, CloudUserIdComesFromTheStoreTheLegacyFileOrANewUuid)
{
    // One start situation of the store and the legacy source, with the id expected from it and the
    // number of flushes.
    struct Case
    {
        const char* stored; // null: no entry
        const char* legacy;
        const char* expected;
        int syncs;
    };
    // An id taken from the store or the legacy source causes no flush; a generated one causes one.
    // The generated text comes from sixteen 0x01 bytes, each written with its low digit first,
    // which gives "10" sixteen times.
    const Case cases[] = {
        {"5d41402abc4b2a76b9719d911017c592", "ffff", "5d41402abc4b2a76b9719d911017c592", 0},
        {"00000000000000000000000000000000", "legacy-id", "legacy-id", 0},
        {nullptr, "00000000000000000000000000000000", "00000000000000000000000000000000", 0},
        {nullptr, "", "10101010101010101010101010101010", 1},
        {"00000000000000000000000000000000", "", "10101010101010101010101010101010", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Drops the entry that the case before it stored, so a null entry really means that there
        // is none.
        ResetPlayerPrefsForTests();
        if (c.stored)
            PlayerPrefs::SetString("quarn.cloud_userid", c.stored);
        gLegacyUserId = c.legacy;
        // Restarting the byte makes the generating cases produce the same id, whatever ran before.
        gUuidFill = 0;
        gSyncCount = 0;
        EXPECT_EQ(AnalyticsSessionService::GetCloudUserId(), core::string(c.expected));
        // Whatever the origin, the id is in the store afterwards, so a later call finds it there.
        EXPECT_EQ(PlayerPrefs::GetString("quarn.cloud_userid", "none"), core::string(c.expected));
        EXPECT_EQ(gSyncCount, c.syncs);
    }
    // Every call reads the store again.
    PlayerPrefs::SetString("quarn.cloud_userid", "changed");
    EXPECT_EQ(AnalyticsSessionService::GetCloudUserId(), core::string("changed"));
}

TEST_F(AnalyticsSessionServiceTest, SessionIdIsCityHashOfTheUuidWithoutTheTopBit)
{
    // The UUID of sixteen 0x01 bytes.
    gUuidFill = 0;
    // The leading digit 7 shows the top bit clear. The id therefore stays positive as the signed
    // 64-bit value that the managed notice takes.
    EXPECT_EQ(GenerateSessionId(), 0x7ab98578f48402c5ull);
}
} // namespace
