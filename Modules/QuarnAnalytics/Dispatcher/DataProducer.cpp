#include "Modules/QuarnAnalytics/Dispatcher/DataProducer.h"
#include <cstdio>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler.h"
#include "Modules/QuarnAnalytics/Dispatcher/DispatchEventData.h"
#include "Runtime/Threads/TimeTicks.h"

namespace QuarnEngine::Analytics
{
namespace
{
constexpr uint32_t kNoContainer = 2;

uint32_t WholeSecondsSinceStartup()
{
    return static_cast<uint32_t>(GetTimeSinceStartup());
}

core::string GroupKeyOf(const DispatchEventData& event)
{
    if (event.GetKind() == kDispatchEventKindOwnURL)
    {
        char prefix[16];
        snprintf(prefix, sizeof(prefix), "%u|", event.GetKind());
        core::string key(prefix);
        key += event.GetURL();
        return key;
    }
    if (event.GetKind() == kDispatchEventKindGrouped)
        return core::string("2");
    return core::string();
}
} // namespace

DataProducer::DataProducer()
{
}

bool DataProducer::Initialize(const core::string& archiveFolder, CloudJobScheduler* scheduler)
{
    if (GetState() != kStateNone)
        return false;
    m_Scheduler = scheduler;
    m_Current = kNoContainer;
    for (EventContainer& container : m_Containers)
    {
        container.Reset();
        container.SetRoot(archiveFolder);
    }
    m_QueuedEvents = 0;
    m_ClosedContainers = 0;
    m_EventNames.clear();
    m_Initialized = true;
    m_State.store(kStateStopped, std::memory_order_release);
    return true;
}

bool DataProducer::Start(const core::string& sessionHeader, int32_t eventsPerContainer, uint32_t flushTimeoutSeconds)
{
    const State state = GetState();
    if (state == kStateNone)
        return false;
    if (state == kStateRunning)
        return true;
    {
        Mutex::AutoLock lock(m_Mutex);
        m_EventsPerContainer = eventsPerContainer;
        m_FlushTimeout = flushTimeoutSeconds;
        m_SessionHeader = sessionHeader;
        m_HeaderPending = true;
    }
    m_FlushTimer.store(0, std::memory_order_release);
    m_FlushRequested.store(false, std::memory_order_release);
    m_State.store(kStateRunning, std::memory_order_release);
    ScheduleFlushCheck();
    return true;
}

bool DataProducer::Pause()
{
    uint32_t expected = kStateRunning;
    return m_State.compare_exchange_strong(expected, kStatePaused, std::memory_order_acq_rel);
}

bool DataProducer::Stop()
{
    const State state = GetState();
    if (state != kStateRunning && state != kStatePaused)
        return false;
    m_State.store(kStateStopped, std::memory_order_release);
    ScheduleFlushCheck();
    return true;
}

void DataProducer::Shutdown()
{
    if (GetState() == kStateNone)
        return;
    m_State.store(kStateNone, std::memory_order_release);
    ScheduleFlushCheck();
}

void DataProducer::SetSessionHeader(const core::string& header)
{
    Mutex::AutoLock lock(m_Mutex);
    m_SessionHeader = header;
    m_HeaderPending = true;
}

bool DataProducer::QueueEvent(DispatchEventData* event)
{
    if (!event || !m_Initialized || !m_Scheduler)
        return false;
    const State state = GetState();
    if (state != kStateRunning && state != kStatePaused && (event->GetFlags() & kDispatchEventForce) == 0)
        return false;
    event->SetQueue(this);
    event->AddRef();
    m_Scheduler->Schedule(&AddJob, event);
    return true;
}

void DataProducer::Flush()
{
    if (GetState() != kStateNone && m_Scheduler)
        m_Scheduler->Schedule(&CloseJob, this);
}

void DataProducer::Tick()
{
    uint32_t timer = m_FlushTimer.load(std::memory_order_acquire);
    if (timer == 0 || GetState() != kStateRunning)
        return;
    if (WholeSecondsSinceStartup() - m_TimerStart.load(std::memory_order_acquire) < timer)
        return;
    // The job thread may close the container meanwhile and disarm it.
    if (!m_FlushTimer.compare_exchange_strong(timer, 0, std::memory_order_acq_rel))
        return;
    m_FlushRequested.store(true, std::memory_order_release);
    ScheduleFlushCheck();
}

void DataProducer::WriteStats(JSONWrite& writer)
{
    writer.TransferUInt64(m_ClosedContainers, "archived_recent_containers");
    writer.TransferUInt64(m_QueuedEvents, "queued_events");
    JSONValue* parent = writer.BeginField("queued_event_names", 0);
    for (auto& name : m_EventNames)
        writer.TransferUInt64(name.second, name.first.c_str());
    writer.EndField(parent);
}

void DataProducer::ScheduleFlushCheck()
{
    if (m_Scheduler)
        m_Scheduler->Schedule(&FlushCheckJob, this);
}

void DataProducer::AddJob(void* data)
{
    DispatchEventData* event = static_cast<DispatchEventData*>(data);
    static_cast<DataProducer*>(event->GetQueue())->AddEvent(*event);
    event->Release();
}

void DataProducer::FlushCheckJob(void* data)
{
    DataProducer& producer = *static_cast<DataProducer*>(data);
    const State state = producer.GetState();
    if ((state != kStateRunning && state != kStatePaused) || producer.m_FlushRequested.load(std::memory_order_acquire))
        producer.CloseCurrent();
}

void DataProducer::CloseJob(void* data)
{
    static_cast<DataProducer*>(data)->CloseCurrent();
}

bool DataProducer::TakeContainer()
{
    Mutex::AutoLock lock(m_Mutex);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EventContainer& container = m_Containers[i];
        if (container.IsInUse())
            continue;
        container.SetInUse(true);
        container.SetSessionHeader(m_SessionHeader);
        m_HeaderPending = false;
        m_Current = i;
        return true;
    }
    return false;
}

