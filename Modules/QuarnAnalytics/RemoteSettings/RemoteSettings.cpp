/*
 * Ties a listener to one section of a shared store and carries the store's notifications over to
 * the main thread. The store calls the static On functions under its mutex; these update the
 * listener and queue a ListenerJob that holds a registration number instead of a pointer.
 * RunListenerJob later looks that number up among the live registrations and runs the callback or
 * the managed event. Register takes a store reference and a number, Unregister gives both back,
 * and the listener can then be registered again.
 */
#include "Modules/QuarnAnalytics/RemoteSettings/RemoteSettings.h"
#include <atomic>
#include <map>
#include <new>
#include "Modules/QuarnAnalytics/Public/RemoteSettings/RemoteSettingsStore.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Threads/Mutex.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
const char kRemoteSettingsListenerSource[] = "Modules/QuarnAnalytics/RemoteSettings/RemoteSettings";

// The release store in the setter pairs with the acquire loads, so a thread that sees the pointer
// also sees the members filled in before it. Only the pointer is kept, so the table must outlive
// its use.
std::atomic<const RemoteSettingsManagedEvents*> gRemoteSettingsManagedEvents{nullptr};

// The registrations that are live, by number. Jobs look their listener up
// here when they run, so a listener released meanwhile is never touched.
class LiveRegistrations
{
public:
    uint64_t Add(RemoteSettings* listener)
    {
        Mutex::AutoLock lock(m_Mutex);
        // Counting starts at 1, so the 0 of an unregistered listener matches no entry. A listener
        // that registers twice gets, say, 1 and then 2, and a job still queued for 1 finds
        // nothing.
        const uint64_t number = ++m_Last;
        m_Live.emplace(number, listener);
        return number;
    }
    void Remove(uint64_t number)
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Live.erase(number);
    }
    RemoteSettings* Find(uint64_t number)
    {
        Mutex::AutoLock lock(m_Mutex);
        const auto found = m_Live.find(number);
        return found == m_Live.end() ? nullptr : found->second;
    }

private:
    Mutex m_Mutex;
    uint64_t m_Last = 0;
    std::map<uint64_t, RemoteSettings*, std::less<uint64_t>, LabelledAllocator<std::pair<const uint64_t, RemoteSettings*>>> m_Live{
        LabelledAllocator<std::pair<const uint64_t, RemoteSettings*>>(kMemCloudService)};
};

LiveRegistrations& GetLiveRegistrations()
{
    static LiveRegistrations registrations;
    return registrations;
}

enum class JobKind
{
    kSectionRefreshed,
    kBeforeFetch,
    kUpdateCompleted,
};

struct ListenerJob
{
    uint64_t registration;
    JobKind kind;
    bool fromServer;
    bool changed;
    int32_t status;
};

void RunListenerJob(void* userData)
{
    // Copied and freed first, so that the early returns below leave nothing to release.
    ListenerJob job = *static_cast<ListenerJob*>(userData);
    FreeMemory(userData, kMemCloudService);
    // The lock inside Find covers only the look-up. The pointer stays usable afterwards because
    // jobs and Unregister both run on the main thread.
    RemoteSettings* listener = GetLiveRegistrations().Find(job.registration);
    if (!listener)
        return;
    // Loaded when the job runs, not when it was queued, so a table removed in between gets no
    // call.
    const RemoteSettingsManagedEvents* events = gRemoteSettingsManagedEvents.load(std::memory_order_acquire);
    switch (job.kind)
    {
        case JobKind::kSectionRefreshed:
            listener->RunCallback();
            return;
        case JobKind::kBeforeFetch:
            if (events && events->beforeFetchFromServer)
                events->beforeFetchFromServer();
            return;
        case JobKind::kUpdateCompleted:
            if (events && events->updateCompleted)
                events->updateCompleted(job.fromServer, job.changed, job.status);
            return;
    }
}

void ScheduleListenerJob(const ListenerJob& job)
{
    // Without a queue the notification is dropped; nothing has been allocated yet.
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (!queue)
        return;
    void* memory = AllocateMemory(sizeof(ListenerJob), alignof(ListenerJob), kMemCloudService, 0, kRemoteSettingsListenerSource, __LINE__);
    queue->ScheduleMainThreadJob(&RunListenerJob, new (memory) ListenerJob(job));
}
} // namespace

void SetRemoteSettingsManagedEvents(const RemoteSettingsManagedEvents* events)
{
    gRemoteSettingsManagedEvents.store(events, std::memory_order_release);
}

const RemoteSettingsManagedEvents* GetRemoteSettingsManagedEvents()
{
    return gRemoteSettingsManagedEvents.load(std::memory_order_acquire);
}

