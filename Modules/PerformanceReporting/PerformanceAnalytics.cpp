/*
 * Connects the player loop, scene events and analytics sessions to performance events. Global
 * callbacks arrive as plain functions that forward to the PerformanceAnalytics object. A session
 * start leads to Start, which hooks up load times, remote configuration and the frame time event;
 * Stop takes the load time and configuration hooks out again. In between, Update feeds
 * FrameStatistics, and scene events or a changed target frame rate go through SendRenderingInfo,
 * which writes the gathered statistics into the event and resets them. IsActive stands in front of
 * both gathering and sending.
 */
#include <cmath>
#include "Modules/PerformanceReporting/PerformanceReportingManager.h"
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Factory.h"
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Manager.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/ConfigValue.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/RemoteSettingsStore.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Threads/TimeTicks.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
constexpr const char* kPerformanceUpdateSystem = "EarlyUpdate/PerformanceAnalyticsUpdate";
constexpr const char* kFrameTimeEvent = "perf.framDeltaTimeMS.v1";
constexpr const char* kSceneLoadingEvent = "perf.sceneLoadingTime.v1";
constexpr const char* kRenderingInfoEvent = "perf.renderingInfo.v3";
constexpr const char* kServiceName = "performance";

unsigned long long CollectFrameTimeMs()
{
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Rounds to the nearest millisecond: 0.0167 s gives 16.7 + 0.5, cut to 17. No time manager, or
    // a delta of 0 or less, gives 0.
    return delta > 0.0f ? static_cast<unsigned long long>(delta * 1000.0f + 0.5f) : 0;
}

unsigned long long CollectNativeMemoryUsed()
{
    MemoryManager* memory = GetMemoryManager();
    return memory != nullptr ? memory->GetTotalAllocatedMemory() : 0;
}

unsigned long long CollectNativeMemoryReserved()
{
    MemoryManager* memory = GetMemoryManager();
    return memory != nullptr ? memory->GetTotalReservedMemory() : 0;
}

long long CollectManagedMemoryUsed()
{
    return Scripting::GetGCUsedSize();
}

long long CollectManagedMemoryReserved()
{
    return Scripting::GetGCHeapSize();
}

// T is the collector's value type, and the event data configured for it has to use the same one.
template <class T>
void RegisterFunctorFactory(ContinuousEvent::Manager& manager, const char* name, T (*function)())
{
    ContinuousEvent::FactoryForFunctorT<T>* factory = new ContinuousEvent::FactoryForFunctorT<T>(function);
    manager.RegisterCollectorFactory(core::string(name), factory);
    // Drops the reference held here since the new, so after this the factory lives by the
    // references the manager holds.
    factory->Release();
}

core::string SceneName(RuntimeScene* scene)
{
    // A missing scene is reported by the text "null", so the event keeps its key, for example when
    // there was no previous active scene.
    return scene != nullptr ? scene->GetName() : core::string("null");
}

const char* LoadModeName(int32_t mode)
{
    static const char* const kNames[] = {"scene_load",        "scene_load_additive",        "scene_load_first_scene",
                                         "scene_open_editor", "scene_open_editor_playmode", "scene_open_additive_editor"};
    // The limit 6 has to match the number of names. Mode 1 gives "scene_load_additive"; a mode
    // outside 0 to 5 gives an empty text instead of reading past the table.
    return mode >= 0 && mode < 6 ? kNames[mode] : "";
}

// The player loop function gets no user pointer, so it reaches the object through the manager,
// which may not exist.
PerformanceAnalytics* GetAnalyticsPart()
{
    PerformanceReportingManager* manager = GetPerformanceReportingManager();
    return manager != nullptr ? &manager->GetAnalytics() : nullptr;
}

void PerformanceUpdateSystem()
{
    if (PerformanceAnalytics* analytics = GetAnalyticsPart())
        analytics->Update();
}

