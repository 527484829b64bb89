#pragma once
// The analytics event queue: events are added, on the cloud job thread, to
// the current container while they share its session header and group key;
// a container closes when full, when an event asks, when its flush timer
// runs out, when the header or key changes, or on flush and stop; closed
// containers are saved and handed to the listener (the data dispatcher).
// Two containers, so one can be read while the other fills.
#include <atomic>
#include <cstdint>
#include <map>
#include "Modules/QuarnAnalytics/Dispatcher/EventContainer.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"

class CloudJobScheduler;
class DispatchEventData;
class JSONWrite;

namespace QuarnEngine::Analytics
{
class IDataProducerListener
{
public:
    // A container saved at once with its first event: the archive must not
    // hand that folder out while it is still filling.
    virtual void OnContainerStarted(EventContainer& container) = 0;
    // Closed and saved; the listener may mark it held to keep it past the call.
    virtual void OnContainerClosed(EventContainer& container) = 0;

protected:
    virtual ~IDataProducerListener() = default;
};

class DataProducer
{
public:
    enum State : uint32_t
    {
        kStateNone = 0,
        kStateRunning = 1,
        kStatePaused = 2,
        kStateStopped = 3,
    };

    DataProducer();
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;

    // Only from state none.
    bool Initialize(const core::string& archiveFolder, CloudJobScheduler* scheduler);
    bool Start(const core::string& sessionHeader, int32_t eventsPerContainer, uint32_t flushTimeoutSeconds);
    bool Pause();
    // Closes the open container (on the job thread).
    bool Stop();
    void Shutdown();
    // The next event closes the current container and starts one with this header.
    void SetSessionHeader(const core::string& header);
    // Takes a reference to the event and adds it on the job thread. Refused
    // before Initialize and, without the force flag, unless running or paused.
    bool QueueEvent(DispatchEventData* event);
    // Closes the current container (on the job thread).
    void Flush();
    // Main thread, once a frame: requests a flush once the timer has run out.
    void Tick();
    void WriteStats(JSONWrite& writer);

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_acquire)); }
    EventContainer& GetContainer(int index) { return m_Containers[index]; }
    // 0, 1, or 2 for none.
    uint32_t GetCurrentIndex() const { return m_Current; }
    uint64_t GetQueuedEvents() const { return m_QueuedEvents; }
    uint64_t GetClosedContainers() const { return m_ClosedContainers; }

private:
    static void AddJob(void* event);
    static void FlushCheckJob(void* producer);
    static void CloseJob(void* producer);

    void AddEvent(DispatchEventData& event);
    bool TakeContainer();
    void CloseCurrent();
    void ScheduleFlushCheck();

    std::atomic<uint32_t> m_State{kStateNone};
    int32_t m_EventsPerContainer = 0;
    uint32_t m_FlushTimeout = 0;
    bool m_HeaderPending = false;
    core::string m_SessionHeader;
    Mutex m_Mutex;
    CloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    EventContainer m_Containers[2];
    uint32_t m_Current = 2;
    std::atomic<uint32_t> m_FlushTimer{0};
    std::atomic<bool> m_FlushRequested{false};
    std::atomic<uint32_t> m_TimerStart{0};
    uint64_t m_QueuedEvents = 0;
    uint64_t m_ClosedContainers = 0;
    std::map<core::string, uint64_t> m_EventNames;
    bool m_Initialized = false;
};
} // namespace QuarnEngine::Analytics
