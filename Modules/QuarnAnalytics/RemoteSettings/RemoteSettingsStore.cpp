/*
 * Holds the current remote settings as a tree of members and tells its listeners when they change.
 * ApplyConfiguration hashes an incoming text and hands it to Parse only if the hash differs from
 * the last one. Parse builds the new members, swaps them in and calls the section listeners, after
 * which the update-completed listeners hear the outcome. Values, hash and listener lists share one
 * mutex, which is held while listeners are called.
 */
#include "Modules/QuarnAnalytics/Public/RemoteSettings/RemoteSettingsStore.h"
#include <new>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/SpookyHashV2.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
// Whether the list took the entry: a full list logs and refuses it.
template <class Array, class Function>
bool RegisterListenerInto(Array& array, Function function, void* userData)
{
    const uint32_t before = array.GetCount();
    array.Register(function, userData);
    return array.GetCount() != before;
}
} // namespace

Hash128 HashRemoteSettingsText(const char* text, size_t length)
{
    // SpookyHash takes its two seeds through these variables and returns the hash in them; fixed
    // seeds make equal texts give equal hashes.
    uint64_t first = 0;
    uint64_t second = 0;
    SpookyHash::Hash128(text, length, &first, &second);
    return Hash128(first, second);
}

RemoteSettingsStore* CreateRemoteSettingsStore()
{
    void* memory = AllocateMemory(sizeof(RemoteSettingsStore), alignof(RemoteSettingsStore), kMemDefault, 0,
                                  "Modules/QuarnAnalytics/CoreStats/BaseQuarnAnalytics", 70);
    return new (memory) RemoteSettingsStore();
}

RemoteSettingsStore::RemoteSettingsStore()
    : m_SectionListeners(LabelledAllocator<std::pair<const core::string, RemoteSettingsSectionCallbacks>>(kMemCloudService))
{
}

RemoteSettingsStore::~RemoteSettingsStore() = default;

void RemoteSettingsStore::AddRef()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void RemoteSettingsStore::Release()
{
    // fetch_sub returns the count before the step, so 1 marks the last reference. The
    // acquire-release order makes the other threads' earlier writes visible before the destructor
    // runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~RemoteSettingsStore();
    FreeMemory(this, kMemDefault);
}

Mutex& RemoteSettingsStore::GetMutex() const
{
    // The lock is not a member of the store: ReadManagedObjectFromRemoteSettings takes the same
    // one directly to keep Parse out.
    return GetRemoteSettingsLock();
}

Hash128 RemoteSettingsStore::GetTextHash() const
{
    Mutex::AutoLock lock(GetMutex());
    return m_TextHash;
}

bool RemoteSettingsStore::RegisterSectionListener(const core::string& section, SectionFunction function, void* userData)
{
    Mutex::AutoLock lock(GetMutex());
    return RegisterListenerInto(m_SectionListeners.try_emplace(section).first->second, function, userData);
}

void RemoteSettingsStore::UnregisterSectionListener(const core::string& section, SectionFunction function, void* userData)
{
    Mutex::AutoLock lock(GetMutex());
    // The list stays in the map even when it becomes empty, so the map is not altered under
    // Parse's loop if a listener unregisters during its call.
    const SectionMap::iterator found = m_SectionListeners.find(section);
    if (found != m_SectionListeners.end())
        found->second.Unregister(function, userData);
}

bool RemoteSettingsStore::RegisterBeforeFetch(BeforeFetchFunction function, void* userData)
{
    Mutex::AutoLock lock(GetMutex());
    return RegisterListenerInto(m_BeforeFetch, function, userData);
}

void RemoteSettingsStore::UnregisterBeforeFetch(BeforeFetchFunction function, void* userData)
{
    Mutex::AutoLock lock(GetMutex());
    m_BeforeFetch.Unregister(function, userData);
}

bool RemoteSettingsStore::RegisterUpdateCompleted(UpdateCompletedFunction function, void* userData)
{
    Mutex::AutoLock lock(GetMutex());
    return RegisterListenerInto(m_UpdateCompleted, function, userData);
}

void RemoteSettingsStore::UnregisterUpdateCompleted(UpdateCompletedFunction function, void* userData)
{
    Mutex::AutoLock lock(GetMutex());
    m_UpdateCompleted.Unregister(function, userData);
}

void RemoteSettingsStore::ApplyConfiguration(const core::string& text, bool fromServer, bool readOk, int32_t responseStatus)
{
    bool changed = false;
    if (readOk)
    {
        const Hash128 hash = HashRemoteSettingsText(text.c_str(), text.size());
        bool differs;
        {
            Mutex::AutoLock lock(GetMutex());
            // Compared and stored under one lock, so of two threads bringing the same new text
            // only one parses it.
            differs = !(hash == m_TextHash);
            m_TextHash = hash;
        }
        if (differs)
        {
            Parse(text, fromServer);
            changed = true;
        }
    }
    // Reached after a failed read or an unchanged text too, with changed false, so listeners learn
    // the status of each attempt.
    Mutex::AutoLock lock(GetMutex());
    m_UpdateCompleted.Invoke(fromServer, changed, responseStatus);
}

void RemoteSettingsStore::Parse(const core::string& text, bool fromServer)
{
    // Read and converted before the lock: readers wait only for the swap
    // and the listeners.
    JSONRead reader(text.c_str(), 0);
    // Stays empty after a parse error or when the root is not an object; the swap below then
    // removes the former settings.
    RemoteSettingsMembers values;
    const JSONValue* root = reader.GetCurrentNode();
    if (!reader.HasParseError() && root && root->IsObject())
        BuildRemoteSettingsMembers(*root, values);
    {
        Mutex::AutoLock lock(GetMutex());
        m_FromServer = fromServer;
        m_Values.swap(values);
        for (SectionMap::iterator it = m_SectionListeners.begin(); it != m_SectionListeners.end(); ++it)
        {
            // A section missing from the new text is still notified, with present false, so a
            // listener can drop its pointer into the old values.
            const bool present = FindRemoteSettingsMember(m_Values, it->first) != nullptr;
            it->second.Invoke(it->first, reader, fromServer, present);
        }
    }
    // The old values go after the lock is released, then the document.
}

void RemoteSettingsStore::ClearHash()
{
    Mutex::AutoLock lock(GetMutex());
    // The next text then counts as different even if it equals the last one; the current values
    // stay until it is parsed.
    m_TextHash = Hash128();
}

void RemoteSettingsStore::RunBeforeFetch()
{
    Mutex::AutoLock lock(GetMutex());
    m_BeforeFetch.Invoke();
}
} // namespace Analytics
} // namespace QuarnEngine
