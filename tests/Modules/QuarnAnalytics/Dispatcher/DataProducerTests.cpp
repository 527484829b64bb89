#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler.h"
#include "Modules/QuarnAnalytics/Dispatcher/DataProducer.h"
#include "Modules/QuarnAnalytics/Dispatcher/DispatchEventData.h"
#include "Runtime/Threads/TimeTicks.h"

namespace DataProducerTests
{
using namespace QuarnEngine::Analytics;

double gNow = 0.0;
double FakeNow() { return gNow; }

// Runs every job at once on the caller's thread.
struct InlineScheduler : CloudJobScheduler
{
    bool Schedule(JobFunc function, void* userData) override
    {
        function(userData);
        return true;
    }
};

struct Closed
{
    uint64_t events;
    std::string header;
    std::string key;
};

struct Listener : IDataProducerListener
{
    void OnContainerStarted(EventContainer& container) override { started.push_back(container.GetFolderName().c_str()); }
    void OnContainerClosed(EventContainer& container) override
    {
        closed.push_back({container.GetEventCount(), container.GetSessionHeaderInUse().c_str(),
                          container.GetGroupKeyInUse().c_str()});
    }
    std::vector<std::string> started;
    std::vector<Closed> closed;
};

class DataProducerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarn-producer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        gNow = 100.0;
        m_PreviousClock = GetTimeSinceStartupSource();
        SetTimeSinceStartupSource(&FakeNow);
        m_Producer.SetListener(&m_Listener);
    }
    void TearDown() override
    {
        SetTimeSinceStartupSource(m_PreviousClock);
        std::filesystem::remove_all(m_Folder);
    }
    void Start(int32_t perContainer, uint32_t timeout = 0)
    {
        ASSERT_TRUE(m_Producer.Initialize(m_Folder.c_str(), &m_Scheduler));
        ASSERT_TRUE(m_Producer.Start("{\"h\":1}", perContainer, timeout));
    }
    bool Queue(uint32_t flags = 0, uint32_t kind = 0, const char* type = "custom", const char* url = "")
    {
        DispatchEventData* event = DispatchEventData::Create(type, "{\"e\":1}", flags, kind, url);
        const bool queued = m_Producer.QueueEvent(event);
        EXPECT_EQ(event->GetRefCount(), 1);
        event->Release();
        return queued;
    }
    uint64_t OpenEvents()
    {
        const uint32_t current = m_Producer.GetCurrentIndex();
        return current == 2 ? 0 : m_Producer.GetContainer(static_cast<int>(current)).GetEventCount();
    }
    size_t ArchiveFolders() const
    {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }

    std::string m_Folder;
    TimeSinceStartupSource m_PreviousClock = nullptr;
    InlineScheduler m_Scheduler;
    Listener m_Listener;
    DataProducer m_Producer;
};

TEST_F(DataProducerTest, ClosesOnCountAndKeepsTheRestOpen)
{
    Start(3);
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(Queue());
    ASSERT_EQ(m_Listener.closed.size(), 2u);
    EXPECT_EQ(m_Listener.closed[0].events, 3u);
    EXPECT_EQ(m_Listener.closed[1].events, 3u);
    EXPECT_EQ(m_Listener.closed[0].header, "{\"h\":1}");
    EXPECT_EQ(OpenEvents(), 1u);
}

TEST_F(DataProducerTest, LimitsOfZeroOrOneCloseAfterEveryEvent)
{
    for (int32_t limit : {0, 1})
    {
        SCOPED_TRACE(limit);
        DataProducer producer;
        Listener listener;
        producer.SetListener(&listener);
        ASSERT_TRUE(producer.Initialize(m_Folder.c_str(), &m_Scheduler));
        ASSERT_TRUE(producer.Start("h", limit, 0));
        for (int i = 0; i < 2; ++i)
        {
            DispatchEventData* event = DispatchEventData::Create("t", "{}");
            producer.QueueEvent(event);
            event->Release();
        }
        EXPECT_EQ(listener.closed.size(), 2u);
    }
}

TEST_F(DataProducerTest, FlagsCloseOrSaveAtOnce)
{
    Start(10);
    ASSERT_TRUE(Queue(kDispatchEventCloseContainer));
    ASSERT_EQ(m_Listener.closed.size(), 1u);
    EXPECT_EQ(m_Listener.closed[0].events, 1u);

    const size_t before = ArchiveFolders();
    ASSERT_TRUE(Queue(kDispatchEventSaveNow));
    EXPECT_EQ(ArchiveFolders(), before + 1);
    ASSERT_EQ(m_Listener.started.size(), 1u);
    EXPECT_FALSE(m_Listener.started[0].empty());
    // Only the container's first event announces it.
    ASSERT_TRUE(Queue(kDispatchEventSaveNow));
    EXPECT_EQ(m_Listener.started.size(), 1u);
}

