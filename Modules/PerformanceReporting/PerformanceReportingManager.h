#pragma once
// Performance reporting: the start-up timeline (sent once, as
// "perf.startupTime.v1"), scene load times ("perf.sceneLoadingTime.v1"),
// rendering information per scene context ("perf.renderingInfo.v3") and
// the frame-time and memory collectors of the continuous events. Switched
// by the connect settings, the analytics session and the remote settings
// key "performance".
//
// Threads: every hook runs on the main thread, except the remote settings
// listener, which runs on the store's (cloud job) thread and only writes
// the three atomic flags.
#include <atomic>
#include <cstdint>
#include "Modules/PerformanceReporting/FrameStatistics.h"
#include "Modules/PerformanceReporting/PerformanceEvents.h"
#include "Runtime/Containers/CoreString.h"

class AwakeFromLoadQueue;
class JSONRead;
class RuntimeScene;
struct SceneLoadTimeRecord;

namespace QuarnEngine
{
namespace Analytics
{
class QuarnAnalytics;
class RemoteSettingsStore;

class PerformanceAnalytics
{
public:
    PerformanceAnalytics();
    ~PerformanceAnalytics();
    PerformanceAnalytics(const PerformanceAnalytics&) = delete;
    PerformanceAnalytics& operator=(const PerformanceAnalytics&) = delete;

    void Init();
    void RegisterCallbacks();
    void UnregisterCallbacks();

    // Connect settings exist with analytics or performance reporting on.
    static bool IsReportingEnabled();
    // Started, enabled, reporting enabled and not switched off remotely.
    bool IsActive() const;
    // "performance" in the analytics core's enabled services, or not.
    void UpdateFeatureState();
    void Start();
    void Stop();
    void Update();
    void CheckTargetFrameRate();
    void SendRenderingInfo(BaseAnalyticsEventWithParam& event);

    void OnSceneLoadTime(const SceneLoadTimeRecord& record, const core::string& sceneName);
    void OnConfigChanged(JSONRead& reader, bool present);
    void OnSceneUnloaded(RuntimeScene* scene);
    void OnActiveSceneChanged(RuntimeScene* previous, RuntimeScene* next);
    void OnScenesMerged(RuntimeScene* source, RuntimeScene* destination);
    void OnSceneLoaded(RuntimeScene* scene, int32_t loadMode);

    bool IsStarted() const { return m_Started; }
    bool IsConfigEnabled() const { return m_ConfigEnabled.load(std::memory_order_acquire); }
    bool IsSceneLoadTimeEnabled() const { return m_SceneLoadTimeEnabled.load(std::memory_order_acquire); }
    bool IsRenderingInfoEnabled() const { return m_RenderingInfoEnabled.load(std::memory_order_acquire); }
    FrameStatistics& GetFrameStatistics() { return m_FrameStatistics; }

private:
    bool m_Started = false;
    bool m_Enabled = true;
    bool m_CallbacksRegistered = false;
    std::atomic<bool> m_SceneLoadTimeEnabled{false};
    std::atomic<bool> m_RenderingInfoEnabled{false};
    std::atomic<bool> m_ConfigEnabled{true};
    RemoteSettingsStore* m_Store = nullptr;
    // The analytics service whose store m_Store is.
    QuarnAnalytics* m_StoreOwner = nullptr;
    FrameStatistics m_FrameStatistics;
    int32_t m_LastTargetFrameRate = -1;
    double m_LastSampleTime = 0.0;
};

class PerformanceReportingManager
{
public:
    static void Create();
    static void Destroy();

    PerformanceReportingManager();
    ~PerformanceReportingManager();
    PerformanceReportingManager(const PerformanceReportingManager&) = delete;
    PerformanceReportingManager& operator=(const PerformanceReportingManager&) = delete;

    void RegisterCallbacks();
    void UnregisterCallbacks();
    void OnSplashScreenState(int32_t state);
    void OnSceneLoadedForStartup();
    void SendStartupTime();

    const StartupTimeline& GetTimeline() const { return m_Timeline; }
    StartupTimeline& GetTimelineForWrite() { return m_Timeline; }
    bool IsStartupSent() const { return m_StartupSent; }
    PerformanceAnalytics& GetAnalytics() { return m_Analytics; }

private:
    bool m_Registered = false;
    bool m_StartupSent = false;
    PerformanceAnalytics m_Analytics;
    StartupTimeline m_Timeline;
};

PerformanceReportingManager* GetPerformanceReportingManager();
// Microseconds since the engine's start.
uint64_t GetStartupTimelineNow();
} // namespace Analytics
} // namespace QuarnEngine