void FeatureStateCallback(void* user)
{
    // As in the callbacks below, user is the this pointer that RegisterCallbacks passed along with
    // the function.
    static_cast<PerformanceAnalytics*>(user)->UpdateFeatureState();
}

void SessionStateCallback(void* user, int32_t state, uint64_t, uint64_t, uint64_t, int32_t)
{
    PerformanceAnalytics* analytics = static_cast<PerformanceAnalytics*>(user);
    // Other session states leave the object as it is.
    if (state == kSessionStarted)
        analytics->Start();
    else if (state == kSessionStopped)
        analytics->Stop();
}

void SceneUnloadedCallback(void* user, RuntimeScene* scene)
{
    static_cast<PerformanceAnalytics*>(user)->OnSceneUnloaded(scene);
}

void ActiveSceneChangedCallback(void* user, RuntimeScene* previous, RuntimeScene* next)
{
    static_cast<PerformanceAnalytics*>(user)->OnActiveSceneChanged(previous, next);
}

void ScenesMergedCallback(void* user, RuntimeScene* source, RuntimeScene* destination)
{
    static_cast<PerformanceAnalytics*>(user)->OnScenesMerged(source, destination);
}

void SceneLoadedCallback(void* user, RuntimeScene* scene, AwakeFromLoadQueue&, int32_t mode)
{
    static_cast<PerformanceAnalytics*>(user)->OnSceneLoaded(scene, mode);
}

void SceneLoadTimeCallback(void* user, const SceneLoadTimeRecord& record, const core::string& name)
{
    static_cast<PerformanceAnalytics*>(user)->OnSceneLoadTime(record, name);
}

void ConfigChangedCallback(void* user, const core::string&, JSONRead& reader, bool, bool present)
{
    static_cast<PerformanceAnalytics*>(user)->OnConfigChanged(reader, present);
}

// Milliseconds of a load record to whole microseconds.
uint64_t MillisecondsToMicroseconds(float ms)
{
    // Widened before the multiplication, which keeps digits a float product would round off. 1.5
    // ms gives 1500, and a negative time gives 0.
    const double us = static_cast<double>(ms) * 1000.0;
    return us > 0.0 ? static_cast<uint64_t>(us) : 0;
}
} // namespace

// Starting from the current target keeps the first check from reporting a change that did not
// happen.
PerformanceAnalytics::PerformanceAnalytics() : m_LastTargetFrameRate(GetTargetFrameRate())
{
}

PerformanceAnalytics::~PerformanceAnalytics()
{
    // Callbacks go first, so a session or scene callback cannot reach the object once Stop has
    // run.
    UnregisterCallbacks();
    Stop();
}

void PerformanceAnalytics::Init()
{
    m_FrameStatistics.Init();
}

