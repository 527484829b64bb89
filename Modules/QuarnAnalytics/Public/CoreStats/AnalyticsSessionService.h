#pragma once
// The analytics session service: the installation's user id, the current
// session's id, the session count and the session's elapsed time. It turns
// the engine's scene-loaded, pause, quit, exit-play-mode and scripting-reset
// notices into session states, keeps the id and count in the preference
// store, and announces every change on the engine's session list and to the
// managed AnalyticsSessionInfo. Main thread only; no lock.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class AwakeFromLoadQueue;
class RuntimeScene;

enum AnalyticsSessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

enum SessionChangeReason : int32_t
{
    kSessionReasonPaused = 0,
    kSessionReasonResumed = 1,
    kSessionReasonQuit = 2,
    kSessionReasonExitPlayMode = 3,
    kSessionReasonScriptingReset = 4,
    kSessionReasonSceneLoaded = 5,
};

class AnalyticsSessionService
{
public:
    AnalyticsSessionService() = default;
    virtual ~AnalyticsSessionService() = default;
    AnalyticsSessionService(const AnalyticsSessionService&) = delete;
    AnalyticsSessionService& operator=(const AnalyticsSessionService&) = delete;

    void RegisterCallbacks();
    void UnregisterCallbacks();

    // Elapsed milliseconds, with the running stretch while started or resumed.
    uint64_t GetSessionElapsedTime() const;
    // Read from the preference store on every call, never cached.
    static core::string GetCloudUserId();

    AnalyticsSessionState GetState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    uint64_t GetPreviousSessionId() const { return m_PreviousSessionId; }
    uint64_t GetSessionCount() const { return m_SessionCount; }

    void ChangeState(AnalyticsSessionState state, SessionChangeReason reason);

    static void OnPlayerPause(void* service, bool paused);
    static void OnPlayerQuit(void* service);
    static void OnExitPlayMode(void* service);
    static void OnScriptingReset(void* service);
    static void OnSceneLoaded(void* service, RuntimeScene* scene, AwakeFromLoadQueue& queue, int32_t loadKind);

private:
    core::string FindCloudUserId();
    void NotifyStateChanged(SessionChangeReason reason, bool sessionChanged);

    bool m_Registered = false;
    AnalyticsSessionState m_State = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_PreviousSessionId = 0;
    uint64_t m_SessionCount = 0;
    uint64_t m_Elapsed = 0;
    uint64_t m_ResumeTime = 0;
    uint64_t m_PauseTime = 0;
    core::string m_UserId;
};

void CreateAnalyticsSessionService();
void DestroyAnalyticsSessionService();
AnalyticsSessionService* GetAnalyticsSessionService();

// A random 63-bit id: CityHash64 of a new UUID with the top bit cleared.
uint64_t GenerateSessionId();

// The managed AnalyticsSessionInfo.CallSessionStateChanged (state, session
// id, stored elapsed milliseconds, new-session flag). The module cannot reach
// the generated class table; the player installs the call. Null: no managed call.
using SessionStateManagedNotifier = void (*)(int32_t state, int64_t sessionId, int64_t elapsed, bool sessionChanged);
void SetSessionStateManagedNotifier(SessionStateManagedNotifier notifier);
SessionStateManagedNotifier GetSessionStateManagedNotifier();

// Seams for tests; a null member uses the system's own.
struct AnalyticsSessionHooks
{
    void (*generateUuid)(uint8_t (&uuid)[16]);
    core::string (*readLegacyCloudUserId)();
    bool (*syncPreferences)();
};
void SetAnalyticsSessionHooksForTests(const AnalyticsSessionHooks* hooks);
