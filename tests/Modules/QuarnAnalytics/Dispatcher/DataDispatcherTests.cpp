/*
 * Drives a DataDispatcher through a real archive folder, a job scheduler and a scripted web
 * transport, then checks the requests it sent, the folders left and its statistics. A test
 * archives containers, calls Start, and waits on the listener's counters while WaitFor runs the
 * main thread's jobs. Time is faked: gNow drives retry waits and shutdown, while gWallMs drives
 * timestamps and expiry, so tests step over long waits at once. The fakes are globals read from
 * several threads, hence atomic, and SetUp resets them for each test.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsClock.h"
#include "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler.h"
#include "Modules/QuarnAnalytics/Dispatcher/DataDispatcher.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/Utilities/StringConversion.h"
#include "tests/Modules/QuarnAnalytics/DispatchTestSupport.h"
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"

namespace DataDispatcherTests
{
using namespace QuarnEngine::Analytics;

// Seconds, as read by the dispatcher's waits. It moves only when a test or ShutdownThread's
// destructor adds to it.
std::atomic<double> gNow{0.0};
// Shutdown reads the clock once as it begins and once a poll: counting the
// reads of its thread lets a test wait for its polls instead of sleeping.
std::atomic<std::thread::id> gShutdownThread{};
std::atomic<int> gShutdownClockReads{0};
double FakeNow()
{
    // Reads by the main and job threads are left out, so the count tells how far Shutdown alone
    // has come.
    if (std::this_thread::get_id() == gShutdownThread.load())
        gShutdownClockReads.fetch_add(1);
    return gNow.load();
}
// A fixed start time lets the request_ts header be compared exactly.
constexpr uint64_t kWallMs = 1700000000000ull;
std::atomic<uint64_t> gWallMs{kWallMs};
uint64_t FakeWallMs() { return gWallMs.load(); }
uint64_t FakeMonotonicMs() { return 0; }

struct Listener : IDataDispatcherListener
{
    // Counts the calls and returns 0: the counter starts at 0 and grows, so the value before the
    // add is not negative.
    int OnDispatcherDrained() override { return drained.fetch_add(1) < 0 ? 1 : 0; }
    void OnRequestSent(const core::string&, const core::string&, uint32_t) override
    {
        // fetch_add gives the value before the add, so one is added to make the first request
        // count as 1.
        const int count = sent.fetch_add(1) + 1;
        if (onSent)
            onSent(count);
    }
    void OnResponseReceived(const core::string&, const core::string&, uint32_t, uint32_t) override
    {
        answered.fetch_add(1);
    }
    void OnContainerReceived(const core::string&, const dynamic_array<core::string>&, dynamic_array<uint32_t>) override {}
    std::atomic<int> drained{0};
    std::atomic<int> sent{0};
    std::atomic<int> answered{0};
    // On the job thread, before the request is posted; the count of requests sent so far.
    std::function<void(int)> onSent;
};

// Shuts the dispatcher down on a thread of its own. Its end is awaited with
// the clock moving on, so a shutdown that waits too long fails the test
// rather than hanging it.
class ShutdownThread
{
public:
    explicit ShutdownThread(DataDispatcher& dispatcher)
    {
        // Cleared before the thread exists, and the thread stores its id before it calls Shutdown,
        // so that Shutdown's very first clock read is counted.
        gShutdownClockReads = 0;
        m_Thread = std::thread([this, &dispatcher] {
            gShutdownThread = std::this_thread::get_id();
            dispatcher.Shutdown();
            m_Done = true;
        });
    }
    ~ShutdownThread()
    {
        // Adds 10 fake seconds each real millisecond, which soon passes any interval of a few
        // seconds. The 20 s limit is in real time, since the fake clock is the one being pushed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!m_Done.load() && std::chrono::steady_clock::now() < deadline)
        {
            gNow = gNow.load() + 10;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!m_Done.load())
        {
            // The dispatcher cannot be destroyed under a running Shutdown.
            fprintf(stderr, "DataDispatcher::Shutdown did not end even with the clock moving on\n");
            std::abort();
        }
        // The join must come before the id is cleared, as the thread still counts its reads by it.
        // A later thread may be given the same id, and its reads must not be counted.
        m_Thread.join();
        gShutdownThread = std::thread::id();
    }
    bool IsDone() const { return m_Done.load(); }

private:
    std::atomic<bool> m_Done{false};
    std::thread m_Thread;
};

// For the job thread, which must not run the main thread's jobs as WaitFor does.
template <class Condition>
bool SpinUntil(Condition condition)
{
    // Gives up after 10 s, so a condition that stays false lets the job thread go on and the test
    // fail at its own checks instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// Owns the whole chain of archive folder, scheduler, listener and dispatcher. The dispatcher is
// initialised but not started, so a test can still change m_Config and fill the archive before it
// calls Start.
class DataDispatcherTest : public WebRequestTest
{
protected:
    void SetUp() override
    {
        WebRequestTest::SetUp();
        gNow = 1000.0;
        gShutdownClockReads = 0;
        gWallMs = kWallMs;
        m_PreviousClock = GetTimeSinceStartupSource();
        // Both fake clocks are in place before the dispatcher is initialised, so it does not mix
        // real and fake times. The earlier source is kept for TearDown.
        SetTimeSinceStartupSource(&FakeNow);
        SetAnalyticsClockSourcesForTests(&FakeWallMs, &FakeMonotonicMs);
        m_Archive = m_Folder + "/archive";
        std::filesystem::create_directories(m_Archive);
        m_Config.format1URL = "http://collect.test/v1";
        m_Config.otherFormatsURL = "http://collect.test/v2";
        // Wide defaults: up to 100 events and no byte limit, so a test's events share a request
        // unless it lowers these.
        m_Config.eventsPerRequest = 100;
        m_Config.kilobytesPerRequest = 0;
        ASSERT_TRUE(m_Scheduler.Start());
        m_Dispatcher.SetListener(&m_Listener);
        ASSERT_TRUE(m_Dispatcher.Initialize(m_Archive.c_str(), m_Buffer, sizeof(m_Buffer), &m_Scheduler));
    }
    void TearDown() override
    {
        // The dispatcher goes first because it still needs the scheduler, the fake clocks and the
        // request factory while it shuts down. Only then are the globals put back for the next
        // test.
        m_Dispatcher.Shutdown();
        m_Scheduler.Stop();
        SetRestWebRequestFactoryForTests(nullptr);
        SetTimeSinceStartupSource(m_PreviousClock);
        SetAnalyticsClockSourcesForTests(nullptr, nullptr);
        WebRequestTest::TearDown();
    }
    // A container folder in the archive with these events.
    std::string Archive(const std::vector<std::string>& events, const char* header = "{\"h\":1}", const char* key = "")
    {
        // Goes through EventContainer itself, so the folder has the layout the dispatcher reads.
        // The returned name starts with a numeric id, then a dot and a session part; ids grow from
        // one container to the next, which the ordering tests rely on.
        EventContainer container;
        container.SetRoot(m_Archive.c_str());
        container.SetSessionHeader(header);
        container.SetGroupKey(key);
        for (const std::string& event : events)
            container.AddEvent(event.c_str(), 0);
        EXPECT_TRUE(container.Save());
        return container.GetFolderName().c_str();
    }
    bool WaitForAnswers(int count)
    {
        // The answer count alone is not enough: the listener may be told before the dispatcher has
        // dealt with the answer. Waiting for it to leave the sending state as well lets a test
        // read the outcome.
        return WaitFor([&] {
            return m_Listener.answered.load() >= count &&
                   m_Dispatcher.GetDispatchState() != DataDispatcher::kDispatchSending;
        });
    }
    size_t ArchiveCount() const
    {
        size_t count = 0;
        // Counts folders only; plain files lying in the archive do not matter.
        for (const auto& entry : std::filesystem::directory_iterator(m_Archive))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }
    // Shuts down (a waiting request may be sent once more then), empties the
    // archive and the transport's log and initialises afresh.
    void Restart()
    {
        // The order matters: Shutdown may send and answer once more, so the transport's log, the
        // folders and the answer count are cleared after it. Tests also rely on the statistics
        // starting from zero here: one case expects 2 bad events and the next expects 1, not 3.
        m_Dispatcher.Shutdown();
        TakeTestWebAttempts();
        std::filesystem::remove_all(m_Archive);
        std::filesystem::create_directories(m_Archive);
        ASSERT_TRUE(m_Dispatcher.Initialize(m_Archive.c_str(), m_Buffer, sizeof(m_Buffer), &m_Scheduler));
        m_Listener.answered = 0;
    }
    // The config is passed by address, so it has to outlive the dispatcher's use of it.
    bool Start() { return m_Dispatcher.Start(&m_Config, m_ExtraHeaders); }

    std::string m_Archive;
    TimeSinceStartupSource m_PreviousClock = nullptr;
    char m_Buffer[2048];
    DispatchConfig m_Config;
    WebRequestRestHeaderMap m_ExtraHeaders;
    CloudJobScheduler m_Scheduler;
    Listener m_Listener;
    // Declared last and so destroyed first, while the buffer, config, scheduler and listener it
    // was given pointers to still exist.
    DataDispatcher m_Dispatcher;
};

std::string BlockId(const std::string& body)
{
    // Hash128 takes its two seeds from a and b and writes the result back into them, so both must
    // be zero beforehand to match the header.
    uint64_t a = 0;
    uint64_t b = 0;
    SpookyHash::Hash128(body.data(), body.size(), &a, &b);
    return Hash128ToString(Hash128(a, b)).c_str();
}

TEST_F(DataDispatcherTest, BodyFormatsAndHeadersAreExact)
{
    struct Case
    {
        uint32_t defaultFormat;
        const char* key;
        const char* url;
        const char* body;
    };
    // Format 1 puts the header and the events into one object, with the events separated by commas
    // and no array brackets. Format 2 writes one JSON text per line, header first, with a newline
    // after the last. A key of the form "3|URL" overrides the default format: each event goes
    // alone and bare to that URL.
    const Case cases[] = {
        {1, "", "http://collect.test/v1", "{\"header\":{\"h\":1},\"events\":{\"a\":1},{\"b\":2}}"},
        {2, "", "http://collect.test/v2", "{\"common\":{\"h\":1}}\n{\"a\":1}\n{\"b\":2}\n"},
        {1, "3|http://127.0.0.1:9/x", "http://127.0.0.1:9/x", "{\"a\":1}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200); });
        // Initialises afresh for each case, so that counts such as data_retry_count and
        // continuous_request start at 1 again.
        ASSERT_NO_FATAL_FAILURE(Restart());
        m_Config.defaultBodyFormat = c.defaultFormat;
        Archive({"{\"a\":1}", "{\"b\":2}"}, "{\"h\":1}", c.key);
        ASSERT_TRUE(Start());
        // With the own-URL key the two events make two requests of one event each; otherwise both
        // go in one request with an event_count of 2.
        const int requests = c.key[0] == '3' ? 2 : 1;
        ASSERT_TRUE(WaitForAnswers(requests));
        const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
        ASSERT_EQ(attempts.size(), static_cast<size_t>(requests));
        const TestWebAttempt& first = attempts[0];
        EXPECT_EQ(first.url, c.url);
        EXPECT_EQ(first.body, c.body);
        EXPECT_EQ(first.Header("Accept"), "*/*");
        EXPECT_EQ(first.Header("Content-Type"), "application/json");
        EXPECT_EQ(first.Header("event_count"), requests == 2 ? "1" : "2");
        // The id is the hash of the exact body bytes, so a change in spacing or a final newline
        // changes it too.
        EXPECT_EQ(first.Header("data_block_id"), BlockId(c.body));
        EXPECT_EQ(first.Header("expired_session_dropped"), "0");
        EXPECT_EQ(first.Header("data_retry_count"), "1");
        EXPECT_EQ(first.Header("continuous_request"), "1");
        EXPECT_EQ(first.Header("request_ts"), std::to_string(kWallMs));
        // The folder is deleted on another thread after the answer, so its removal is awaited
        // rather than checked once.
        EXPECT_TRUE(WaitFor([&] { return ArchiveCount() == 0; }));
    }
}