TEST_F(DataProducerTest, KindsGiveGroupKeysAndOwnURLEventsGoAlone)
{
    Start(10);
    Queue(0, 0);
    Queue(0, 2);
    Queue(0, 2);
    Queue(0, 3, "custom", "http://a/x");
    Queue(0, 3, "custom", "http://a/x");
    m_Producer.Flush();
    ASSERT_EQ(m_Listener.closed.size(), 4u);
    EXPECT_EQ(m_Listener.closed[0].key, "");
    EXPECT_EQ(m_Listener.closed[1].key, "2");
    EXPECT_EQ(m_Listener.closed[1].events, 2u);
    EXPECT_EQ(m_Listener.closed[2].key, "3|http://a/x");
    EXPECT_EQ(m_Listener.closed[3].key, "3|http://a/x");
    EXPECT_EQ(m_Listener.closed[3].events, 1u);
}

TEST_F(DataProducerTest, NewSessionHeaderStartsANewContainer)
{
    Start(10);
    Queue();
    m_Producer.SetSessionHeader("{\"h\":2}");
    Queue();
    ASSERT_EQ(m_Listener.closed.size(), 1u);
    EXPECT_EQ(m_Listener.closed[0].events, 1u);
    EXPECT_EQ(m_Listener.closed[0].header, "{\"h\":1}");
    m_Producer.Flush();
    ASSERT_EQ(m_Listener.closed.size(), 2u);
    EXPECT_EQ(m_Listener.closed[1].header, "{\"h\":2}");
}

TEST_F(DataProducerTest, FlushTimeoutClosesAfterItsSecondsButNotWhilePaused)
{
    Start(10, 10);
    gNow = 100.5;
    Queue();
    gNow = 105.0;
    Queue();
    gNow = 109.9;
    m_Producer.Tick();
    EXPECT_TRUE(m_Listener.closed.empty());
    gNow = 110.0;
    m_Producer.Tick();
    ASSERT_EQ(m_Listener.closed.size(), 1u);
    EXPECT_EQ(m_Listener.closed[0].events, 2u);

    Queue();
    ASSERT_TRUE(m_Producer.Pause());
    gNow = 200.0;
    m_Producer.Tick();
    EXPECT_EQ(m_Listener.closed.size(), 1u);
    // Paused still takes events.
    EXPECT_TRUE(Queue());
    EXPECT_EQ(OpenEvents(), 2u);
}

struct HoldingListener : Listener
{
    void OnContainerClosed(EventContainer& container) override
    {
        Listener::OnContainerClosed(container);
        container.SetHeld(true);
    }
};

TEST_F(DataProducerTest, EventIsDroppedUncountedWhenBothContainersAreHeld)
{
    HoldingListener holding;
    m_Producer.SetListener(&holding);
    Start(1);
    Queue();
    Queue();
    EXPECT_EQ(m_Producer.GetQueuedEvents(), 2u);
    EXPECT_TRUE(Queue());
    EXPECT_EQ(m_Producer.GetQueuedEvents(), 2u);
    EXPECT_EQ(holding.closed.size(), 2u);
}

TEST_F(DataProducerTest, QueueIsRefusedBeforeInitializeAndWhileStoppedUnlessForced)
{
    EXPECT_FALSE(Queue());
    EXPECT_FALSE(Queue(kDispatchEventForce));
    ASSERT_TRUE(m_Producer.Initialize(m_Folder.c_str(), &m_Scheduler));
    EXPECT_FALSE(m_Producer.Initialize(m_Folder.c_str(), &m_Scheduler));
    EXPECT_FALSE(Queue());
    EXPECT_TRUE(Queue(kDispatchEventForce));
    ASSERT_TRUE(m_Producer.Start("h", 5, 0));
    EXPECT_TRUE(Queue());
    ASSERT_TRUE(m_Producer.Stop());
    EXPECT_FALSE(Queue());
}

TEST_F(DataProducerTest, WriteStatsGivesCountsAndNames)
{
    Start(2);
    Queue(0, 0, "a");
    Queue(0, 0, "b");
    Queue(0, 0, "a");
    JSONWrite writer;
    m_Producer.WriteStats(writer);
    core::string text;
    writer.OutputToString(text);
    EXPECT_STREQ(text.c_str(),
                 "{\"archived_recent_containers\":1,\"queued_events\":3,\"queued_event_names\":{\"a\":2,\"b\":1}}");
}
} // namespace DataProducerTests
