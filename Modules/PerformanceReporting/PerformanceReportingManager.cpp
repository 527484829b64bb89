/*
 * Records when the engine reaches its start-up points and sends the timeline as one event. Create
 * makes the single manager, initialises its analytics part and registers the callbacks. Some
 * callbacks write the current time straight into a timeline slot, while the scene-done and splash
 * callbacks go through manager methods. The first scene-done call stamps the last scene point and
 * triggers the send. The callback lists are given raw pointers into the manager, so it must
 * unregister before it is deleted.
 */
#include "Modules/PerformanceReporting/PerformanceReportingManager.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Threads/TimeTicks.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
PerformanceReportingManager* gPerformanceReportingManager = nullptr;

// Each start-up point's callback: the point's slot in the timeline is the user data.
void MarkNow(void* point)
{
    *static_cast<uint64_t*>(point) = GetStartupTimelineNow();
}

void SplashStateCallback(void* manager, int32_t state)
{
    static_cast<PerformanceReportingManager*>(manager)->OnSplashScreenState(state);
}

void SceneInitCallback(void* point, RuntimeScene*, AwakeFromLoadQueue&, int32_t)
{
    MarkNow(point);
}

void SceneDoneCallback(void* manager, RuntimeScene*, AwakeFromLoadQueue&, int32_t)
{
    static_cast<PerformanceReportingManager*>(manager)->OnSceneLoadedForStartup();
}
} // namespace

uint64_t GetStartupTimelineNow()
{
    // The fraction of a microsecond is cut off: 1.25 seconds gives 1250000. A zero, negative or
    // NaN time gives 0, so a negative double is never converted to an unsigned type.
    const double seconds = GetTimeSinceStartup();
    return seconds > 0.0 ? static_cast<uint64_t>(seconds * 1000000.0) : 0;
}

PerformanceReportingManager* GetPerformanceReportingManager()
{
    return gPerformanceReportingManager;
}

void PerformanceReportingManager::Create()
{
    // A second call keeps the existing manager and the times it has already gathered.
    if (gPerformanceReportingManager != nullptr)
        return;
    gPerformanceReportingManager = new PerformanceReportingManager();
    gPerformanceReportingManager->m_Analytics.Init();
    gPerformanceReportingManager->RegisterCallbacks();
}

void PerformanceReportingManager::Destroy()
{
    PerformanceReportingManager* manager = gPerformanceReportingManager;
    if (manager == nullptr)
        return;
    // This clears m_Registered, so the destructor's own UnregisterCallbacks returns at once.
    manager->UnregisterCallbacks();
    gPerformanceReportingManager = nullptr;
    delete manager;
}

PerformanceReportingManager::PerformanceReportingManager() = default;

PerformanceReportingManager::~PerformanceReportingManager()
{
    UnregisterCallbacks();
}

void PerformanceReportingManager::RegisterCallbacks()
{
    if (m_Registered)
        return;
    m_Registered = true;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // The graphics device list fires just before the device is made.
    callbacks.initializedGfxDevice.Register(&MarkNow, &m_Timeline.gfxBeforeInit);
    callbacks.initializedEngineGraphics.Register(&MarkNow, &m_Timeline.gfxInitialized);
    callbacks.initializedPlayerGraphics.Register(&MarkNow, &m_Timeline.gfxDone);
    callbacks.scriptingManagerReady.Register(&MarkNow, &m_Timeline.domainDone);
    callbacks.scriptAssembliesLoaded.Register(&MarkNow, &m_Timeline.assembliesDone);
    callbacks.beforeLoadFirstScene.Register(&MarkNow, &m_Timeline.firstScene);
    // This slot is written again on each later scene load; the start-up event is not affected,
    // because it holds its own copy of the timeline.
    callbacks.sceneLoadedBeforeAwake.Register(&SceneInitCallback, &m_Timeline.sceneInit);
    callbacks.sceneLoadedAfterAwake.Register(&SceneDoneCallback, this);
    callbacks.splashScreenStateChanged.Register(&SplashStateCallback, this);
    m_Analytics.RegisterCallbacks();
}

void PerformanceReportingManager::UnregisterCallbacks()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Each call names the same function and user data as its Register call; MarkNow stands in
    // several lists, with a different slot in each.
    callbacks.initializedGfxDevice.Unregister(&MarkNow, &m_Timeline.gfxBeforeInit);
    callbacks.initializedEngineGraphics.Unregister(&MarkNow, &m_Timeline.gfxInitialized);
    callbacks.initializedPlayerGraphics.Unregister(&MarkNow, &m_Timeline.gfxDone);
    callbacks.scriptingManagerReady.Unregister(&MarkNow, &m_Timeline.domainDone);
    callbacks.scriptAssembliesLoaded.Unregister(&MarkNow, &m_Timeline.assembliesDone);
    callbacks.beforeLoadFirstScene.Unregister(&MarkNow, &m_Timeline.firstScene);
    callbacks.sceneLoadedBeforeAwake.Unregister(&SceneInitCallback, &m_Timeline.sceneInit);
    callbacks.sceneLoadedAfterAwake.Unregister(&SceneDoneCallback, this);
    callbacks.splashScreenStateChanged.Unregister(&SplashStateCallback, this);
    m_Analytics.UnregisterCallbacks();
    m_Analytics.Stop();
}

void PerformanceReportingManager::OnSplashScreenState(int32_t state)
{
    // A state that comes again overwrites its earlier time, and states other than 1 to 3 leave the
    // timeline alone.
    switch (state)
    {
        case 1: m_Timeline.splashBegin = GetStartupTimelineNow(); break;
        case 2: m_Timeline.splashFadingOut = GetStartupTimelineNow(); break;
        case 3: m_Timeline.splashDone = GetStartupTimelineNow(); break;
        default: break;
    }
}

void PerformanceReportingManager::OnSceneLoadedForStartup()
{
    if (m_StartupSent)
        return;
    // Set before the send, so there is one attempt only: if SendStartupTime finds reporting
    // inactive or no service, later scenes do not try again.
    m_StartupSent = true;
    m_Timeline.sceneDone = GetStartupTimelineNow();
    SendStartupTime();
}

void PerformanceReportingManager::SendStartupTime()
{
    QuarnAnalytics* service = GetQuarnAnalytics();
    if (!m_Analytics.IsActive() || service == nullptr)
        return;
    // The event copies the timeline here, so a splash point reached after the first scene is done
    // is not in it.
    StartupTimeEvent event(m_Timeline);
    service->SendEvent(event, "perf", 1, false, false);
}
} // namespace Analytics
} // namespace QuarnEngine
