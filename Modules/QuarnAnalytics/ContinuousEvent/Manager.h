#pragma once
// The continuous-event manager as the core service drives it: marks the
// service's start, resets, flushes and clears its collectors, ticks them
// and takes the "events" configuration of the "connect" section. The
// collectors themselves are not in the build yet, so every operation does
// nothing.
#include "Modules/QuarnAnalytics/RemoteSettings/ConfigValue.h"

namespace QuarnEngine
{
namespace Analytics
{
class BaseQuarnAnalytics;

namespace ContinuousEvent
{
class Manager
{
public:
    explicit Manager(BaseQuarnAnalytics* service) : m_Service(service) {}
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void MarkStarted() {}
    void ResetAll() {}
    void FlushAll() {}
    void Clear() {}
    void Update(float /*deltaSeconds*/) {}
    void ApplyEventsConfig(const EventsConfig& /*config*/) {}

    BaseQuarnAnalytics* GetService() const { return m_Service; }

private:
    BaseQuarnAnalytics* m_Service;
};
} // namespace ContinuousEvent
} // namespace Analytics
} // namespace QuarnEngine
