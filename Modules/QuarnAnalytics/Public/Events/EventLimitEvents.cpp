#include "Modules/QuarnAnalytics/Public/Events/EventLimitEvents.h"

namespace QuarnEngine
{
namespace Analytics
{
EventLimitReachedEvent::EventLimitReachedEvent(uint32_t limit, uint64_t elapsedMs, uint64_t remainingMs, const char* eventName,
                                               bool custom)
    : BaseAnalyticsEvent(custom ? "customLimitReached" : "eventLimitReached", 0)
    , m_Limit(limit)
    , m_ElapsedMs(elapsedMs)
    , m_RemainingMs(remainingMs)
    , m_EventName(eventName ? eventName : "")
{
}

void EventLimitReachedEvent::Serialize(JSONWrite& writer)
{
    BaseAnalyticsEvent::Serialize(writer);
    writer.TransferUInt32(m_Limit, "limit");
    writer.TransferUInt64(m_ElapsedMs, "time_remaining_in_msec");
    writer.TransferUInt64(m_RemainingMs, "limit_reached_in_msec");
    WriteStringIfNotEmpty(writer, m_EventName, "name");
}

EventLimitResumedEvent::EventLimitResumedEvent(uint32_t droppedEvents, const char* eventName, bool custom)
    : BaseAnalyticsEvent(custom ? "customLimitResumed" : "eventLimitResumed", 0)
    , m_DroppedEvents(droppedEvents)
    , m_EventName(eventName ? eventName : "")
{
}

void EventLimitResumedEvent::Serialize(JSONWrite& writer)
{
    BaseAnalyticsEvent::Serialize(writer);
    writer.TransferUInt32(m_DroppedEvents, "dropped_events");
    WriteStringIfNotEmpty(writer, m_EventName, "name");
}
} // namespace Analytics
} // namespace QuarnEngine