TEST_F(DataDispatcherTest, GatheringFollowsBudgetsSessionsKeysAndSkipsBadEvents)
{
    // The wrapping adds 8 characters: big is 1508 bytes, above a one-kilobyte budget by itself,
    // and mid is 598, which fits alone while two make 1196 and do not.
    const std::string big = "{\"x\":\"" + std::string(1500, 'x') + "\"}";
    const std::string mid = "{\"x\":\"" + std::string(590, 'x') + "\"}";
    struct Container
    {
        const char* header;
        const char* key;
        std::vector<std::string> events;
    };
    struct Case
    {
        const char* name;
        uint32_t kilobytes;
        uint32_t events;
        std::vector<Container> containers;
        // event_count of each request, in order.
        std::vector<std::string> counts;
        uint32_t badEvents;
    };
    // The first event of a request is taken whatever its size, or an oversized one would block the
    // archive for good. Three big events make 4524 bytes, more than the 2048 of m_Buffer, and
    // still go in one request when the budget is 0. Containers share a request only while session
    // header and group key stay the same.
    const Case cases[] = {
        {"first event over the budget goes alone", 1, 10, {{"{}", "", {big, "{\"s\":1}"}}}, {"1", "1"}, 0},
        {"a later event that reaches the budget waits", 1, 10, {{"{}", "", {mid}}, {"{}", "", {mid}}}, {"1", "1"}, 0},
        {"0 kilobytes has no byte limit", 0, 10, {{"{}", "", {big, big, big}}}, {"3"}, 0},
        {"0 events means one", 0, 0, {{"{}", "", {"{\"a\":1}", "{\"b\":1}"}}}, {"1", "1"}, 0},
        {"a new session ends the request", 0, 10, {{"{\"h\":1}", "", {"{}"}}, {"{\"h\":2}", "", {"{}"}}}, {"1", "1"}, 0},
        {"a new group key ends the request", 0, 10, {{"{}", "2", {"{}"}}, {"{}", "", {"{}"}}}, {"1", "1"}, 0},
        {"events that are not objects are skipped", 0, 10, {{"{}", "", {"{\"a\":1}", "oops", "[1]"}}}, {"1"}, 2},
        {"own-URL events are checked too", 0, 10, {{"{}", "3|http://127.0.0.1:9/x", {"not json", "{\"a\":1}"}}}, {"1"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200); });
        ASSERT_NO_FATAL_FAILURE(Restart());
        m_Config.defaultBodyFormat = 2;
        m_Config.kilobytesPerRequest = c.kilobytes;
        m_Config.eventsPerRequest = c.events;
        for (const Container& container : c.containers)
            Archive(container.events, container.header, container.key);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitForAnswers(static_cast<int>(c.counts.size())));
        // An empty archive shows that skipped events do not keep their folder alive: bad events
        // are gone along with the sent ones.
        ASSERT_TRUE(WaitFor([&] { return ArchiveCount() == 0; }));
        const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
        ASSERT_EQ(attempts.size(), c.counts.size());
        for (size_t i = 0; i < attempts.size(); ++i)
            EXPECT_EQ(attempts[i].Header("event_count"), c.counts[i]) << i;
        // Read after the archive is empty, when the job thread has finished counting this case's
        // events.
        EXPECT_EQ(m_Dispatcher.GetStatistics().badEvents, c.badEvents);
    }
}