void DataProducer::AddEvent(DispatchEventData& event)
{
    const core::string key = GroupKeyOf(event);
    // Each pass either adds the event or closes the current container, and a
    // container just taken holds no events, so this ends within two passes.
    for (;;)
    {
        if (m_Current == kNoContainer && !TakeContainer())
            return;
        EventContainer& container = m_Containers[m_Current];
        const core::string& keyInUse = container.GetGroupKeyInUse();
        if (!key.empty() || !keyInUse.empty())
        {
            if (container.GetEventCount() != 0)
            {
                if (event.GetKind() == kDispatchEventKindOwnURL || key != keyInUse)
                {
                    CloseCurrent();
                    continue;
                }
            }
            else
                container.SetGroupKey(key);
        }
        bool headerPending;
        {
            Mutex::AutoLock lock(m_Mutex);
            headerPending = m_HeaderPending;
        }
        if (headerPending)
        {
            CloseCurrent();
            continue;
        }
        break;
    }

    EventContainer& container = m_Containers[m_Current];
    ++m_QueuedEvents;
    ++m_EventNames[event.GetType()];
    container.AddEvent(event.GetJSON(), event.GetFlags());
    const uint64_t limit = m_EventsPerContainer > 1 ? static_cast<uint64_t>(m_EventsPerContainer) : 1;
    if (container.GetEventCount() >= limit || (event.GetFlags() & kDispatchEventCloseContainer) != 0)
    {
        CloseCurrent();
        return;
    }
    if ((event.GetFlags() & kDispatchEventSaveNow) != 0)
    {
        container.Save();
        if (container.GetEventCount() == 1 && m_Listener)
            m_Listener->OnContainerStarted(container);
    }
    if (m_FlushTimer.load(std::memory_order_acquire) == 0)
    {
        m_TimerStart.store(WholeSecondsSinceStartup(), std::memory_order_release);
        m_FlushTimer.store(m_FlushTimeout, std::memory_order_release);
        m_FlushRequested.store(false, std::memory_order_release);
    }
}

void DataProducer::CloseCurrent()
{
    m_FlushTimer.exchange(0, std::memory_order_acq_rel);
    m_FlushRequested.store(false, std::memory_order_release);
    if (m_Current == kNoContainer)
        return;
    EventContainer& container = m_Containers[m_Current];
    ++m_ClosedContainers;
    if (container.IsDirty())
        container.Save();
    if (m_Listener)
        m_Listener->OnContainerClosed(container);
    if (!container.IsHeld())
        container.Reset();
    m_Current = kNoContainer;
}
} // namespace QuarnEngine::Analytics
