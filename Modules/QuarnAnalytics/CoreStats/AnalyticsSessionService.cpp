#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include <cinttypes>
#include <cstdio>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/RandomBytes.h"
#include "Runtime/Utilities/StringConversion.h"

namespace
{
const char kUserIdKey[] = "quarn.cloud_userid";
const char kSessionIdKey[] = "quarn.player_sessionid";
const char kSessionCountKey[] = "quarn.player_session_count";
const char kZeroUserId[] = "00000000000000000000000000000000";
// A resume after a longer pause begins a new session.
const int64_t kSessionTimeoutMs = 1800000;

AnalyticsSessionService* gAnalyticsSessionService = nullptr;
AnalyticsSessionHooks gHooks{};
SessionStateManagedNotifier gManagedNotifier = nullptr;

uint64_t SessionClockMs()
{
    return static_cast<uint64_t>(GetTimeSinceStartup() * 1000.0);
}

void NewUuid(uint8_t (&uuid)[16])
{
    if (gHooks.generateUuid)
        gHooks.generateUuid(uuid);
    else
        GenerateUuid(uuid);
}

void SyncPreferences()
{
    if (gHooks.syncPreferences)
        gHooks.syncPreferences();
    else
        PlayerPrefsSync();
}

// Numbers live in the store as text; anything else reads as the default.
uint64_t GetPrefsUInt64(const char* key, uint64_t defaultValue)
{
    char fallback[24];
    snprintf(fallback, sizeof(fallback), "%" PRIu64, defaultValue);
    const core::string text = PlayerPrefs::GetString(key, fallback);
    return StringToUInt64(TextSpan(text.c_str(), text.size()));
}

void SetPrefsUInt64(const char* key, uint64_t value)
{
    char text[24];
    snprintf(text, sizeof(text), "%" PRIu64, value);
    PlayerPrefs::SetString(key, text);
}
} // namespace

uint64_t GenerateSessionId()
{
    uint8_t uuid[16];
    NewUuid(uuid);
    return CityHash64(uuid, sizeof(uuid)) & 0x7FFFFFFFFFFFFFFFull;
}

void AnalyticsSessionService::RegisterCallbacks()
{
    if (m_Registered)
        return;
    m_Registered = true;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerPauseChanged.Register(&OnPlayerPause, this);
    callbacks.playerCleanup.Register(&OnPlayerQuit, this);
    callbacks.exitPlayMode.Register(&OnExitPlayMode, this);
    callbacks.scriptingReset.Register(&OnScriptingReset, this);
    callbacks.sceneLoadedAfterAwake.Register(&OnSceneLoaded, this);
}

void AnalyticsSessionService::UnregisterCallbacks()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerPauseChanged.Unregister(&OnPlayerPause, this);
    callbacks.playerCleanup.Unregister(&OnPlayerQuit, this);
    callbacks.exitPlayMode.Unregister(&OnExitPlayMode, this);
    callbacks.scriptingReset.Unregister(&OnScriptingReset, this);
    callbacks.sceneLoadedAfterAwake.Unregister(&OnSceneLoaded, this);
}

uint64_t AnalyticsSessionService::GetSessionElapsedTime() const
{
    if (m_State != kSessionStarted && m_State != kSessionResumed)
        return m_Elapsed;
    const uint64_t running = m_ResumeTime != 0 ? SessionClockMs() - m_ResumeTime : 0;
    return m_Elapsed + running;
}

core::string AnalyticsSessionService::GetCloudUserId()
{
    // A fresh object each call: the id is read from the store every time.
    AnalyticsSessionService service;
    return service.FindCloudUserId();
}

core::string AnalyticsSessionService::FindCloudUserId()
{
    m_UserId = PlayerPrefs::GetString(kUserIdKey, core::string());
    if (!m_UserId.empty() && m_UserId != kZeroUserId)
        return m_UserId;

    // An id kept by an earlier version is taken over exactly as it stands.
    m_UserId = gHooks.readLegacyCloudUserId ? gHooks.readLegacyCloudUserId() : ReadLegacyCloudUserId();
    if (!m_UserId.empty())
    {
        PlayerPrefs::SetString(kUserIdKey, m_UserId);
        return m_UserId;
    }

    uint8_t uuid[16];
    NewUuid(uuid);
    m_UserId = UuidToHexString(uuid);
    PlayerPrefs::SetString(kUserIdKey, m_UserId);
    SyncPreferences();
    return m_UserId;
}

