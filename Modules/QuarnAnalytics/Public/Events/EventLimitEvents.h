#pragma once
// The hourly limiter's own events: an event name went over its limit in the
// current one-hour window, and a new window opened after events of that
// name were dropped. Both are sent flat (version 0).
#include <cstdint>
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"

namespace QuarnEngine
{
namespace Analytics
{
class EventLimitReachedEvent : public BaseAnalyticsEvent
{
public:
    static constexpr uint32_t kVersion = 0;
    // Elapsed: milliseconds from the window's opening to the moment the
    // limit was exceeded; remaining: what was left of the hour.
    EventLimitReachedEvent(uint32_t limit, uint64_t elapsedMs, uint64_t remainingMs, const char* eventName, bool custom);
    // "limit", "time_remaining_in_msec" (the elapsed time, as collectors
    // read it), "limit_reached_in_msec" (the remaining time), "name".
    void Serialize(JSONWrite& writer) override;

private:
    uint32_t m_Limit;
    uint64_t m_ElapsedMs;
    uint64_t m_RemainingMs;
    core::string m_EventName;
};

class EventLimitResumedEvent : public BaseAnalyticsEvent
{
public:
    static constexpr uint32_t kVersion = 0;
    EventLimitResumedEvent(uint32_t droppedEvents, const char* eventName, bool custom);
    // "dropped_events", "name".
    void Serialize(JSONWrite& writer) override;

private:
    uint32_t m_DroppedEvents;
    core::string m_EventName;
};
} // namespace Analytics
} // namespace QuarnEngine
