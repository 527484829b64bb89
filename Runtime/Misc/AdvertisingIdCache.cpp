/*
 * Keeps listeners in a singly linked list and hands each one the stored identifier, tracking flag
 * and error text. A request appends its listener, lets the platform refresh write the record
 * through SetIdentifier, then drains the list on the calling thread. One mutex guards the record
 * and both list ends, but it is released between these steps, so a request on another thread may
 * notify a listener queued here.
 */
#include "Runtime/Misc/AdvertisingIdCache.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "PlatformDependent/iPhonePlayer/AdvertisingIdentifier.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/AdvertisingIdCache";
RuntimeStatic<AdvertisingIdCache> gAdvertisingIdCache(kMemManager, "", "", RuntimeStaticCreation::kOnFirstUse);
} // namespace

AdvertisingIdCache& GetAdvertisingIdCache()
{
    return *gAdvertisingIdCache;
}

AdvertisingIdCache::AdvertisingIdCache() : m_Identifier(kMemString), m_ErrorText(kMemString) {}

AdvertisingIdCache::~AdvertisingIdCache()
{
    Mutex::AutoLock lock(m_Mutex);
    while (m_First)
    {
        ListenerNode* next = m_First->next;
        FreeMemory(m_First, kMemDefault);
        m_First = next;
    }
    m_Last = nullptr;
}

// A null listener queues nothing, yet the refresh still runs and the waiting listeners are still
// notified.
bool AdvertisingIdCache::Request(AdvertisingIdListener* listener)
{
    Append(listener);
    // Called without the mutex held, because SetIdentifier takes it.
    RefreshAdvertisingIdentifier(*this);
    NotifyAndClear();
    return true;
}

void AdvertisingIdCache::Append(AdvertisingIdListener* listener)
{
    if (!listener)
        return;
    void* memory = AllocateMemory(sizeof(ListenerNode), 16, kMemDefault, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    ListenerNode* node = new (memory) ListenerNode{listener, nullptr};
    Mutex::AutoLock lock(m_Mutex);
    if (m_Last)
        m_Last->next = node;
    else
        m_First = node;
    m_Last = node;
}

void AdvertisingIdCache::NotifyAndClear()
{
    Mutex::AutoLock lock(m_Mutex);
    while (m_First)
    {
        ListenerNode* node = m_First;
        // Unlinked before the call, so a listener is never called twice.
        m_First = node->next;
        // The tail must go with the last node, or the next Append would link its node to freed
        // memory.
        if (!m_First)
            m_Last = nullptr;
        node->listener->OnAdvertisingIdReceived(m_Identifier, m_TrackingEnabled, m_ErrorText);
        FreeMemory(node, kMemDefault);
    }
}

void AdvertisingIdCache::SetIdentifier(const char* identifier, bool trackingEnabled)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Identifier = identifier ? identifier : "";
    m_TrackingEnabled = trackingEnabled;
}

core::string AdvertisingIdCache::GetIdentifier() const
{
    // The copy for the caller is made under the lock, so a concurrent SetIdentifier cannot change
    // the text halfway.
    Mutex::AutoLock lock(m_Mutex);
    return m_Identifier;
}

bool AdvertisingIdCache::IsTrackingEnabled() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_TrackingEnabled;
}

size_t AdvertisingIdCache::GetPendingListenerCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    size_t count = 0;
    for (const ListenerNode* node = m_First; node; node = node->next)
        ++count;
    return count;
}