void AnalyticsSessionService::ChangeState(AnalyticsSessionState state, SessionChangeReason reason)
{
    if (state == m_State)
    {
        // A repeated quit is still announced to the engine's listeners.
        if (state == kSessionStopped && reason == kSessionReasonQuit)
            GlobalCallbacks::Get().analyticsSessionStateChanged.Invoke(m_State, m_SessionId, m_Elapsed, m_SessionCount, reason);
        return;
    }
    if (m_State == kSessionStopped && state != kSessionStarted)
        return;

    const uint64_t now = SessionClockMs();
    // Only a running session has a stretch to add: a stop after a pause must
    // not count the paused time, nor the stretch the pause already added.
    const bool wasRunning = m_State == kSessionStarted || m_State == kSessionResumed;
    m_State = state;
    bool sessionChanged = false;
    if (state == kSessionStarted || state == kSessionResumed)
    {
        m_ResumeTime = now;
        const int64_t sincePause = static_cast<int64_t>(now - m_PauseTime);
        if (sincePause > kSessionTimeoutMs || state == kSessionStarted || m_SessionId == 0)
        {
            m_Elapsed = 0;
            m_SessionId = GenerateSessionId();
            m_PreviousSessionId = GetPrefsUInt64(kSessionIdKey, 0);
            m_SessionCount = GetPrefsUInt64(kSessionCountKey, m_SessionCount) + 1;
            SetPrefsUInt64(kSessionCountKey, m_SessionCount);
            SetPrefsUInt64(kSessionIdKey, m_SessionId);
            SyncPreferences();
            sessionChanged = true;
        }
    }
    else
    {
        if (wasRunning && m_ResumeTime != 0)
            m_Elapsed += now - m_ResumeTime;
        m_PauseTime = now;
    }
    NotifyStateChanged(reason, sessionChanged);
}

void AnalyticsSessionService::NotifyStateChanged(SessionChangeReason reason, bool sessionChanged)
{
    GlobalCallbacks::Get().analyticsSessionStateChanged.Invoke(m_State, m_SessionId, m_Elapsed, m_SessionCount, reason);
    if (gManagedNotifier)
        gManagedNotifier(m_State, static_cast<int64_t>(m_SessionId), static_cast<int64_t>(m_Elapsed), sessionChanged);
}

void AnalyticsSessionService::OnPlayerPause(void* service, bool paused)
{
    static_cast<AnalyticsSessionService*>(service)->ChangeState(paused ? kSessionPaused : kSessionResumed,
                                                                paused ? kSessionReasonPaused : kSessionReasonResumed);
}

void AnalyticsSessionService::OnPlayerQuit(void* service)
{
    static_cast<AnalyticsSessionService*>(service)->ChangeState(kSessionStopped, kSessionReasonQuit);
}

void AnalyticsSessionService::OnExitPlayMode(void* service)
{
    static_cast<AnalyticsSessionService*>(service)->ChangeState(kSessionStopped, kSessionReasonExitPlayMode);
}

void AnalyticsSessionService::OnScriptingReset(void* service)
{
    static_cast<AnalyticsSessionService*>(service)->ChangeState(kSessionStopped, kSessionReasonScriptingReset);
}

void AnalyticsSessionService::OnSceneLoaded(void* service, RuntimeScene*, AwakeFromLoadQueue&, int32_t loadKind)
{
    // The player's first scene (2) and kind 4 begin a session; script loads do not.
    if (loadKind == 2 || loadKind == 4)
        static_cast<AnalyticsSessionService*>(service)->ChangeState(kSessionStarted, kSessionReasonSceneLoaded);
}

void CreateAnalyticsSessionService()
{
    if (gAnalyticsSessionService)
        return;
    void* memory = AllocateMemory(sizeof(AnalyticsSessionService), alignof(AnalyticsSessionService), kMemCloudService, 0,
                                  __FILE__, __LINE__);
    gAnalyticsSessionService = new (memory) AnalyticsSessionService();
    gAnalyticsSessionService->RegisterCallbacks();
}

void DestroyAnalyticsSessionService()
{
    if (!gAnalyticsSessionService)
        return;
    gAnalyticsSessionService->UnregisterCallbacks();
    gAnalyticsSessionService->~AnalyticsSessionService();
    FreeMemoryWithLabel(gAnalyticsSessionService, kMemCloudService);
    gAnalyticsSessionService = nullptr;
}

AnalyticsSessionService* GetAnalyticsSessionService()
{
    return gAnalyticsSessionService;
}

void SetSessionStateManagedNotifier(SessionStateManagedNotifier notifier)
{
    gManagedNotifier = notifier;
}

SessionStateManagedNotifier GetSessionStateManagedNotifier()
{
    return gManagedNotifier;
}

void SetAnalyticsSessionHooksForTests(const AnalyticsSessionHooks* hooks)
{
    gHooks = hooks ? *hooks : AnalyticsSessionHooks{};
}
