#pragma once
// Delivers analytics events to the collection server: takes the containers
// the producer closes and, once a run, those earlier runs left in the
// archive; packs their events into one POST at a time under an event and a
// byte budget; deletes what the server took, retries the rest on a back-off,
// paces long runs of back-to-back requests and drops data past its expiry
// age. All of its work runs as one job body on the cloud job thread; the
// main thread only ticks its wait timer, and the web request's completion
// thread only records that an answer arrived and schedules that job.
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>
#include "Modules/QuarnAnalytics/Dispatcher/DataProducer.h"
#include "Modules/QuarnAnalytics/Dispatcher/EventContainer.h"
#include "Modules/QuarnAnalytics/Dispatcher/RestDownloader.h"
#include "Modules/QuarnAnalytics/Dispatcher/WebRequest/WebRequest/WebRequestRestClient.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class CloudJobScheduler;
class JSONWrite;

namespace QuarnEngine::Analytics
{
struct DispatchConfig
{
    uint32_t defaultBodyFormat = 1;
    // × 1024 bytes; 0: no byte limit.
    uint32_t kilobytesPerRequest = 1;
    // 0 is taken as 1.
    uint32_t eventsPerRequest = 1;
    // 0: never expire.
    uint32_t expiryAgeSeconds = 2592000;
    // Either 0: no pacing.
    uint32_t continuousRequestLimit = 20;
    uint32_t continuousRequestPauseSeconds = 60;
    core::string headerMemberName = core::string("header");
    core::string commonMemberName = core::string("common");
    core::string eventsMemberName = core::string("events");
    core::string format1URL;
    core::string otherFormatsURL;
    dynamic_array<int32_t> retryIntervalsSeconds;
};

class IDataDispatcherListener
{
public:
    // Asked once when shutdown has nothing left; non-zero: more data was queued.
    virtual int OnDispatcherDrained() = 0;
    virtual void OnRequestSent(const core::string& body, const core::string& url, uint32_t attempts) = 0;
    virtual void OnResponseReceived(const core::string& body, const core::string& url, uint32_t attempts,
                                    uint32_t status) = 0;
    virtual void OnContainerReceived(const core::string& sessionHeader, const dynamic_array<core::string>& events,
                                     dynamic_array<uint32_t> eventFlags) = 0;

protected:
    virtual ~IDataDispatcherListener() = default;
};

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum RunState : uint32_t
    {
        kRunNone = 0,
        kRunRunning = 1,
        kRunStopped = 3,
    };
    enum ArchivePhase : uint32_t
    {
        kPhaseNotBegun = 0,
        kPhasePast = 1,
        kPhaseRecent = 2,
    };
    enum DispatchState : uint32_t
    {
        kDispatchIdle = 0,
        kDispatchSending = 1,
        kDispatchWaiting = 2,
        kDispatchStoppedIdle = 3,
        kDispatchFinished = 4,
    };

    struct Statistics
    {
        uint32_t foundPastContainers = 0;
        uint32_t receivedRecentContainers = 0;
        uint64_t dispatchedBytes = 0;
        uint64_t minDispatchedBytes = 0;
        uint64_t maxDispatchedBytes = 0;
        uint32_t dispatchedEvents = 0;
        uint32_t minDispatchedEvents = 0;
        uint32_t maxDispatchedEvents = 0;
        uint32_t dispatchedContainers = 0;
        uint32_t dispatchedSessions = 0;
        uint32_t maxRetries = 0;
        uint32_t sessions = 0;
        uint32_t containers = 0;
        uint32_t events = 0;
        uint32_t badContainers = 0;
        uint32_t expiredContainers = 0;
        uint32_t badEvents = 0;
        uint32_t droppedBadEvents = 0;
        uint32_t droppedContainers = 0;
        uint32_t maxContinuousRequest = 0;
        uint32_t continuousLimitReached = 0;
        std::map<uint32_t, uint32_t> response;
        std::map<uint32_t, uint32_t> minResponseMs;
        std::map<uint32_t, uint32_t> maxResponseMs;
        uint32_t lastResponse = 0;
    };

    DataDispatcher();
    ~DataDispatcher() override;

    bool Initialize(const core::string& archiveFolder, char* readBuffer, uint64_t readBufferSize,
                    CloudJobScheduler* scheduler);
    bool Start(const DispatchConfig* config, const WebRequestRestHeaderMap& extraHeaders);
    bool Stop();
    // Blocks until the last request has ended (a hung one is aborted after
    // the abort interval, and given up one interval after that) and the
    // listener has been asked once for its final data. The intervals are
    // bounded in real time even when the start-up clock stands still.
    bool Shutdown();
    // Main thread, once a frame.
    void Tick();
    void ResetRetrySchedule();
    // Cloud job thread: the configuration was replaced between two jobs.
    void OnConfigChanged();
    void WriteStats(JSONWrite& writer);

