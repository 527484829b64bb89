#pragma once
// The device's advertising identifier and its tracking permission, handed to
// listeners in order of request. Any thread may ask; listeners are called with the
// record's mutex held, so they must not ask again from inside the call.
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"

class AdvertisingIdListener
{
public:
    virtual void OnAdvertisingIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& errorText) = 0;

protected:
    virtual ~AdvertisingIdListener() = default;
};

class AdvertisingIdCache
{
public:
    AdvertisingIdCache();
    ~AdvertisingIdCache();
    AdvertisingIdCache(const AdvertisingIdCache&) = delete;
    AdvertisingIdCache& operator=(const AdvertisingIdCache&) = delete;

    // Queues the listener, refreshes the identifier from the platform and notifies
    // every queued listener once. Always true.
    bool Request(AdvertisingIdListener* listener);

    // Written by the platform layer's refresh.
    void SetIdentifier(const char* identifier, bool trackingEnabled);
    core::string GetIdentifier() const;
    bool IsTrackingEnabled() const;
    size_t GetPendingListenerCount() const;

private:
    struct ListenerNode
    {
        AdvertisingIdListener* listener;
        ListenerNode* next;
    };

    void Append(AdvertisingIdListener* listener);
    void NotifyAndClear();

    core::string m_Identifier;
    bool m_TrackingEnabled = false;
    core::string m_ErrorText; // stays empty: the platform refresh cannot fail
    ListenerNode* m_First = nullptr;
    ListenerNode* m_Last = nullptr;
    mutable Mutex m_Mutex;
};

// The process-wide record, created on first use.
AdvertisingIdCache& GetAdvertisingIdCache();
