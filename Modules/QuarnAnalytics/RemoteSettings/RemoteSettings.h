#pragma once
// One listener of the remote settings store for one section: the native side
// of the managed RemoteSettings class (the global listener, no owner, section
// "prefs") and of each RemoteConfigSettings object (its owner set). Each
// refresh points it at its section's members and, when the section is an
// object, schedules its callback as a main-thread job. The global listener
// also raises the managed before-fetch and update-completed events, again
// through main-thread jobs, so managed code never runs on the cloud thread.
//
// Register, Unregister and Destroy run on the main thread. A job scheduled
// for a listener names its registration, not the object: a listener that is
// unregistered or destroyed before the job runs is skipped.
#include <cstdint>
#include "Modules/QuarnAnalytics/RemoteSettingsValue.h"
#include "Runtime/Containers/CoreString.h"

class JSONRead;

namespace QuarnEngine
{
namespace Analytics
{
class RemoteSettingsStore;

class RemoteSettings
{
public:
    // Runs on the main thread after the section was refreshed.
    using Callback = void (*)(RemoteSettings& listener);

    RemoteSettings() = default;
    ~RemoteSettings();
    RemoteSettings(const RemoteSettings&) = delete;
    RemoteSettings& operator=(const RemoteSettings&) = delete;

    // A listener made by Create; Destroy frees it.
    static RemoteSettings* Create(const char* sectionName, Callback callback, void* owner);
    void Init(const char* sectionName, Callback callback, void* owner);
    // Only with a store and while holding none: takes a reference, registers
    // and refreshes once under the store's mutex.
    void Register(RemoteSettingsStore* store);
    // Only while holding a store: unregisters and releases it.
    void Unregister();
    // Unregister, then free the object when Create made it.
    void Destroy();

    // Run by the store under its mutex (and once at registration).
    void Refresh();
    // The main-thread job of a refresh: the callback, under the store's mutex.
    void RunCallback();

    // The section's members in the store: read them only under the store's
    // mutex (GetRemoteSettingsLock). Null when the section is not an object.
    const RemoteSettingsMembers* GetSectionValues() const { return m_SectionValues; }
    const core::string& GetSectionName() const { return m_SectionName; }
    void* GetOwner() const { return m_Owner; }
    RemoteSettingsStore* GetStore() const { return m_Store; }
    bool IsFromServer() const { return m_FromServer; }
    bool GetChanged() const { return m_Changed; }
    int32_t GetResponseStatus() const { return m_ResponseStatus; }
    bool GetCompletionFromServer() const { return m_CompletionFromServer; }

private:
    static void OnSection(void* self, const core::string& section, JSONRead& reader, bool fromServer, bool present);
    static void OnBeforeFetch(void* self);
    static void OnUpdateCompleted(void* self, bool fromServer, bool changed, int32_t status);

    const RemoteSettingsMembers* m_SectionValues = nullptr;
    core::string m_SectionName;
    Callback m_Callback = nullptr;
    void* m_Owner = nullptr;
    RemoteSettingsStore* m_Store = nullptr;
    bool m_FromServer = false;
    bool m_Changed = false;
    int32_t m_ResponseStatus = 0;
    bool m_CompletionFromServer = false;
    // The live registration's number (0 while unregistered); never reused.
    uint64_t m_Registration = 0;
    bool m_Allocated = false;
};

// The managed statics of the RemoteSettings class. The module cannot reach
// the generated class table, so the player installs them; null members (and
// no table) make no managed call.
struct RemoteSettingsManagedEvents
{
    void (*beforeFetchFromServer)();
    void (*updateCompleted)(bool fromServer, bool changed, int32_t status);
    void (*updated)(bool fromServer);
};
void SetRemoteSettingsManagedEvents(const RemoteSettingsManagedEvents* events);
const RemoteSettingsManagedEvents* GetRemoteSettingsManagedEvents();

// The global "prefs" listener's callback: the managed RemoteSettingsUpdated
// (from server).
void RaiseRemoteSettingsUpdated(RemoteSettings& listener);
} // namespace Analytics
} // namespace QuarnEngine
