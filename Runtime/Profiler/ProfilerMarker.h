#pragma once
// Static markers around timed sections:
//
//     static ProfilerMarker gUpdateMarker(kProfilerCategoryScripts, "Behaviour.Update");
//     ProfilerBegin(gUpdateMarker); ... ProfilerEnd(gUpdateMarker);
//
// A marker is registered with the profiler manager, which gives each distinct
// name an id. Observers attach event callback nodes to a marker's chain; with
// none attached, begin and end cost one pointer test.
#include <atomic>
#include <cstdint>

class ProfilerMarker;

enum ProfilerEventKind : uint16_t
{
    kProfilerEventBegin = 0,
    kProfilerEventEnd = 1,
};

// (marker, event kind, data count, data, user data).
using ProfilerEventCallback = void (*)(const ProfilerMarker* marker, uint16_t eventKind, uint16_t dataCount, const void* data, void* userData);

struct ProfilerEventCallbackNode
{
    ProfilerEventCallback callback = nullptr;
    void* userData = nullptr;
    std::atomic<ProfilerEventCallbackNode*> next{nullptr};
};

// Head of a singly linked list of markers, newest first; constant-initialised so
// markers constructed during program load can link themselves in any order.
struct ProfilerMarkerList
{
    ProfilerMarker* head = nullptr;
};

// Every static marker of the engine; the manager registers them when it starts.
extern ProfilerMarkerList gProfilerMarkerList;

class ProfilerMarker
{
public:
    static constexpr int32_t kUnregisteredId = -1;

    // Links the marker into the global list and registers it at once when the
    // manager already exists. The name must outlive the marker.
    ProfilerMarker(uint16_t category, const char* name, uint16_t flags = 0);
    // Links the marker into `list` (null: no list) without registering it.
    ProfilerMarker(uint16_t category, const char* name, uint16_t flags, ProfilerMarkerList* list);
    ProfilerMarker(const ProfilerMarker&) = delete;
    ProfilerMarker& operator=(const ProfilerMarker&) = delete;

    int32_t GetId() const { return m_Id; }
    uint16_t GetFlags() const { return m_Flags; }
    uint16_t GetCategory() const { return m_Category; }
    const char* GetName() const { return m_Name; }
    ProfilerMarker* GetNext() const { return m_Next; }
    ProfilerEventCallbackNode* GetCallbackChain() const { return m_Callbacks.load(std::memory_order_acquire); }

private:
    friend class ProfilerManager;

    uint64_t m_Slot = 0;
    int32_t m_Id = kUnregisteredId;
    uint16_t m_Flags;
    uint16_t m_Category;
    const char* m_Name;
    std::atomic<ProfilerEventCallbackNode*> m_Callbacks{nullptr};
    ProfilerMarker* m_Next = nullptr;
};

// Calls every node of the chain with the event; the slow half of begin and end.
void DispatchProfilerEvent(const ProfilerMarker& marker, ProfilerEventCallbackNode* chain, uint16_t eventKind);

inline void ProfilerBegin(const ProfilerMarker& marker)
{
    if (ProfilerEventCallbackNode* chain = marker.GetCallbackChain())
        DispatchProfilerEvent(marker, chain, kProfilerEventBegin);
}

inline void ProfilerEnd(const ProfilerMarker& marker)
{
    if (ProfilerEventCallbackNode* chain = marker.GetCallbackChain())
        DispatchProfilerEvent(marker, chain, kProfilerEventEnd);
}

// Begins on construction, ends on destruction.
class ProfilerAutoSample
{
public:
    explicit ProfilerAutoSample(const ProfilerMarker& marker) : m_Marker(marker) { ProfilerBegin(m_Marker); }
    ~ProfilerAutoSample() { ProfilerEnd(m_Marker); }
    ProfilerAutoSample(const ProfilerAutoSample&) = delete;
    ProfilerAutoSample& operator=(const ProfilerAutoSample&) = delete;

private:
    const ProfilerMarker& m_Marker;
};