TEST_F(DataDispatcherTest, AnswersDeleteOrKeepTheData)
{
    struct Case
    {
        TestWebResponse answer;
        bool deleted;
        // The request fails to start: answered at once as a transport error.
        bool refused = false;
    };
    // A 404 deletes the data just as a 200 does, since sending it again would not help. 408 and
    // 429 are client errors too, but passing ones, so they keep the data like a 503 or a failed
    // connection.
    const Case cases[] = {
        {WebAnswer(200), true},  {WebAnswer(404), true},  {WebAnswer(503), false},
        {WebAnswer(408), false}, {WebAnswer(429), false}, {WebFailure(kWebErrorCannotConnectToHost), false},
        {WebAnswer(200), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.refused ? -1 : c.answer.status);
        TestWebResponse answer = c.answer;
        SetTestWebScript([answer](const TestWebAttempt&) { return answer; });
        // Set on every pass, since a null factory brings the normal requests back after a refused
        // case. A request still waiting from the case before may meet this script in Restart,
        // which then discards its traces.
        SetRestWebRequestFactoryForTests(c.refused ? &RefusingWebRequest : nullptr);
        ASSERT_NO_FATAL_FAILURE(Restart());
        Archive({"{\"a\":1}"});
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitForAnswers(1));
        // Kept data leaves the dispatcher waiting for a retry; deleted data leaves it idle, as
        // this was the only container.
        EXPECT_EQ(m_Dispatcher.GetDispatchState(),
                  c.deleted ? DataDispatcher::kDispatchIdle : DataDispatcher::kDispatchWaiting);
        EXPECT_EQ(ArchiveCount(), c.deleted ? 0u : 1u);
        if (c.refused)
        {
            // A refused request does not reach the transport, so no attempt is logged, yet the
            // listener still gets its answer, with 0 as the response code.
            EXPECT_TRUE(TakeTestWebAttempts().empty());
            EXPECT_EQ(m_Dispatcher.GetStatistics().lastResponse, 0u);
        }
    }
}