void RaiseRemoteSettingsUpdated(RemoteSettings& listener)
{
    const RemoteSettingsManagedEvents* events = GetRemoteSettingsManagedEvents();
    if (events && events->updated)
        events->updated(listener.IsFromServer());
}

RemoteSettings::~RemoteSettings()
{
    Unregister();
}

RemoteSettings* RemoteSettings::Create(const char* sectionName, Callback callback, void* owner)
{
    void* memory = AllocateMemory(sizeof(RemoteSettings), alignof(RemoteSettings), kMemDefault, 0, kRemoteSettingsListenerSource, __LINE__);
    RemoteSettings* listener = new (memory) RemoteSettings();
    listener->m_Allocated = true;
    listener->Init(sectionName, callback, owner);
    return listener;
}

void RemoteSettings::Init(const char* sectionName, Callback callback, void* owner)
{
    m_SectionName = sectionName ? sectionName : "";
    m_Callback = callback;
    m_Owner = owner;
}

void RemoteSettings::Register(RemoteSettingsStore* store)
{
    if (!store || m_Store)
        return;
    store->AddRef();
    m_Store = store;
    Mutex::AutoLock lock(store->GetMutex());
    // The number has to exist before the listeners are registered and Refresh runs, since their
    // jobs carry it. The store's functions lock the same mutex again, which therefore must allow
    // nested locking by one thread.
    m_Registration = GetLiveRegistrations().Add(this);
    store->RegisterSectionListener(m_SectionName, &OnSection, this);
    if (!m_Owner)
    {
        store->RegisterBeforeFetch(&OnBeforeFetch, this);
        store->RegisterUpdateCompleted(&OnUpdateCompleted, this);
    }
    Refresh();
}

void RemoteSettings::Unregister()
{
    // Kept in a local because m_Store is cleared inside the block, while Release, which may
    // destroy the store, comes after the lock is given up.
    RemoteSettingsStore* store = m_Store;
    if (!store)
        return;
    {
        Mutex::AutoLock lock(store->GetMutex());
        store->UnregisterSectionListener(m_SectionName, &OnSection, this);
        if (!m_Owner)
        {
            store->UnregisterBeforeFetch(&OnBeforeFetch, this);
            store->UnregisterUpdateCompleted(&OnUpdateCompleted, this);
        }
        GetLiveRegistrations().Remove(m_Registration);
        m_Registration = 0;
        m_SectionValues = nullptr;
        m_Store = nullptr;
    }
    store->Release();
}

void RemoteSettings::Destroy()
{
    Unregister();
    if (!m_Allocated)
        return;
    // The destructor calls Unregister again, which returns at once because m_Store is already
    // null.
    this->~RemoteSettings();
    FreeMemory(this, kMemDefault);
}

void RemoteSettings::Refresh()
{
    if (!m_Store)
        return;
    // Parse swaps the values before it notifies, so the former pointer refers to the old ones and
    // must be replaced under the same lock.
    m_SectionValues = FindRemoteSettingsObject(m_Store->GetValues(), m_SectionName.c_str());
    m_FromServer = m_Store->IsFromServer();
    if (m_SectionValues && m_Callback)
        ScheduleListenerJob(ListenerJob{m_Registration, JobKind::kSectionRefreshed, m_FromServer, false, 0});
}

void RemoteSettings::RunCallback()
{
    // Under the store's mutex, so that the callback reads the section while
    // no parse replaces it.
    if (!m_Store || !m_Callback)
        return;
    Mutex::AutoLock lock(m_Store->GetMutex());
    m_Callback(*this);
}

void RemoteSettings::OnSection(void* self, const core::string&, JSONRead&, bool, bool)
{
    static_cast<RemoteSettings*>(self)->Refresh();
}

void RemoteSettings::OnBeforeFetch(void* self)
{
    const RemoteSettings* listener = static_cast<RemoteSettings*>(self);
    ScheduleListenerJob(ListenerJob{listener->m_Registration, JobKind::kBeforeFetch, false, false, 0});
}

void RemoteSettings::OnUpdateCompleted(void* self, bool fromServer, bool changed, int32_t status)
{
    RemoteSettings* listener = static_cast<RemoteSettings*>(self);
    listener->m_ResponseStatus = status;
    listener->m_CompletionFromServer = fromServer;
    listener->m_Changed = changed;
    // The job has its own copies, so a second completion that overwrites the fields before it runs
    // does not alter what it reports.
    ScheduleListenerJob(ListenerJob{listener->m_Registration, JobKind::kUpdateCompleted, fromServer, changed, status});
}
} // namespace Analytics
} // namespace QuarnEngine