void PerformanceAnalytics::RegisterCallbacks()
{
    // Guards against a second registration, which would put the same callbacks in twice and send
    // scene events double.
    if (m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = true;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.initializedGfxDevice.Register(&FeatureStateCallback, this);
    callbacks.analyticsSessionStateChanged.Register(&SessionStateCallback, this);
    callbacks.sceneUnloaded.Register(&SceneUnloadedCallback, this);
    callbacks.activeSceneChanged.Register(&ActiveSceneChangedCallback, this);
    callbacks.scenesMerged.Register(&ScenesMergedCallback, this);
    callbacks.sceneLoadedAfterAwake.Register(&SceneLoadedCallback, this);
    RegisterPlayerLoopSystem(kPerformanceUpdateSystem, &PerformanceUpdateSystem);
}

void PerformanceAnalytics::UnregisterCallbacks()
{
    if (!m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = false;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Function and user pointer have to be the same pair as at registration.
    callbacks.initializedGfxDevice.Unregister(&FeatureStateCallback, this);
    callbacks.analyticsSessionStateChanged.Unregister(&SessionStateCallback, this);
    callbacks.sceneUnloaded.Unregister(&SceneUnloadedCallback, this);
    callbacks.activeSceneChanged.Unregister(&ActiveSceneChangedCallback, this);
    callbacks.scenesMerged.Unregister(&ScenesMergedCallback, this);
    callbacks.sceneLoadedAfterAwake.Unregister(&SceneLoadedCallback, this);
    // The player loop entry is known by its name alone, so a null function under that name
    // replaces the one set before.
    RegisterPlayerLoopSystem(kPerformanceUpdateSystem, nullptr);
}

// Either of the two settings is enough; without connect settings reporting is off.
bool PerformanceAnalytics::IsReportingEnabled()
{
    QuarnConnectSettings* settings = GetConnectSettingsPtr();
    return settings != nullptr &&
           (settings->GetAnalyticsSettings().GetEnabled() || settings->GetPerformanceReportingSettings().GetEnabled());
}

// Start checks the same switches, but settings and configuration can change during a session, so
// they are asked again on each call.
bool PerformanceAnalytics::IsActive() const
{
    return m_Started && m_Enabled && IsReportingEnabled() && IsConfigEnabled();
}

void PerformanceAnalytics::UpdateFeatureState()
{
    // m_Started is left out on purpose: the service state tells whether the feature may run, and
    // Start sets it before it decides to run.
    if (QuarnAnalytics* service = GetQuarnAnalytics())
        service->SetServiceEnabled(core::string(kServiceName), m_Enabled && IsReportingEnabled() && IsConfigEnabled());
}

void PerformanceAnalytics::Start()
{
    if (m_Started)
        return;
    UpdateFeatureState();
    // Returns with m_Started still false, so a later session start tries again.
    if (!m_Enabled || !IsReportingEnabled() || !IsConfigEnabled())
        return;
    m_Started = true;
    CallbackArray<const SceneLoadTimeRecord&, const core::string&>& loadTimes = GetSceneLoadTimeCallbacks();
    if (!loadTimes.IsRegistered(&SceneLoadTimeCallback, this))
        loadTimes.Register(&SceneLoadTimeCallback, this);
    QuarnAnalytics* service = GetQuarnAnalytics();
    // The store is taken once and kept until Stop. The extra reference keeps it alive for as long
    // as m_Store points to it, since Stop still has to unregister from it.
    if (m_Store == nullptr && service != nullptr && service->GetRemoteSettingsStore() != nullptr)
    {
        m_Store = service->GetRemoteSettingsStore();
        m_StoreOwner = service;
        m_Store->AddRef();
        // Registered last, because the listener can run on another thread and reads m_StoreOwner.
        m_Store->RegisterSectionListener(core::string(kServiceName), &ConfigChangedCallback, this);
    }
    // The first frame is measured from here, so time before the start does not enter the
    // statistics.
    m_LastSampleTime = GetTimeSinceStartup();
    // Without a service the object still counts as started and Update goes on gathering; the
    // collectors and the frame time event are not set up.
    if (service == nullptr)
        return;
    ContinuousEvent::Manager& manager = service->GetContinuousEventManager();
    RegisterFunctorFactory<unsigned long long>(manager, "col_framDeltaTimeMS", &CollectFrameTimeMs);
    RegisterFunctorFactory<unsigned long long>(manager, "col_native_memory_used", &CollectNativeMemoryUsed);
    RegisterFunctorFactory<unsigned long long>(manager, "col_native_memory_reserved", &CollectNativeMemoryReserved);
    RegisterFunctorFactory<long long>(manager, "col_managed_memory_used", &CollectManagedMemoryUsed);
    RegisterFunctorFactory<long long>(manager, "col_managed_memory_reserved", &CollectManagedMemoryReserved);
    EventDataConfig config;
    // Has to be the name of a collector factory registered above.
    config.collectorName = "col_framDeltaTimeMS";
    config.interval = 0.0f;
    config.period = 300.0f;
    config.custom = false;
    using FrameTimeEvent = ContinuousEvent::EventDataT<unsigned long long>;
    // The cast yields null when there is no event data or it holds another value type; the
    // histogram is then left unset.
    if (FrameTimeEvent* eventData =
            dynamic_cast<FrameTimeEvent*>(manager.ConfigureEvent(core::string(kFrameTimeEvent), false, config)))
    {
        // Frame times in ms of 1, 4, 7, 15, 30, 45, 60, 90 and 120 frames per second.
        static const unsigned long long kThresholds[] = {1000, 250, 142, 66, 33, 22, 16, 11, 8};
        // The count has to match the table. Its entries are 1000 divided by the frame rate and cut
        // to whole milliseconds: 1000 / 60 = 16.7 becomes 16.
        eventData->SetHistogramThresholds(9, kThresholds);
    }
}

// Does nothing unless started, so the destructor may call it after a session has already stopped.
// The frame statistics are not cleared here.
void PerformanceAnalytics::Stop()
{
    if (!m_Started)
        return;
    m_Started = false;
    GetSceneLoadTimeCallbacks().Unregister(&SceneLoadTimeCallback, this);
    if (m_Store != nullptr)
    {
        // Unregisters while the reference is still held; after Release the store may be gone.
        // Clearing m_Store lets the next Start fetch it again.
        m_Store->UnregisterSectionListener(core::string(kServiceName), &ConfigChangedCallback, this);
        m_Store->Release();
        m_Store = nullptr;
        m_StoreOwner = nullptr;
    }
}

void PerformanceAnalytics::OnConfigChanged(JSONRead& reader, bool present)
{
    // The store's thread, after the "connect" listener read this document:
    // the flags come from the record it read, not from the main thread's.
    // The store's owner was set before this listener was registered.
    if (QuarnAnalytics* service = m_StoreOwner)
    {
        m_SceneLoadTimeEnabled.store(service->IsEventEnabledByCloudConfig(core::string(kSceneLoadingEvent)),
                                     std::memory_order_release);
        m_RenderingInfoEnabled.store(service->IsEventEnabledByCloudConfig(core::string(kRenderingInfoEvent)),
                                     std::memory_order_release);
    }
    // A document without this section still refreshes the two event flags above but leaves
    // m_ConfigEnabled at its last value.
    if (!present)
        return;
    ConfigValue value;
    // Filled in beforehand, so that a section from which no new value is read keeps the current
    // setting.
    value.enabled = IsConfigEnabled();
    ReadConfigValue(reader, value, kServiceName);
    m_ConfigEnabled.store(value.enabled, std::memory_order_release);
}

void PerformanceAnalytics::OnSceneLoadTime(const SceneLoadTimeRecord& record, const core::string& sceneName)
{
    // Loads with a negative build index are dropped, so sceneIndex in the event is 0 or more.
    if (!IsActive() || record.buildIndex < 0 || !IsSceneLoadTimeEnabled())
        return;
    QuarnAnalytics* service = GetQuarnAnalytics();
    if (service == nullptr)
        return;
    SceneLoadTimeEvent event;
    event.sceneName = sceneName;
    event.sceneIndex = record.buildIndex;
    event.backgroundTime = MillisecondsToMicroseconds(record.loadingThreadMs);
    event.integrateTime = MillisecondsToMicroseconds(record.integrationMs);
    event.timeSlicedIntegrateTime = MillisecondsToMicroseconds(record.timeSlicedIntegrationMs);
    event.totalTime = MillisecondsToMicroseconds(record.totalMs);
    service->SendEvent(event, "perf", 1, false, false);
}

void PerformanceAnalytics::Update()
{
    if (!IsActive())
        return;
    // Runs before the new frame is added, so a change event closes the statistics with the frames
    // gathered up to then.
    CheckTargetFrameRate();
    const double now = GetTimeSinceStartup();
    // The subtraction is done in double and then narrowed: late in a long session a float of the
    // absolute time could no longer resolve a single frame.
    m_FrameStatistics.AddFrame(static_cast<float>(now - m_LastSampleTime));
    m_LastSampleTime = now;
}

void PerformanceAnalytics::CheckTargetFrameRate()
{
    const int32_t target = GetTargetFrameRate();
    // While the event is switched off the stored target stays as it is, so a change made meanwhile
    // is reported at the first check after it is switched on, if it still differs.
    if (!IsRenderingInfoEnabled() || target == m_LastTargetFrameRate)
        return;
    int32_t previous = m_LastTargetFrameRate;
    // Has to be stored before the event is sent: SendRenderingInfo calls this method again, and
    // without the new value the two would call each other without end.
    m_LastTargetFrameRate = target;
    RenderingInfoEvent2 event;
    core::string context("changed_target_frame_rate");
    event.GetParamWriter().TransferString(context, "ctx_name");
    // The event needs the old rate from here, as FrameStatistics::Write puts the current target
    // into target_frame_rate. A change from 30 to 60 sends 30 as ctx_prev_frame_rate and 60 as the
    // target.
    event.GetParamWriter().TransferInt32(previous, "ctx_prev_frame_rate");
    SendRenderingInfo(event);
}

void PerformanceAnalytics::SendRenderingInfo(BaseAnalyticsEventWithParam& event)
{
    QuarnAnalytics* service = GetQuarnAnalytics();
    // Returns before the statistics are touched, so an event that is not sent does not use up the
    // gathered frames.
    if (!IsActive() || service == nullptr)
        return;
    // May send a change event of its own first, which takes the gathered frames and resets them.
    // If the target changed just before a scene unload, the unload event then carries
    // frames_since_reset 0.
    CheckTargetFrameRate();
    m_FrameStatistics.Write(event);
    // Only after Write, so that the next event starts with the frames that follow this one.
    m_FrameStatistics.Reset();
    service->SendEvent(event, "perf", 3, false, false);
}

namespace
{
// Puts the context fields into the event before SendRenderingInfo adds the statistics. A null key2
// means there is one value, and value2 is then ignored.
void SendContext(PerformanceAnalytics& analytics, const char* context, const char* key1, const core::string& value1,
                 const char* key2, const core::string& value2)
{
    RenderingInfoEvent2 event;
    JSONWrite& writer = event.GetParamWriter();
    core::string name(context);
    writer.TransferString(name, "ctx_name");
    core::string first = value1;
    writer.TransferString(first, key1);
    if (key2 != nullptr)
    {
        core::string second = value2;
        writer.TransferString(second, key2);
    }
    analytics.SendRenderingInfo(event);
}
} // namespace

void PerformanceAnalytics::OnSceneUnloaded(RuntimeScene* scene)
{
    // The flag is tested here to spare building an event that is switched off; whether reporting
    // is active is tested in SendRenderingInfo.
    if (IsRenderingInfoEnabled())
        SendContext(*this, "unload_scene", "ctx_scene", SceneName(scene), nullptr, core::string());
}

void PerformanceAnalytics::OnActiveSceneChanged(RuntimeScene* previous, RuntimeScene* next)
{
    // Both scenes may be null.
    if (IsRenderingInfoEnabled())
        SendContext(*this, "change_active_scene", "ctx_prev_scene", SceneName(previous), "ctx_new_scene", SceneName(next));
}

void PerformanceAnalytics::OnScenesMerged(RuntimeScene* source, RuntimeScene* destination)
{
    if (IsRenderingInfoEnabled())
        SendContext(*this, "merge_scenes", "ctx_scene1", SceneName(source), "ctx_scene2", SceneName(destination));
}

void PerformanceAnalytics::OnSceneLoaded(RuntimeScene* scene, int32_t loadMode)
{
    // The mode is sent as its text from LoadModeName, so an unknown mode shows up as an empty
    // ctx_mode.
    if (IsRenderingInfoEnabled())
        SendContext(*this, "scene_loaded_after_awake", "ctx_scene", SceneName(scene), "ctx_mode",
                    core::string(LoadModeName(loadMode)));
}
} // namespace Analytics
} // namespace QuarnEngine