TEST_F(DataDispatcherTest, RetryWaitsFollowTheIntervalsAndTheResentBodyIsTheSame)
{
    struct Case
    {
        std::vector<int32_t> intervals;
        std::vector<uint32_t> waits;
    };
    // After the last interval is used it repeats: 5, 10, 20 and then 20 again. An interval of 0 is
    // replaced by 60 s, and an empty list gives 60 s each time.
    const Case cases[] = {
        {{5, 10, 20}, {5, 10, 20, 20}},
        {{0, 7}, {60, 7, 7}},
        {{}, {60, 60}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.waits.size());
        SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(503); });
        ASSERT_NO_FATAL_FAILURE(Restart());
        // m_Config lives on between the cases, so the intervals of the case before must go first.
        m_Config.retryIntervalsSeconds.clear();
        for (int32_t interval : c.intervals)
            m_Config.retryIntervalsSeconds.push_back(interval);
        Archive({"{\"a\":1}"});
        ASSERT_TRUE(Start());
        for (size_t i = 0; i < c.waits.size(); ++i)
        {
            ASSERT_TRUE(WaitForAnswers(static_cast<int>(i) + 1));
            ASSERT_TRUE(WaitFor([&] { return m_Dispatcher.GetWaitLength() != 0; }));
            EXPECT_EQ(m_Dispatcher.GetWaitLength(), c.waits[i]);
            // Stops one second short of the due time: with a wait of 5 the clock moves by 4, and
            // Tick must leave the wait as it is. The next second makes the retry due, and the
            // second Tick sends it.
            gNow = gNow.load() + c.waits[i] - 1;
            m_Dispatcher.Tick();
            EXPECT_EQ(m_Dispatcher.GetWaitLength(), c.waits[i]);
            gNow = gNow.load() + 1;
            m_Dispatcher.Tick();
        }
        const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
        // At least, not exactly: the last Tick has released one more retry, which may or may not
        // be in the log by now.
        ASSERT_GE(attempts.size(), c.waits.size());
        EXPECT_EQ(attempts[1].Header("data_retry_count"), "2");
        // The same body and block id on a retry let both attempts be recognised as one block of
        // data; only data_retry_count goes up.
        EXPECT_EQ(attempts[1].Header("data_block_id"), attempts[0].Header("data_block_id"));
        EXPECT_EQ(attempts[1].body, attempts[0].body);
    }
}

