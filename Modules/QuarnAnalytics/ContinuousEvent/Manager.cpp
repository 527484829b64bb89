/*
 * Creates the continuous events from configuration, feeds them and sends their summaries to the
 * analytics service. An event is made either by the factory registered under its collector name
 * or, failing that, around a profiler marker of that name. Marker callbacks add up time in records
 * guarded by m_MarkerMutex, and Update moves that time into the events before it advances their
 * timers. When a period ends, the event calls back into Dispatch, which applies the service's
 * limits and sends. Clear takes all this down in a fixed order, and the destructor relies on it.
 */
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Manager.h"
#include <cmath>
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Factory.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/BaseQuarnAnalytics.h"
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/PluginInterface/PluginInterfaceProfilerCallbacks.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/LogAssert.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace ContinuousEvent
{
namespace
{
const PluginProfilerCallbacks* FindProfilerCallbacks()
{
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    // FindInterface is a function pointer in the registry and may be unset. Callers treat a null
    // result as having no profiler callbacks and carry on.
    if (registry == nullptr || registry->FindInterface == nullptr)
        return nullptr;
    return static_cast<const PluginProfilerCallbacks*>(registry->FindInterface(&kPluginProfilerCallbacksGUID));
}

bool NearlyEqual(float a, float b)
{
    // The tolerance is absolute. Floats from 1 upwards lie at least this far apart, so for them
    // only equal values pass.
    return std::fabs(a - b) < 1.1920929e-7f;
}
} // namespace

bool PendingEventConfig::operator==(const PendingEventConfig& other) const
{
    return eventName == other.eventName && enabled == other.enabled &&
           config.collectorName == other.config.collectorName &&
           config.histogramThresholds == other.config.histogramThresholds && config.custom == other.config.custom &&
           NearlyEqual(config.interval, other.config.interval) && NearlyEqual(config.period, other.config.period);
}

Manager::Manager(BaseQuarnAnalytics* service) : m_Service(service)
{
}

Manager::~Manager()
{
    Clear();
}

void Manager::RegisterCollectorFactory(const core::string& collectorName, Factory* factory)
{
    // The first factory under a name stays; a later one is ignored and not retained. The reference
    // taken below is given back in Clear.
    if (factory == nullptr || m_Factories.count(collectorName) != 0)
        return;
    factory->Retain();
    m_Factories.emplace(collectorName, factory);
}

EventData* Manager::ConfigureEvent(const core::string& eventName, bool enabled, const EventDataConfig& config)
{
    auto existing = m_Events.find(eventName);
    EventData* eventData = nullptr;
    if (existing != m_Events.end())
    {
        // The event keeps the collector it was made with.
        eventData = existing->second;
        eventData->Configure(eventName, enabled, config);
    }
    else
    {
        // A factory takes precedence over a marker of the same name.
        auto factory = m_Factories.find(config.collectorName);
        ProfilerManager* profiler = GetProfilerManager();
        if (factory != m_Factories.end())
        {
            eventData = factory->second->Create(config);
        }
        else if (profiler == nullptr)
        {
            // With no profiler to look the marker up in, the config is stored under its collector
            // name. An equal one is not stored twice, and the caller gets null in both cases.
            PendingEventConfig pending;
            pending.eventName = eventName;
            pending.enabled = enabled;
            pending.config = config;
            auto range = m_PendingConfigs.equal_range(config.collectorName);
            for (auto it = range.first; it != range.second; ++it)
            {
                if (it->second == pending)
                {
                    ConsolePrintf("ContinuousEvent::Manager : already have a pending event config for collector named %s\n",
                                  config.collectorName.c_str());
                    return nullptr;
                }
            }
            m_PendingConfigs.emplace(config.collectorName, pending);
            return nullptr;
        }
        else
        {
            const ProfilerMarker* marker = profiler->FindMarker(config.collectorName.c_str());
            // A name that is neither a factory nor a marker makes nothing.
            if (marker == nullptr)
                return nullptr;
            // No collector: the samples arrive through AddMarkerSample as whole nanoseconds.
            eventData = new EventDataT<unsigned long long>(nullptr);
            if (const PluginProfilerCallbacks* callbacks = FindProfilerCallbacks())
            {
                // OnMarkerEvent reads and changes the records under this mutex, possibly from
                // other threads.
                Mutex::AutoLock lock(m_MarkerMutex);
                const core::string markerName(marker->GetName());
                // A second event on the same marker shares its record: registering
                // the record again would count every begin and end twice.
                if (m_MarkerRecords.count(markerName) == 0)
                {
                    // Moving the map node brings a retired record back at its old address, the one
                    // earlier callback registrations were given as user data.
                    auto retired = m_RetiredMarkerRecords.extract(markerName);
                    auto added = retired ? m_MarkerRecords.insert(std::move(retired)).position
                                         : m_MarkerRecords.try_emplace(markerName).first;
                    MarkerCollectorRecord& record = added->second;
                    // The record is filled in before it is registered, because the callback reads
                    // these fields through its user data.
                    record.manager = this;
                    record.marker = marker;
                    record.eventData = nullptr;
                    record.accumulatedNs = 0.0;
                    record.retired = false;
                    callbacks->AddMarkerEventCallback(marker, &Manager::OnMarkerEvent, &record);
                }
            }
        }
        m_Events.emplace(eventName, eventData);
        eventData->Configure(eventName, enabled, config);
    }
    // Reached for new and reconfigured events alike, so the service's limit follows the latest
    // enabled flag. The early returns above skip it.
    if (m_Service != nullptr)
        m_Service->SetEventLimitEnabled(eventName, enabled);
    return eventData;
}

void Manager::ApplyEventsConfig(const EventsConfig& config)
{
    for (const auto& entry : config.limits)
    {
        const EventDataConfig& continuous = entry.second.continuousEventConfig;
        // Written as a negated comparison so that a NaN period is skipped along with zero and
        // negative ones.
        if (continuous.collectorName.empty() || !(continuous.period > 0.0f))
            continue;
        ConfigureEvent(entry.first, entry.second.enabled, continuous);
    }
}

EventData* Manager::GetEventData(const core::string& eventName) const
{
    auto found = m_Events.find(eventName);
    return found != m_Events.end() ? found->second : nullptr;
}

void Manager::Update(float deltaSeconds)
{
    // Marker time is delivered before the events advance, so it still counts in a period that ends
    // during this update.
    if (GetProfilerManager() != nullptr)
    {
        Mutex::AutoLock lock(m_MarkerMutex);
        // A record is listed once for each end event. Two runs of 300 and 200 ns give it two
        // entries: the first adds a sample of 500, the second a sample of 0.
        for (MarkerCollectorRecord* record : m_PendingMarkerSamples)
        {
            // The lookup is done once and kept in the record until Clear resets it.
            if (record->eventData == nullptr)
                record->eventData = GetEventData(core::string(record->marker->GetName()));
            if (record->eventData == nullptr)
                continue;
            // The first entry of a frame carries the whole time, later ones 0.
            record->eventData->AddMarkerSample(record->accumulatedNs);
            record->accumulatedNs = 0.0;
        }
        m_PendingMarkerSamples.clear();
    }
    for (auto& entry : m_Events)
        entry.second->Update(*this, deltaSeconds);
}

void Manager::ResetAll()
{
    // Drops the samples without sending them and restarts the timers as well.
    for (auto& entry : m_Events)
        entry.second->Reset(true);
}

void Manager::FlushAll()
{
    // Sends what has been gathered so far. The timers keep running, so the current period still
    // ends at its usual time.
    for (auto& entry : m_Events)
        entry.second->Emit(*this);
}

void Manager::Clear()
{
    // The flush comes first, while the events are still alive and Dispatch can use the service.
    // Clearing the flag beforehand keeps a second Clear, such as the destructor's, from flushing
    // again.
    if (m_Started)
    {
        m_Started = false;
        FlushAll();
    }
    if (const PluginProfilerCallbacks* callbacks = FindProfilerCallbacks())
        callbacks->RemoveMarkerEventCallback(nullptr, &Manager::OnMarkerEvent, nullptr);
    {
        // The records let go of their events before the events go.
        Mutex::AutoLock lock(m_MarkerMutex);
        // Records are moved aside instead of destroyed, since a callback already under way may
        // still hold a pointer to one. It then finds the retired flag under the mutex and leaves.
        while (!m_MarkerRecords.empty())
        {
            auto node = m_MarkerRecords.extract(m_MarkerRecords.begin());
            node.mapped().retired = true;
            node.mapped().eventData = nullptr;
            node.mapped().accumulatedNs = 0.0;
            m_RetiredMarkerRecords.insert(std::move(node));
        }
        m_PendingMarkerSamples.clear();
    }
    // Gives back the map's reference to each event; the map itself is emptied only after the loop.
    for (auto& entry : m_Events)
        entry.second->Release();
    for (auto& entry : m_Factories)
        entry.second->Release();
    m_Events.clear();
    m_Factories.clear();
    m_PendingConfigs.clear();
}

size_t Manager::GetMarkerRecordCount()
{
    Mutex::AutoLock lock(m_MarkerMutex);
    return m_MarkerRecords.size();
}

void Manager::Dispatch(EventData& eventData)
{
    // Emit resets the event after this returns, so a summary turned down here is dropped, not kept
    // for later.
    if (m_Service == nullptr || m_Service->CheckFormattedEventLimit(eventData.GetName(), false) != kResultOk)
        return;
    core::string prefix;
    core::string name;
    uint32_t version = 1;
    ParseEventName(eventData.GetName(), prefix, name, version);
    if (eventData.IsCustom())
    {
        // Custom events go out under the service's own prefix and version; the others use the ones
        // parsed from their name.
        UserCustomEvent event(name.c_str());
        eventData.WriteParams(event);
        m_Service->SendEvent(event, m_Service->GetEventPrefix(), m_Service->GetEventVersion(), false, true);
        return;
    }
    BaseAnalyticsEventWithParam event(name.c_str(), 0);
    eventData.WriteParams(event);
    m_Service->SendEvent(event, prefix.c_str(), version, false, true);
}

void Manager::OnMarkerEvent(const ProfilerMarker*, uint16_t eventKind, uint16_t, const void*, void* userData)
{
    MarkerCollectorRecord* record = static_cast<MarkerCollectorRecord*>(userData);
    if (eventKind == kProfilerEventBegin)
    {
        // The begin path takes no lock and only stores the time atomically, which keeps it cheap
        // inside the measured code.
        record->beginTicks.store(GetTimeTicks(), std::memory_order_relaxed);
        return;
    }
    if (eventKind != kProfilerEventEnd)
        return;
    Manager* manager = record->manager;
    Mutex::AutoLock lock(manager->m_MarkerMutex);
    if (record->retired)
        return;
    // One begin time serves every thread of the marker: another thread's
    // later begin may stand there, which must not wrap into a huge time.
    const uint64_t now = GetTimeTicks();
    // If another thread began at 1000 and this end reads 990, the elapsed time is 0.
    const uint64_t begin = record->beginTicks.load(std::memory_order_relaxed);
    const uint64_t elapsed = now > begin ? now - begin : 0;
    record->accumulatedNs += static_cast<double>(static_cast<uint64_t>(
        static_cast<double>(elapsed) * GetTicksToNanosecondsRatio() + 0.5));
    // Added once for each end, even if the record is already listed, so the event's sample count
    // equals the number of ends.
    manager->m_PendingMarkerSamples.push_back(record);
}
} // namespace ContinuousEvent
} // namespace Analytics
} // namespace QuarnEngine
