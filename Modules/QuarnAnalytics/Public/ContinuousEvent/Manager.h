#pragma once
// The continuous events of the process, owned by the analytics core
// service, which drives them each frame and tells them about its start,
// pauses, resumes and shutdown. Collectors come from factories registered
// by name or from profiler markers: a collector name that names no factory
// but a marker measures the time spent inside that marker.
//
// Threads: every operation runs on the main thread (the core service takes
// the remote configuration there too) except OnMarkerEvent, which runs on
// whatever thread begins or ends the marker; the marker records and the
// pending marker samples are kept under the manager's mutex.
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>
#include "Modules/QuarnAnalytics/ContinuousEvent/EventData.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/ConfigValue.h"
#include "Runtime/Threads/Mutex.h"

class ProfilerMarker;

namespace QuarnEngine
{
namespace Analytics
{
class BaseQuarnAnalytics;

namespace ContinuousEvent
{
class Factory;
class Manager;

struct PendingEventConfig
{
    core::string eventName;
    bool enabled = false;
    EventDataConfig config;

    // Intervals and periods equal within the single-precision epsilon.
    bool operator==(const PendingEventConfig& other) const;
};

struct MarkerCollectorRecord
{
    Manager* manager = nullptr;
    const ProfilerMarker* marker = nullptr;
    EventData* eventData = nullptr;
    // Written by the beginning thread without the lock.
    std::atomic<uint64_t> beginTicks{0};
    double accumulatedNs = 0.0;
    // Cleared away: an end that still arrives (a thread may hold the
    // profiler's callback a while after its removal) is dropped.
    bool retired = false;
};

class Manager : public IEventDataDispatcher
{
public:
    explicit Manager(BaseQuarnAnalytics* service);
    ~Manager() override;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void MarkStarted() { m_Started = true; }
    bool IsStarted() const { return m_Started; }
    // The first factory of a name stays; the manager takes its own reference.
    void RegisterCollectorFactory(const core::string& collectorName, Factory* factory);
    // The event of that name (configured anew when it exists), or null when
    // no collector of the configuration's name can be found. No reference is added.
    EventData* ConfigureEvent(const core::string& eventName, bool enabled, const EventDataConfig& config);
    // Every entry with a collector name and a period above 0.
    void ApplyEventsConfig(const EventsConfig& config);
    EventData* GetEventData(const core::string& eventName) const;
    void Update(float deltaSeconds);
    void ResetAll();
    void FlushAll();
    void Clear();

    void Dispatch(EventData& eventData) override;
    // The profiler's callback: user data is the marker's record.
    static void OnMarkerEvent(const ProfilerMarker* marker, uint16_t eventKind, uint16_t dataCount, const void* data,
                              void* userData);

    BaseQuarnAnalytics* GetService() const { return m_Service; }
    size_t GetEventCount() const { return m_Events.size(); }
    size_t GetPendingConfigCount() const { return m_PendingConfigs.size(); }
    size_t GetMarkerRecordCount();

private:
    BaseQuarnAnalytics* m_Service;
    bool m_Started = false;
    std::map<core::string, Factory*> m_Factories;
    std::multimap<core::string, PendingEventConfig> m_PendingConfigs;
    std::map<core::string, EventData*> m_Events;
    std::map<core::string, MarkerCollectorRecord> m_MarkerRecords;
    // Records Clear took out of use, kept (their addresses with the profiler)
    // until the manager goes; a marker configured again takes its record back.
    std::map<core::string, MarkerCollectorRecord> m_RetiredMarkerRecords;
    std::vector<MarkerCollectorRecord*> m_PendingMarkerSamples;
    Mutex m_MarkerMutex;
};
} // namespace ContinuousEvent
} // namespace Analytics
} // namespace QuarnEngine