TEST_F(DataDispatcherTest, BackToBackRequestsPauseAtTheLimit)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200); });
    m_Config.eventsPerRequest = 1;
    // Three events at one per request: two go out back to back, then the limit of 2 forces a 30 s
    // pause before the third.
    m_Config.continuousRequestLimit = 2;
    m_Config.continuousRequestPauseSeconds = 30;
    Archive({"{\"a\":1}", "{\"a\":2}", "{\"a\":3}"});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForAnswers(2));
    ASSERT_TRUE(WaitFor([&] { return m_Dispatcher.GetDispatchState() == DataDispatcher::kDispatchWaiting; }));
    EXPECT_EQ(m_Dispatcher.GetWaitLength(), 30u);
    EXPECT_EQ(m_Dispatcher.GetStatistics().continuousLimitReached, 1u);
    gNow = gNow.load() + 30;
    m_Dispatcher.Tick();
    ASSERT_TRUE(WaitForAnswers(3));
    const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[1].Header("continuous_request"), "2");
    EXPECT_EQ(attempts[2].Header("continuous_request"), "1");
    // The pause starts the continuous count again at 1 and is not a retry, so the third request is
    // a first attempt.
    EXPECT_EQ(attempts[2].Header("data_retry_count"), "1");
}

TEST_F(DataDispatcherTest, ResetRetryScheduleRestartsAtTheFirstInterval)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(503); });
    m_Config.retryIntervalsSeconds.clear();
    m_Config.retryIntervalsSeconds.push_back(5);
    m_Config.retryIntervalsSeconds.push_back(10);
    Archive({"{\"a\":1}"});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForAnswers(1));
    gNow = gNow.load() + 5;
    m_Dispatcher.Tick();
    ASSERT_TRUE(WaitForAnswers(2));
    // Waits for 10 in particular, which shows that the second failure has been handled and the
    // schedule has moved past its first interval.
    ASSERT_TRUE(WaitFor([&] { return m_Dispatcher.GetWaitLength() == 10; }));
    // Acts on the wait in progress, not just on the next failure: the current 10 s wait becomes 5
    // s.
    m_Dispatcher.ResetRetrySchedule();
    EXPECT_EQ(m_Dispatcher.GetWaitLength(), 5u);
}