    void OnContainerStarted(EventContainer& container) override;
    void OnContainerClosed(EventContainer& container) override;
    void OnRestDownloadFinished(RestDownloader* downloader) override;

    void SetListener(IDataDispatcherListener* listener) { m_Listener = listener; }
    RunState GetRunState() const { return static_cast<RunState>(m_RunState.load(std::memory_order_acquire)); }
    DispatchState GetDispatchState() const
    {
        return static_cast<DispatchState>(m_DispatchState.load(std::memory_order_acquire));
    }
    ArchivePhase GetArchivePhase() const { return static_cast<ArchivePhase>(m_ArchivePhase); }
    const Statistics& GetStatistics() const { return m_Stats; }
    uint32_t GetWaitLength() const { return m_WaitLength.load(std::memory_order_acquire); }
    // Seconds of the abort interval of a hung request during shutdown.
    void SetShutdownAbortIntervalForTests(uint32_t seconds) { m_ShutdownAbortInterval = seconds; }
    WebRequestRestClient& GetClientForTests() { return m_Client; }
    // Benchmarks: packs the container (started, not in use) as the next
    // request, body and headers, without sending it; the container is
    // emptied as a delivered one would be. The body.
    const core::string& PrepareWithoutSending(EventContainer& container);

private:
    struct Request
    {
        uint32_t stopReason = 0;
        uint32_t bodyFormat = 0;
        core::string url;
        core::string header;
        core::string groupKey;
        core::string events;
        core::string body;
        core::string newestContainer;
        uint32_t attempts = 0;
        uint32_t eventCount = 0;
        uint32_t badEvents = 0;
        uint32_t sessionHash = 0;
    };

    static void DispatchJob(void* dispatcher);
    static void LastWordsJob(void* dispatcher);
    void RunDispatchJob();
    void ScheduleDispatch();
    // False when no request is awaiting its answer.
    bool AbortRequestInFlight();
    // The new dispatch state.
    uint32_t Prepare(uint32_t expired);
    void Gather();
    bool NextContainer();
    void PassOver();
    uint32_t AppendEvents(EventContainer& container, uint64_t count, uint64_t remainingBytes, uint64_t& bytes,
                          uint32_t& bad);
    void BuildBody();
    void SetUpRequest();
    void Send();
    void HandleAnswer();
    void HandleDelivery();
    void StartRetryWait();
    uint32_t RetryPrepared();
    bool IsExpired(uint64_t containerId) const;
    void DeleteDelivered();
    uint32_t RetryWaitSeconds(uint32_t index) const;

    const DispatchConfig* m_Config = nullptr;
    IDataDispatcherListener* m_Listener = nullptr;
    core::string m_ArchiveFolder;
    core::string m_FillingFolder;
    CloudJobScheduler* m_Scheduler = nullptr;
    std::atomic<uint32_t> m_RunState{kRunNone};
    uint32_t m_ArchivePhase = kPhaseNotBegun;
    std::atomic<uint32_t> m_DispatchState{kDispatchIdle};
    // 1 delivered, 2 retry needed.
    uint32_t m_Outcome = 0;
    Request m_Request;
    char* m_ReadBuffer = nullptr;
    uint64_t m_ReadBufferSize = 0;
    uint32_t m_PreparedExpired = 0;
    uint32_t m_PreparedBad = 0;
    uint32_t m_LastSeenHash = 0;
    Statistics m_Stats;
    uint64_t m_RequestStartMs = 0;
    bool m_DrainedAsked = false;
    // The listener's last container is on its way (cloud job thread only):
    // a dispatch job queued before it must not finish the shutdown.
    bool m_LastWordsPending = false;
    uint32_t m_LastDeliveredHash = 0;
    uint32_t m_ExpiredSinceLastRequest = 0;
    std::atomic<uint32_t> m_RetryIndex{0};
    // The first retry interval of the configuration, published for the main
    // thread's reset: the job thread replaces the configuration meanwhile.
    std::atomic<uint32_t> m_FirstRetrySeconds{0};
    std::atomic<uint32_t> m_WaitStart{0};
    std::atomic<uint32_t> m_WaitLength{0};
    uint32_t m_ConsecutiveRequests = 0;
    uint32_t m_ShutdownAbortInterval = 2;
    // Set with the post, under the client mutex; the first end report of
    // that request clears it.
    std::atomic<bool> m_AwaitingAnswer{false};
    std::atomic<bool> m_AnswerArrived{false};
    std::atomic<uint64_t> m_AnswerMs{0};
    // Held while the job changes the client's request and while shutdown aborts it.
    Mutex m_ClientMutex;
    WebRequestRestClient m_Client;
    RestDownloader m_Sink;
    EventContainer* m_Current = nullptr;
    EventContainer m_Own;
    dynamic_array<core::string> m_Past;
    uint64_t m_PastCursor = 0;
    dynamic_array<core::string> m_Recent;
    dynamic_array<core::string> m_Delivered;
};
} // namespace QuarnEngine::Analytics
