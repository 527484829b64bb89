#pragma once
// The "perf" events: the start-up timeline, one scene load's times and the
// rendering information of a scene context.
#include <cstdint>
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"

namespace QuarnEngine
{
namespace Analytics
{
// Microseconds since the engine's start; 0 for a point never reached.
struct StartupTimeline
{
    uint64_t gfxBeforeInit = 0;
    uint64_t gfxInitialized = 0;
    uint64_t gfxDone = 0;
    uint64_t assembliesDone = 0;
    uint64_t domainDone = 0;
    uint64_t firstScene = 0;
    uint64_t sceneInit = 0;
    uint64_t sceneDone = 0;
    uint64_t splashBegin = 0;
    uint64_t splashFadingOut = 0;
    uint64_t splashDone = 0;
};

class StartupTimeEvent : public BaseAnalyticsEvent
{
public:
    explicit StartupTimeEvent(const StartupTimeline& timeline) : BaseAnalyticsEvent("startupTime", 1), m_Timeline(timeline) {}
    // The base members, then every point that is not 0.
    void Serialize(JSONWrite& writer) override;

private:
    StartupTimeline m_Timeline;
};

class SceneLoadTimeEvent : public BaseAnalyticsEvent
{
public:
    SceneLoadTimeEvent() : BaseAnalyticsEvent("sceneLoadingTime", 0) {}
    void Serialize(JSONWrite& writer) override;

    core::string sceneName;
    int32_t sceneIndex = 0;
    // Microseconds.
    uint64_t backgroundTime = 0;
    uint64_t integrateTime = 0;
    uint64_t timeSlicedIntegrateTime = 0;
    uint64_t totalTime = 0;
};

class RenderingInfoEvent2 : public BaseAnalyticsEventWithParam
{
public:
    RenderingInfoEvent2() : BaseAnalyticsEventWithParam("renderingInfo", 0) {}
};
} // namespace Analytics
} // namespace QuarnEngine