TEST_F(DataDispatcherTest, ShutdownAbortsAHungRequestAfterTheIntervalAndAsksForDrainOnce)
{
    // The held request gets no answer, so an abort is the one thing that can end it.
    SetTestWebScript([](const TestWebAttempt&) { return WebHold(); });
    Archive({"{\"a\":1}"});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return m_Listener.sent.load() == 1; }));
    {
        // The inner scope joins the shutdown thread before the state and the archive are read.
        ShutdownThread shutdown(m_Dispatcher);
        // Its start and two polls read with the clock standing still.
        ASSERT_TRUE(WaitFor([&] { return gShutdownClockReads.load() >= 3; }));
        EXPECT_FALSE(shutdown.IsDone());
        // Moves 2.5 s past the time at which Shutdown began, enough for its default abort
        // interval.
        gNow = gNow.load() + 2.5;
        EXPECT_TRUE(WaitFor([&] { return shutdown.IsDone(); }));
    }
    EXPECT_EQ(m_Dispatcher.GetDispatchState(), DataDispatcher::kDispatchFinished);
    EXPECT_EQ(m_Listener.drained.load(), 1);
    // An aborted request counts as undelivered, so its container stays on disk for a later run.
    EXPECT_EQ(ArchiveCount(), 1u);
}

TEST_F(DataDispatcherTest, ShutdownAbortsAHungRequestInRealTimeWhileTheClockStandsStill)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebHold(); });
    Archive({"{\"a\":1}"});
    // gNow does not move while the test waits here, so only real time can make this one-second
    // interval pass.
    m_Dispatcher.SetShutdownAbortIntervalForTests(1);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return m_Listener.sent.load() == 1; }));
    // Taken before Shutdown starts, so the measured time cannot come out shorter than Shutdown's
    // own wait. The lower bound shows that the request was given its full second.
    const auto begin = std::chrono::steady_clock::now();
    {
        ShutdownThread shutdown(m_Dispatcher);
        EXPECT_TRUE(WaitFor([&] { return shutdown.IsDone(); }));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    EXPECT_EQ(m_Dispatcher.GetDispatchState(), DataDispatcher::kDispatchFinished);
    EXPECT_EQ(ArchiveCount(), 1u);
}

TEST_F(DataDispatcherTest, ShutdownAbortDueBetweenTwoRequestsReachesTheSecond)
{
    SetTestWebScript([](const TestWebAttempt& attempt) {
        return attempt.body.find("{\"a\":2}") != std::string::npos ? WebHold() : WebAnswer(200);
    });
    // One event per request makes two requests out of one container: the first is answered with
    // 200 and the second hangs.
    m_Config.eventsPerRequest = 1;
    Archive({"{\"a\":1}", "{\"a\":2}"});
    // The second request is prepared and the first has ended: the abort
    // interval passes and shutdown polls before the second is posted.
    std::atomic<bool> secondPrepared{false};
    // Set before Start, because the job thread reads it from then on without a lock. It holds the
    // job thread between preparing the second request and posting it.
    m_Listener.onSent = [&](int count) {
        if (count != 2)
            return;
        secondPrepared = true;
        SpinUntil([] { return gShutdownClockReads.load() >= 1; });
        gNow = gNow.load() + 2.5;
        // Waits for two further reads, not one: a read already under way may have returned the old
        // time, but the second starts after the step and sees the interval passed.
        const int reads = gShutdownClockReads.load();
        SpinUntil([&] { return gShutdownClockReads.load() >= reads + 2; });
    };
    ASSERT_TRUE(Start());
    // Shutdown must start while the callback holds the second request; begun earlier, it could end
    // the sending before that request was prepared.
    ASSERT_TRUE(WaitFor([&] { return secondPrepared.load(); }));
    {
        ShutdownThread shutdown(m_Dispatcher);
        EXPECT_TRUE(WaitFor([&] { return shutdown.IsDone(); }));
    }
    EXPECT_EQ(m_Dispatcher.GetDispatchState(), DataDispatcher::kDispatchFinished);
    // The second request's end is its abort.
    EXPECT_EQ(m_Listener.answered.load(), 2);
    // The container still holds the second event, which was not delivered, so its folder remains
    // although the first event was sent.
    EXPECT_EQ(ArchiveCount(), 1u);
}

