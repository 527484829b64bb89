#include "Modules/QuarnAnalytics/Dispatcher/DataDispatcher.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsClock.h"
#include "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/Utilities/StringConversion.h"

namespace QuarnEngine::Analytics
{
namespace
{
constexpr uint32_t kOutcomeDelivered = 1;
constexpr uint32_t kOutcomeRetry = 2;
constexpr uint32_t kDefaultRetrySeconds = 60;

enum StopReason : uint32_t
{
    kStopEventBudget = 3,
    kStopSingleEventFormat = 4,
    kStopByteBudget = 5,
    kStopNoContainer = 6,
    kStopSessionChanged = 7,
    kStopGroupKeyChanged = 8,
    kStopEventDoesNotFit = 9,
};

uint32_t SecondsSinceStartup()
{
    return static_cast<uint32_t>(GetTimeSinceStartup());
}

uint64_t MillisecondsSinceStartup()
{
    return static_cast<uint64_t>(GetTimeSinceStartup() * 1000.0);
}

// Time since a start on the start-up clock and on the monotonic ticks, the
// larger of the two: the start-up clock may be driven by an embedder or a
// test and stand still, and the wait at quit must end all the same.
class ShutdownStopwatch
{
public:
    ShutdownStopwatch() { Restart(); }
    void Restart()
    {
        m_ClockStart = GetTimeSinceStartup();
        m_TicksStart = GetTimeTicks();
    }
    double ElapsedSeconds() const
    {
        return std::max(GetTimeSinceStartup() - m_ClockStart, TicksToSeconds(GetTimeTicks() - m_TicksStart));
    }

private:
    double m_ClockStart = 0.0;
    uint64_t m_TicksStart = 0;
};

core::string Decimal(uint64_t value)
{
    char text[32];
    snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    return core::string(text);
}

bool IsJSONObjectText(const core::string& text)
{
    return !text.empty() && text[0] == '{' && text[text.size() - 1] == '}';
}

// The leading decimal number of a group key (blanks skipped, optional sign); -1 without digits.
int64_t LeadingNumber(const core::string& key)
{
    size_t i = 0;
    while (i < key.size() && (key[i] == ' ' || key[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < key.size() && (key[i] == '+' || key[i] == '-'))
        negative = key[i++] == '-';
    int64_t value = 0;
    bool digits = false;
    for (; i < key.size() && key[i] >= '0' && key[i] <= '9' && value < 1000000; ++i)
    {
        value = value * 10 + (key[i] - '0');
        digits = true;
    }
    if (!digits)
        return 0;
    return negative ? -value : value;
}

// Status codes that mean "try later": retried like a server error.
bool IsTryLaterStatus(uint32_t status)
{
    return status == 408 || status == 429;
}

void WriteStatusMap(JSONWrite& writer, const char* name, const std::map<uint32_t, uint32_t>& map)
{
    JSONValue* parent = writer.BeginField(name, 0);
    for (const auto& entry : map)
    {
        uint32_t value = entry.second;
        writer.TransferUInt32(value, Decimal(entry.first).c_str());
    }
    writer.EndField(parent);
}
} // namespace

DataDispatcher::DataDispatcher()
{
    m_Sink.SetListener(this);
    m_FirstRetrySeconds.store(kDefaultRetrySeconds, std::memory_order_relaxed);
}

DataDispatcher::~DataDispatcher()
{
    Mutex::AutoLock lock(m_ClientMutex);
    m_Client.Abort();
}

bool DataDispatcher::Initialize(const core::string& archiveFolder, char* readBuffer, uint64_t readBufferSize,
                                CloudJobScheduler* scheduler)
{
    if (GetRunState() != kRunNone)
        return false;
    {
        Mutex::AutoLock lock(m_ClientMutex);
        m_Client.Abort();
    }
    m_Config = nullptr;
    m_ArchiveFolder = archiveFolder;
    m_FillingFolder.clear();
    m_Scheduler = scheduler;
    m_ArchivePhase = kPhaseNotBegun;
    m_DispatchState.store(kDispatchIdle, std::memory_order_release);
    m_Outcome = 0;
    m_Request = Request();
    m_ReadBuffer = readBuffer;
    m_ReadBufferSize = readBufferSize;
    m_PreparedExpired = 0;
    m_PreparedBad = 0;
    m_LastSeenHash = 0;
    m_Stats = Statistics();
    m_RequestStartMs = 0;
    m_DrainedAsked = false;
    m_LastWordsPending = false;
    m_LastDeliveredHash = 0;
    m_ExpiredSinceLastRequest = 0;
    m_RetryIndex.store(0);
    m_WaitStart.store(0);
    m_WaitLength.store(0);
    m_ConsecutiveRequests = 0;
    m_ShutdownAbortInterval = 2;
    m_AwaitingAnswer.store(false);
    m_AnswerArrived.store(false);
    m_Current = nullptr;
    m_Own.Reset();
    m_Own.SetRoot(archiveFolder);
    m_Past.clear();
    m_PastCursor = 0;
    m_Recent.clear();
    m_Delivered.clear();
    m_Sink.ResetFlags();
    m_Client.SetDownloadSink(&m_Sink);
    m_RunState.store(kRunStopped, std::memory_order_release);
    return true;
}

bool DataDispatcher::Start(const DispatchConfig* config,
                           const WebRequestRestHeaderMap& extraHeaders)
{
    const RunState state = GetRunState();
    if (state == kRunNone)
        return false;
    if (state == kRunRunning)
        return true;
    m_Config = config;
    OnConfigChanged();
    for (const WebRequestHeader& header : extraHeaders.GetEntries())
        m_Client.SetRequestHeader(header.name, header.value);
    m_RunState.store(kRunRunning, std::memory_order_release);
    ScheduleDispatch();
    return true;
}

bool DataDispatcher::Stop()
{
    uint32_t expected = kRunRunning;
    if (!m_RunState.compare_exchange_strong(expected, kRunStopped, std::memory_order_acq_rel))
        return false;
    ScheduleDispatch();
    return true;
}

bool DataDispatcher::Shutdown()
{
    if (m_RunState.exchange(kRunNone, std::memory_order_acq_rel) == kRunNone)
        return false;
    ScheduleDispatch();
    ShutdownStopwatch sinceAbort;
    bool aborted = false;
    while (GetDispatchState() != kDispatchFinished)
    {
        if (sinceAbort.ElapsedSeconds() > m_ShutdownAbortInterval)
        {
            // A request that does not end even when aborted is given up:
            // its containers stay on disk for the next run.
            if (aborted)
                return true;
            if (GetDispatchState() == kDispatchSending && AbortRequestInFlight())
            {
                sinceAbort.Restart();
                aborted = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool DataDispatcher::AbortRequestInFlight()
{
    // Between two requests the client still holds the one that has ended:
    // aborting it would stop nothing, so only a request whose answer is
    // awaited counts (the flag is raised with the post, under this lock).
    Mutex::AutoLock lock(m_ClientMutex);
    QuarnWebRequest* request = m_Client.GetWebRequest();
    if (!request || !m_AwaitingAnswer.load(std::memory_order_acquire))
        return false;
    request->Abort();
    return true;
}

void DataDispatcher::Tick()
{
    uint32_t length = m_WaitLength.load(std::memory_order_acquire);
    if (length == 0 || GetRunState() != kRunRunning)
        return;
    if (SecondsSinceStartup() - m_WaitStart.load(std::memory_order_acquire) < length)
        return;
    if (!m_WaitLength.compare_exchange_strong(length, 0, std::memory_order_acq_rel))
        return;
    ScheduleDispatch();
}

void DataDispatcher::ResetRetrySchedule()
{
    m_RetryIndex.store(0, std::memory_order_release);
    if (m_WaitLength.load(std::memory_order_acquire) == 0)
        return;
    m_WaitStart.store(SecondsSinceStartup(), std::memory_order_release);
    m_WaitLength.store(m_FirstRetrySeconds.load(std::memory_order_acquire), std::memory_order_release);
}

void DataDispatcher::OnConfigChanged()
{
    m_FirstRetrySeconds.store(RetryWaitSeconds(0), std::memory_order_release);
}

uint32_t DataDispatcher::RetryWaitSeconds(uint32_t index) const
{
    if (!m_Config || index >= m_Config->retryIntervalsSeconds.size())
        return kDefaultRetrySeconds;
    const int32_t seconds = m_Config->retryIntervalsSeconds[index];
    return seconds > 0 ? static_cast<uint32_t>(seconds) : kDefaultRetrySeconds;
}

void DataDispatcher::WriteStats(JSONWrite& writer)
{
    Statistics& s = m_Stats;
    writer.TransferUInt32(s.foundPastContainers, "found_past_containers");
    writer.TransferUInt32(s.receivedRecentContainers, "received_recent_containers");
    writer.TransferUInt64(s.dispatchedBytes, "dispatched_bytes");
    writer.TransferUInt64(s.minDispatchedBytes, "min_dispatched_bytes");
    writer.TransferUInt64(s.maxDispatchedBytes, "max_dispatched_bytes");
    writer.TransferUInt32(s.dispatchedEvents, "dispatched_events");
    writer.TransferUInt32(s.minDispatchedEvents, "min_dispatched_events");
    writer.TransferUInt32(s.maxDispatchedEvents, "max_dispatched_events");
    writer.TransferUInt32(s.dispatchedContainers, "dispatched_containers");
    writer.TransferUInt32(s.dispatchedSessions, "dispatched_sessions");
    writer.TransferUInt32(s.maxRetries, "max_retries");
    writer.TransferUInt32(s.sessions, "sessions");
    writer.TransferUInt32(s.containers, "containers");
    writer.TransferUInt32(s.events, "events");
    writer.TransferUInt32(s.badContainers, "bad_containers");
    writer.TransferUInt32(s.expiredContainers, "expired_containers");
    writer.TransferUInt32(s.badEvents, "bad_events");
    writer.TransferUInt32(s.droppedBadEvents, "dropped_bad_events");
    writer.TransferUInt32(s.droppedContainers, "dropped_containers");
    writer.TransferUInt32(s.maxContinuousRequest, "max_continuous_request");
    writer.TransferUInt32(s.continuousLimitReached, "continuous_limit_reached");
    WriteStatusMap(writer, "response", s.response);
    WriteStatusMap(writer, "min_response_in_ms", s.minResponseMs);
    WriteStatusMap(writer, "max_response_in_ms", s.maxResponseMs);
    writer.TransferUInt32(s.lastResponse, "last_response");
}

void DataDispatcher::OnContainerStarted(EventContainer& container)
{
    m_FillingFolder = container.GetFolderName();
}

void DataDispatcher::OnContainerClosed(EventContainer& container)
{
    if (m_Listener)
        m_Listener->OnContainerReceived(container.GetSessionHeaderInUse(), container.GetEvents(),
                                        container.GetEventFlags());
    m_FillingFolder.clear();
    ++m_Stats.receivedRecentContainers;
    m_Recent.push_back(container.GetFolderName());
    if (m_ArchivePhase != kPhaseRecent || GetDispatchState() != kDispatchIdle || m_Recent.size() != 1 || m_Current)
        return;
    // Packed from memory at once: the producer resets it only after this returns.
    m_Current = &container;
    const uint32_t result = Prepare(0);
    m_DispatchState.store(result, std::memory_order_release);
    // During shutdown the job decides whether there is more to do.
    if (GetRunState() == kRunNone && result != kDispatchSending)
        ScheduleDispatch();
}

void DataDispatcher::OnRestDownloadFinished(RestDownloader*)
{
    // On the completion thread: only the time is taken here; the job does
    // the counting, and only the first end report of a request counts.
    if (!m_AwaitingAnswer.exchange(false, std::memory_order_acq_rel))
        return;
    m_AnswerMs.store(MillisecondsSinceStartup(), std::memory_order_release);
    m_AnswerArrived.store(true, std::memory_order_release);
    ScheduleDispatch();
}

void DataDispatcher::ScheduleDispatch()
{
    if (m_Scheduler)
        m_Scheduler->Schedule(&DispatchJob, this);
}

void DataDispatcher::DispatchJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->RunDispatchJob();
}

void DataDispatcher::LastWordsJob(void* data)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(data);
    dispatcher.m_LastWordsPending = false;
    dispatcher.RunDispatchJob();
}

void DataDispatcher::RunDispatchJob()
{
    uint32_t state = GetDispatchState();
    if (state == kDispatchSending && m_AnswerArrived.exchange(false, std::memory_order_acq_rel))
        HandleAnswer();
    const RunState run = GetRunState();
    switch (state)
    {
    case kDispatchIdle:
        state = Prepare(0);
        break;
    case kDispatchSending:
        if (m_Outcome == kOutcomeRetry)
        {
            if (run == kRunNone)
                state = kDispatchStoppedIdle;
            else if (run == kRunRunning)
            {
                StartRetryWait();
                state = kDispatchWaiting;
            }
        }
        else if (m_Outcome == kOutcomeDelivered)
        {
            HandleDelivery();
            state = (run != kRunNone || m_ArchivePhase == kPhaseRecent) ? Prepare(0) : kDispatchStoppedIdle;
        }
        break;
    case kDispatchWaiting:
        if (run == kRunNone)
            state = m_ArchivePhase == kPhaseRecent ? RetryPrepared() : kDispatchStoppedIdle;
        else if (run != kRunRunning || m_WaitLength.load(std::memory_order_acquire) == 0)
            state = RetryPrepared();
        break;
    default:
        break;
    }
    m_DispatchState.store(state, std::memory_order_release);

    if (GetRunState() != kRunNone || (state != kDispatchIdle && state != kDispatchStoppedIdle))
        return;
    if (m_ArchivePhase != kPhaseNotBegun && !m_DrainedAsked && m_Listener)
    {
        m_DrainedAsked = true;
        // Non-zero: the listener queued a last container, which arrives
        // through OnContainerClosed and is sent at once.
        if (m_Listener->OnDispatcherDrained() != 0 && state != kDispatchStoppedIdle)
        {
            // Its container is added by a job scheduled just now. A dispatch
            // job already queued (an answer's) runs before it and must not
            // finish; the job scheduled here runs after it and decides.
            m_LastWordsPending = m_Scheduler != nullptr && m_Scheduler->Schedule(&LastWordsJob, this);
            return;
        }
    }
    if (m_LastWordsPending)
        return;
    {
        Mutex::AutoLock lock(m_ClientMutex);
        m_Client.Abort();
    }
    m_DispatchState.store(kDispatchFinished, std::memory_order_release);
}

const core::string& DataDispatcher::PrepareWithoutSending(EventContainer& container)
{
    m_ArchivePhase = kPhaseRecent;
    m_Current = &container;
    Gather();
    BuildBody();
    SetUpRequest();
    m_Delivered.clear();
    return m_Request.body;
}

uint32_t DataDispatcher::Prepare(uint32_t expired)
{
    if (!m_Config)
        return kDispatchIdle;
    m_PreparedExpired = expired;
    m_PreparedBad = 0;
    Gather();
    m_Stats.expiredContainers += m_PreparedExpired;
    m_ExpiredSinceLastRequest += m_PreparedExpired;
    m_Stats.badContainers += m_PreparedBad;
    if (m_Request.eventCount == 0)
    {
        m_ConsecutiveRequests = 0;
        m_Stats.badEvents += m_Request.badEvents;
        return kDispatchIdle;
    }
    BuildBody();
    m_Stats.events += m_Request.eventCount;
    m_Stats.badEvents += m_Request.badEvents;
    ++m_ConsecutiveRequests;
    SetUpRequest();
    m_ExpiredSinceLastRequest = 0;
    const uint32_t limit = m_Config->continuousRequestLimit;
    const uint32_t pause = m_Config->continuousRequestPauseSeconds;
    if (GetRunState() != kRunNone && limit != 0 && pause != 0 && m_ConsecutiveRequests > limit)
    {
        ++m_Stats.continuousLimitReached;
        m_ConsecutiveRequests = 1;
        m_WaitStart.store(SecondsSinceStartup(), std::memory_order_release);
        m_WaitLength.store(pause, std::memory_order_release);
        return kDispatchWaiting;
    }
    Send();
    return kDispatchSending;
}

void DataDispatcher::Gather()
{
    m_Request = Request();
    uint64_t eventBudget = std::max<uint32_t>(m_Config->eventsPerRequest, 1);
    const uint64_t byteBudget = static_cast<uint64_t>(m_Config->kilobytesPerRequest) * 1024;
    uint64_t bytesSoFar = 0;
    while (m_Request.stopReason == 0)
    {
        if (!m_Current)
            NextContainer();
        if (eventBudget == 0)
        {
            m_Request.stopReason = kStopEventBudget;
            break;
        }
        // A single-event request ends after its event; one whose event was
        // skipped as bad goes on to the next.
        if (m_Request.bodyFormat == 3 && m_Request.eventCount != 0)
        {
            m_Request.stopReason = kStopSingleEventFormat;
            break;
        }
        uint64_t remaining = 0;
        if (byteBudget != 0)
        {
            if (bytesSoFar >= byteBudget)
            {
                m_Request.stopReason = kStopByteBudget;
                break;
            }
            remaining = byteBudget - bytesSoFar;
        }
        if (!m_Current)
        {
            m_Request.stopReason = kStopNoContainer;
            break;
        }
        EventContainer& container = *m_Current;
        const uint32_t hash = container.GetSessionHash();
        if (hash != m_LastSeenHash)
        {
            ++m_Stats.sessions;
            m_LastSeenHash = hash;
        }
        if (m_Request.eventCount != 0 && hash != m_Request.sessionHash)
        {
            m_Request.stopReason = kStopSessionChanged;
            break;
        }
        if (m_Request.eventCount == 0)
            m_Request.sessionHash = hash;
        const core::string& key = container.GetGroupKeyInUse();
        if (m_Request.eventCount != 0 && key != m_Request.groupKey)
        {
            m_Request.stopReason = kStopGroupKeyChanged;
            break;
        }
        if (m_Request.eventCount == 0)
            m_Request.groupKey = key;
        if (m_Request.header.empty())
            m_Request.header = container.GetSessionHeaderInUse();

        uint32_t format = m_Config->defaultBodyFormat;
        if (!key.empty())
        {
            const int64_t named = LeadingNumber(key);
            if (named >= 0 && named <= 3)
                format = static_cast<uint32_t>(named);
            const size_t bar = key.find('|');
            if (bar != core::string::npos && bar + 1 < key.size())
                m_Request.url = core::string(key.c_str() + bar + 1, key.size() - bar - 1);
        }
        m_Request.bodyFormat = format;

        const uint64_t position = container.GetReadPosition();
        const uint64_t total = container.GetEventCount();
        const uint64_t left = position < total ? total - position : 0;
        const uint64_t count = std::min(eventBudget, left);
        uint32_t added = 0;
        uint32_t bad = 0;
        uint64_t bytes = 0;
        if (format == 3)
        {
            if (count > 0)
            {
                // Text read back from disk goes out only when it is a JSON object.
                const core::string& text = container.GetEvents()[position];
                if (IsJSONObjectText(text))
                {
                    m_Request.events += text;
                    added = 1;
                    bytes = text.size();
                }
                else
                    bad = 1;
            }
        }
        else
            added = AppendEvents(container, count, remaining, bytes, bad);
        m_Request.eventCount += added;
        m_Request.badEvents += bad;
        m_Request.newestContainer = container.GetFolderName();
        if (position + added + bad < total)
        {
            container.SetInUse(true);
            container.SetHeld(true);
            container.SetReadPosition(position + added + bad);
            if (added + bad == 0)
                m_Request.stopReason = kStopEventDoesNotFit;
        }
        else
        {
            m_Delivered.push_back(container.GetFolderName());
            container.Reset();
            m_Current = nullptr;
            PassOver();
        }
        eventBudget -= added;
        bytesSoFar += bytes;
    }
    if (m_Request.url.empty())
        m_Request.url = m_Request.bodyFormat == 1 ? m_Config->format1URL : m_Config->otherFormatsURL;
}

uint32_t DataDispatcher::AppendEvents(EventContainer& container, uint64_t count, uint64_t remainingBytes,
                                      uint64_t& bytes, uint32_t& bad)
{
    const dynamic_array<core::string>& events = container.GetEvents();
    const uint64_t position = container.GetReadPosition();
    uint32_t added = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        const core::string& text = events[position + i];
        if (!IsJSONObjectText(text))
        {
            ++bad;
            continue;
        }
        const bool first = m_Request.eventCount + added == 0;
        // The first event of a request is always taken, whatever its size.
        if (!first && remainingBytes != 0 && bytes + text.size() >= remainingBytes)
            break;
        if (m_Request.bodyFormat == 1)
        {
            if (!first)
            {
                m_Request.events += ",";
                ++bytes;
            }
            m_Request.events += text;
        }
        else
        {
            m_Request.events += text;
            m_Request.events += "\n";
            ++bytes;
        }
        bytes += text.size();
        ++added;
    }
    return added;
}

void DataDispatcher::BuildBody()
{
    const core::string& header = m_Request.header;
    const core::string& events = m_Request.events;
    core::string& body = m_Request.body;
    body.clear();
    // One allocation for the whole body: the member names and brackets are small.
    body.reserve(header.size() + events.size() + m_Config->headerMemberName.size() +
                 m_Config->commonMemberName.size() + m_Config->eventsMemberName.size() + 16);
    if (m_Request.bodyFormat == 1)
    {
        body += "{";
        if (!header.empty())
        {
            body += "\"";
            body += m_Config->headerMemberName;
            body += "\":";
            body += header;
        }
        if (!events.empty())
        {
            if (!header.empty())
                body += ",";
            body += "\"";
            body += m_Config->eventsMemberName;
            body += "\":";
            body += events;
        }
        body += "}";
    }
    else if (m_Request.bodyFormat == 3)
        body = events;
    else
    {
        if (!header.empty())
        {
            body += "{\"";
            body += m_Config->commonMemberName;
            body += "\":";
            body += header;
            body += "}\n";
        }
        body += events;
    }
    m_Request.events.clear();
}

void DataDispatcher::SetUpRequest()
{
    m_Client.SetURL(m_Request.url);
    m_Client.SetRequestHeader("Accept", "*/*");
    m_Client.SetRequestHeader("Content-Type", "application/json");
    m_Client.SetRequestHeader("event_count", Decimal(m_Request.eventCount));
    m_Client.SetUploadData(m_Request.body.c_str(), m_Request.body.size());
    uint64_t first = 0;
    uint64_t second = 0;
    SpookyHash::Hash128(m_Request.body.c_str(), m_Request.body.size(), &first, &second);
    m_Client.SetRequestHeader("data_block_id", Hash128ToString(Hash128(first, second)));
    m_Client.SetRequestHeader("expired_session_dropped", Decimal(m_ExpiredSinceLastRequest));
}

void DataDispatcher::Send()
{
    ++m_Request.attempts;
    m_Client.SetRequestHeader("data_retry_count", Decimal(m_Request.attempts));
    m_Client.SetRequestHeader("continuous_request", Decimal(m_ConsecutiveRequests));
    m_Client.SetRequestHeader("request_ts", Decimal(GetAnalyticsClockMs()));
    m_RequestStartMs = MillisecondsSinceStartup();
    m_Stats.maxContinuousRequest = std::max(m_Stats.maxContinuousRequest, m_ConsecutiveRequests);
    if (m_Listener)
        m_Listener->OnRequestSent(m_Request.body, m_Request.url, m_Request.attempts);
    m_Sink.ResetFlags();
    m_Outcome = 0;
    bool started;
    {
        Mutex::AutoLock lock(m_ClientMutex);
        m_AwaitingAnswer.store(true, std::memory_order_release);
        started = m_Client.Post();
    }
    if (started)
        return;
    // A request that cannot start is answered at once as a transport error,
    // so the dispatcher never waits for an answer that cannot come.
    if (m_AwaitingAnswer.exchange(false, std::memory_order_acq_rel))
    {
        {
            Mutex::AutoLock lock(m_ClientMutex);
            m_Client.Abort();
        }
        m_Sink.OnError();
        m_AwaitingAnswer.store(false, std::memory_order_release);
        m_AnswerMs.store(MillisecondsSinceStartup(), std::memory_order_release);
        m_AnswerArrived.store(true, std::memory_order_release);
        ScheduleDispatch();
    }
}

void DataDispatcher::HandleAnswer()
{
    const uint32_t status = m_Client.GetResponseCode();
    const uint64_t answerMs = m_AnswerMs.load(std::memory_order_acquire);
    const uint32_t elapsed =
        static_cast<uint32_t>(answerMs > m_RequestStartMs ? std::min<uint64_t>(answerMs - m_RequestStartMs, UINT32_MAX) : 0);
    m_Stats.lastResponse = status;
    ++m_Stats.response[status];
    uint32_t& longest = m_Stats.maxResponseMs[status];
    longest = std::max(longest, elapsed);
    uint32_t& shortest = m_Stats.minResponseMs[status];
    if (shortest == 0 || (elapsed != 0 && elapsed < shortest))
        shortest = elapsed;
    const bool clientError = status >= 400 && status <= 499 && !IsTryLaterStatus(status);
    const bool answered = !m_Sink.HasError() && status >= 1 && status <= 499 && !IsTryLaterStatus(status);
    m_Outcome = (answered || clientError) ? kOutcomeDelivered : kOutcomeRetry;
    if (m_Listener)
        m_Listener->OnResponseReceived(m_Request.body, m_Request.url, m_Request.attempts, status);
}

void DataDispatcher::HandleDelivery()
{
    Statistics& s = m_Stats;
    const uint32_t events = m_Request.eventCount;
    const uint64_t bytes = m_Request.body.size();
    s.dispatchedEvents += events;
    s.droppedBadEvents += m_Request.badEvents;
    s.maxDispatchedEvents = std::max(s.maxDispatchedEvents, events);
    if (s.minDispatchedEvents == 0 || (events != 0 && events < s.minDispatchedEvents))
        s.minDispatchedEvents = events;
    s.dispatchedBytes += bytes;
    s.maxDispatchedBytes = std::max(s.maxDispatchedBytes, bytes);
    if (s.minDispatchedBytes == 0 || (bytes != 0 && bytes < s.minDispatchedBytes))
        s.minDispatchedBytes = bytes;
    s.dispatchedContainers += static_cast<uint32_t>(m_Delivered.size());
    if (m_Request.sessionHash != m_LastDeliveredHash)
    {
        ++s.dispatchedSessions;
        m_LastDeliveredHash = m_Request.sessionHash;
    }
    s.maxRetries = std::max(s.maxRetries, m_Request.attempts);
    if (m_Current && m_Current->GetReadPosition() != 0)
        m_Current->SavePosition();
    DeleteDelivered();
    m_WaitLength.store(0, std::memory_order_release);
    m_RetryIndex.store(0, std::memory_order_release);
    m_Outcome = 0;
}

void DataDispatcher::StartRetryWait()
{
    const uint32_t index = m_RetryIndex.load(std::memory_order_acquire);
    const uint32_t length = RetryWaitSeconds(index);
    if (m_Config && index + 1 < m_Config->retryIntervalsSeconds.size())
        m_RetryIndex.store(index + 1, std::memory_order_release);
    m_WaitStart.store(SecondsSinceStartup(), std::memory_order_release);
    m_WaitLength.store(length, std::memory_order_release);
}

bool DataDispatcher::IsExpired(uint64_t containerId) const
{
    if (!m_Config || m_Config->expiryAgeSeconds == 0)
        return false;
    const uint64_t created = containerId / kEventContainerIdSecondsFactor;
    const uint64_t now = GetAnalyticsClockMs() / 1000;
    return created >= 1 && created <= now && now - created >= m_Config->expiryAgeSeconds;
}

uint32_t DataDispatcher::RetryPrepared()
{
    if (!IsExpired(StringToUInt64(m_Request.newestContainer)))
    {
        Send();
        return kDispatchSending;
    }
    if (m_Current && m_Current->IsHeld())
    {
        m_Current->Reset();
        m_Current = nullptr;
    }
    const uint32_t expired = static_cast<uint32_t>(m_Delivered.size());
    DeleteDelivered();
    return Prepare(expired);
}

void DataDispatcher::DeleteDelivered()
{
    for (const core::string& name : m_Delivered)
    {
        MarkForDeletion(m_ArchiveFolder, name);
        DeleteContainerFolder(m_ArchiveFolder, name);
    }
    m_Delivered.clear();
}

bool DataDispatcher::NextContainer()
{
    for (;;)
    {
        if (m_ArchivePhase == kPhaseNotBegun)
        {
            m_ArchivePhase = kPhasePast;
            dynamic_array<core::string> names = ListArchive(m_ArchiveFolder);
            std::stable_sort(names.begin(), names.end(), [](const core::string& a, const core::string& b) {
                return StringToUInt64(a) < StringToUInt64(b);
            });
            m_Past.clear();
            for (const core::string& name : names)
            {
                if (!m_Past.empty() && StringToUInt64(m_Past.back()) == StringToUInt64(name))
                    continue;
                // A container the producer closed before this listing is this
                // run's: it waits in the recent list, and sending it from the
                // past one too would find its folder gone there.
                if (std::find(m_Recent.begin(), m_Recent.end(), name) != m_Recent.end())
                    continue;
                m_Past.push_back(name);
            }
            m_Stats.foundPastContainers = static_cast<uint32_t>(m_Past.size());
            m_PastCursor = 0;
        }
        core::string name;
        if (m_ArchivePhase == kPhasePast)
        {
            if (m_PastCursor >= m_Past.size() || m_Past[m_PastCursor] == m_FillingFolder)
            {
                m_Past.clear();
                m_PastCursor = 0;
                m_ArchivePhase = kPhaseRecent;
            }
            else
                name = m_Past[m_PastCursor];
        }
        if (m_ArchivePhase == kPhaseRecent)
        {
            if (m_Recent.empty())
                return false;
            name = m_Recent[0];
        }
        if (IsExpired(StringToUInt64(name)))
            ++m_PreparedExpired;
        else if (HasDeletionMark(m_ArchiveFolder, name))
            ++m_Stats.droppedContainers;
        else
        {
            m_Own.Reset();
            if (m_Own.Load(name, m_ReadBuffer, m_ReadBufferSize))
            {
                m_Current = &m_Own;
                return true;
            }
            ++m_PreparedBad;
        }
        MarkForDeletion(m_ArchiveFolder, name);
        DeleteContainerFolder(m_ArchiveFolder, name);
        PassOver();
    }
}

void DataDispatcher::PassOver()
{
    if (m_ArchivePhase == kPhasePast)
    {
        if (++m_PastCursor >= m_Past.size())
        {
            m_Past.clear();
            m_PastCursor = 0;
        }
    }
    else if (m_ArchivePhase == kPhaseRecent && !m_Recent.empty())
        m_Recent.erase(m_Recent.begin());
    ++m_Stats.containers;
}
} // namespace QuarnEngine::Analytics
