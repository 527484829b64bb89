#pragma once
// One submitted analytics event on its way to the archive: its JSON text,
// its type text (the event's name), a URL for events sent on their own, its
// dispatch flags and kind. Counted: the submitter and each queue that takes
// it hold a reference; the last Release frees it.
#include <atomic>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

// Flag bits of an event.
enum DispatchEventFlags : uint32_t
{
    // Close the container after this event.
    kDispatchEventCloseContainer = 1u << 0,
    // Save the container to the archive at once.
    kDispatchEventSaveNow = 1u << 1,
    // Accepted even while the producer is stopped.
    kDispatchEventForce = 1u << 2,
};

// Kinds: 2 groups events under the key "2"; 3 sends an event alone to its own URL.
constexpr uint32_t kDispatchEventKindGrouped = 2;
constexpr uint32_t kDispatchEventKindOwnURL = 3;

class DispatchEventData
{
public:
    // One reference.
    static DispatchEventData* Create(const core::string& type, const core::string& json, uint32_t flags = 0,
                                     uint32_t kind = 0, const core::string& url = core::string());
    // The same, taking over the type's and the text's storage.
    static DispatchEventData* Create(core::string&& type, core::string&& json, uint32_t flags, uint32_t kind);
    DispatchEventData(const DispatchEventData&) = delete;
    DispatchEventData& operator=(const DispatchEventData&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    const core::string& GetType() const { return m_Type; }
    const core::string& GetJSON() const { return m_JSON; }
    const core::string& GetURL() const { return m_URL; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetKind() const { return m_Kind; }
    void* GetQueue() const { return m_Queue; }
    void SetQueue(void* queue) { m_Queue = queue; }

private:
    DispatchEventData() = default;
    ~DispatchEventData() = default;

    core::string m_Type;
    core::string m_JSON;
    core::string m_URL;
    uint32_t m_Flags = 0;
    uint32_t m_Kind = 0;
    void* m_Queue = nullptr;
    std::atomic<int32_t> m_RefCount{1};
};