TEST_F(DataDispatcherTest, ArchivePhaseOrderDuplicatesMarksAndBadFolders)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200); });
    m_Config.eventsPerRequest = 1;
    const std::string first = Archive({"{\"n\":1}"});
    const std::string second = Archive({"{\"n\":2}"});
    // The same id again under another session hash.
    const std::string twin = first.substr(0, first.find('.')) + ".0000abcd";
    // The copy holds the same event, so the first body is the same whichever of the twins is
    // taken.
    std::filesystem::copy(m_Archive + "/" + first, m_Archive + "/" + twin);
    // This container gets an empty file named "d" in its folder, a mark that keeps its event from
    // being sent.
    const std::string marked = Archive({"{\"n\":3}"});
    { std::ofstream(m_Archive + "/" + marked + "/d"); }
    std::filesystem::create_directories(m_Archive + "/junk");
    ASSERT_TRUE(Start());
    // The statistics are the job thread's: read once its state says it is idle.
    ASSERT_TRUE(WaitFor([&] {
        return m_Listener.answered.load() >= 2 && m_Dispatcher.GetDispatchState() == DataDispatcher::kDispatchIdle;
    }));
    const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
    // Five folders lie in the archive, but only two requests leave: the second twin, the marked
    // folder and the junk folder send nothing.
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_NE(attempts[0].body.find("{\"n\":1}"), std::string::npos);
    EXPECT_NE(attempts[1].body.find("{\"n\":2}"), std::string::npos);
    const DataDispatcher::Statistics& stats = m_Dispatcher.GetStatistics();
    EXPECT_EQ(stats.foundPastContainers, 4u);
    EXPECT_EQ(stats.droppedContainers, 1u);
    EXPECT_EQ(stats.badContainers, 1u);
    // One of the twins stays for a later run.
    EXPECT_EQ(ArchiveCount(), 1u);
}

TEST_F(DataDispatcherTest, ExpiredFolderIsDeletedAndReportedInTheNextRequest)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200); });
    m_Config.expiryAgeSeconds = 100;
    Archive({"{\"old\":1}"});
    // Ages the first container by 200 s against an expiry of 100 s. The second is saved after the
    // step, so its age is 0 and it is sent.
    gWallMs = kWallMs + 200 * 1000;
    // The monotonic source stays at 0, so the step comes through the wall clock alone; the sources
    // are installed again after it moves.
    SetAnalyticsClockSourcesForTests(&FakeWallMs, &FakeMonotonicMs);
    Archive({"{\"new\":1}"});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForAnswers(1));
    const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].body.find("old"), std::string::npos);
    // The dropped folder is reported in the headers of the next request that does go out.
    EXPECT_EQ(attempts[0].Header("expired_session_dropped"), "1");
    EXPECT_EQ(m_Dispatcher.GetStatistics().expiredContainers, 1u);
    EXPECT_TRUE(WaitFor([&] { return ArchiveCount() == 0; }));
}

TEST_F(DataDispatcherTest, ARequestThatExpiresWhileItWaitsIsDroppedInsteadOfSentAgain)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(503); });
    m_Config.expiryAgeSeconds = 100;
    m_Config.retryIntervalsSeconds.push_back(5);
    Archive({"{\"a\":1}"});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForAnswers(1));
    ASSERT_TRUE(WaitFor([&] { return m_Dispatcher.GetWaitLength() == 5; }));
    // The retry comes due after the container's expiry age has passed.
    gWallMs = kWallMs + 101 * 1000;
    SetAnalyticsClockSourcesForTests(&FakeWallMs, &FakeMonotonicMs);
    // Two clocks are involved: the wall clock has put the container at 101 s, past its expiry of
    // 100, and this step makes the 5 s retry due. Tick must then drop the data rather than send
    // it.
    gNow = gNow.load() + 5;
    m_Dispatcher.Tick();
    ASSERT_TRUE(WaitFor([&] { return ArchiveCount() == 0 && m_Dispatcher.GetDispatchState() == DataDispatcher::kDispatchIdle; }));
    EXPECT_EQ(TakeTestWebAttempts().size(), 1u) << "not sent again";
    EXPECT_EQ(m_Dispatcher.GetStatistics().expiredContainers, 1u);
}

TEST_F(DataDispatcherTest, ThePastPhaseStopsAtTheFolderTheProducerIsFillingAndLeavesTheNewerOnes)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200); });
    const std::string older = Archive({"{\"older\":1}"});
    EventContainer filling;
    filling.SetRoot(m_Archive.c_str());
    filling.SetSessionHeader("{\"h\":1}");
    filling.AddEvent("{\"filling\":1}", 0);
    // Saved to disk, so the listing really meets the folder and has to recognise it as the one
    // still being filled.
    ASSERT_TRUE(filling.Save());
    const std::string newer = Archive({"{\"newer\":1}"});
    // The past phase goes by these ids, so the test first makes sure that the filling folder lies
    // between the other two.
    ASSERT_LT(StringToUInt64(older.c_str()), StringToUInt64(filling.GetFolderName()));
    ASSERT_LT(StringToUInt64(filling.GetFolderName()), StringToUInt64(newer.c_str()));
    // Told before Start, so the dispatcher knows where to stop when it makes its first listing.
    m_Dispatcher.OnContainerStarted(filling);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] {
        return m_Listener.answered.load() >= 1 && m_Dispatcher.GetDispatchState() == DataDispatcher::kDispatchIdle &&
               m_Dispatcher.GetArchivePhase() == DataDispatcher::kPhaseRecent;
    }));
    const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_NE(attempts[0].body.find("older"), std::string::npos);
    EXPECT_EQ(attempts[0].body.find("filling"), std::string::npos);
    EXPECT_EQ(attempts[0].body.find("newer"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_Archive + "/" + older));
    EXPECT_TRUE(std::filesystem::exists(m_Archive + "/" + newer)) << "kept for a later run";
    // The count covers the listing, not the sending: all three folders are found although only the
    // older one is sent.
    EXPECT_EQ(m_Dispatcher.GetStatistics().foundPastContainers, 3u);
}

TEST_F(DataDispatcherTest, AContainerClosedBeforeTheFirstListingIsSentOnceAndNotCountedBad)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200); });
    // Keeps the two containers in separate requests; they share a session header and key and would
    // otherwise go out together.
    m_Config.eventsPerRequest = 1;
    const std::string past = Archive({"{\"past\":1}"});
    EventContainer closed;
    closed.SetRoot(m_Archive.c_str());
    closed.SetSessionHeader("{\"h\":1}");
    closed.AddEvent("{\"closed\":1}", 0);
    ASSERT_TRUE(closed.Save());
    // The dispatcher now knows this folder from the call and will also meet it in the listing, so
    // it must not be handled twice.
    m_Dispatcher.OnContainerClosed(closed);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] {
        return m_Listener.answered.load() >= 2 && m_Dispatcher.GetDispatchState() == DataDispatcher::kDispatchIdle && ArchiveCount() == 0;
    }));
    const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_NE(attempts[0].body.find("past"), std::string::npos);
    EXPECT_NE(attempts[1].body.find("closed"), std::string::npos);
    const DataDispatcher::Statistics& stats = m_Dispatcher.GetStatistics();
    EXPECT_EQ(stats.badContainers, 0u);
    // The closed container is not counted as a past one, so 1 was found in the archive while 2
    // containers were handled in all.
    EXPECT_EQ(stats.foundPastContainers, 1u);
    EXPECT_EQ(stats.containers, 2u);
}

TEST_F(DataDispatcherTest, StatisticsWriteEveryKeyIncludingEmptyMaps)
{
    JSONWrite writer;
    // Nothing was started, so the minimum values must come out as 0 and not as some large starting
    // value, and maps without entries as {}. The whole text is compared, so key order counts too,
    // and a new statistic has to be added here.
    m_Dispatcher.WriteStats(writer);
    core::string text;
    writer.OutputToString(text);
    EXPECT_STREQ(text.c_str(),
                 "{\"found_past_containers\":0,\"received_recent_containers\":0,\"dispatched_bytes\":0,"
                 "\"min_dispatched_bytes\":0,\"max_dispatched_bytes\":0,\"dispatched_events\":0,"
                 "\"min_dispatched_events\":0,\"max_dispatched_events\":0,\"dispatched_containers\":0,"
                 "\"dispatched_sessions\":0,\"max_retries\":0,\"sessions\":0,\"containers\":0,\"events\":0,"
                 "\"bad_containers\":0,\"expired_containers\":0,\"bad_events\":0,\"dropped_bad_events\":0,"
                 "\"dropped_containers\":0,\"max_continuous_request\":0,\"continuous_limit_reached\":0,"
                 "\"response\":{},\"min_response_in_ms\":{},\"max_response_in_ms\":{},\"last_response\":0}");
}
} // namespace DataDispatcherTests
