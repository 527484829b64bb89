#include "Runtime/Profiler/ProfilerManager.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Profiler/ProfilerRecorder.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/SemaphoreReadWriteLock.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/dynamic_block_array.h"

namespace
{
const char* const kSourceFile = "Runtime/Profiler/ProfilerManager";
constexpr uint64_t kNameHashSeed = 0x8F37154B;
constexpr uintptr_t kStaticMarkerBit = 1;
constexpr size_t kCacheLine = 64;

struct MarkerNameHash
{
    uint32_t operator()(const core::string& name) const
    {
        const uint64_t hash = CityHash64WithSeed(name.c_str(), name.size(), kNameHashSeed);
        return static_cast<uint32_t>(hash ^ (hash >> 32));
    }
};

// A (callback, user data) list under its own mutex.
template <class Callback>
struct CallbackList
{
    struct Entry
    {
        Callback callback;
        void* userData;
    };

    explicit CallbackList(MemLabelId label) : entries(label) {}

    void Append(Callback callback, void* userData) { entries.push_back(Entry{callback, userData}); }
    void RemoveFirst(Callback callback, void* userData)
    {
        for (Entry* entry = entries.begin(); entry != entries.end(); ++entry)
        {
            if (entry->callback == callback && entry->userData == userData)
            {
                entries.erase(entry);
                return;
            }
        }
    }

    Mutex mutex;
    dynamic_array<Entry> entries;
};

ProfilerMarker* MarkerOf(uintptr_t entry)
{
    return reinterpret_cast<ProfilerMarker*>(entry & ~kStaticMarkerBit);
}
}

class ProfilerManagerState
{
public:
    explicit ProfilerManagerState(MemLabelId label)
        : names(label)
        , markers(label)
        , categoryCallbacks(label)
        , markerCreatedCallbacks(label)
        , frameCallbacks(label)
        , activeRecorders(label)
        , retiredRecorders{dynamic_array<ProfilerRecorder*>(label), dynamic_array<ProfilerRecorder*>(label)}
    {
    }

    int32_t lastMarkerId = -1;
    SemaphoreReadWriteLock markerLock;
    core::hash_map<core::string, ProfilerMarker*, MarkerNameHash> names;
    dynamic_block_array<uintptr_t, 1024> markers;
    CallbackList<ProfilerCategoryCallback> categoryCallbacks;
    CallbackList<ProfilerMarkerCreatedCallback> markerCreatedCallbacks;
    CallbackList<ProfilerFrameCallback> frameCallbacks;
    ReadWriteSpinLock chainLock;
    Mutex activeRecordersMutex;
    dynamic_array<ProfilerRecorder*> activeRecorders;
    Mutex retiredRecordersMutex;
    dynamic_array<ProfilerRecorder*> retiredRecorders[2];
    int32_t retiredIndex = 0;
    ProfilerTicksFunction ticks = &GetTimeTicks;
};

namespace
{
// Under the marker lock: the stored marker of that name, inserting `marker` when absent.
ProfilerMarker* FindOrInsertName(ProfilerManagerState& state, ProfilerMarker& marker, MemLabelId label, bool& inserted)
{
    const auto result = state.names.insert(core::string(marker.GetName(), label), &marker);
    inserted = result.second;
    return result.first->second;
}

void PushChainNode(std::atomic<ProfilerEventCallbackNode*>& head, ProfilerEventCallbackNode& node)
{
    node.next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
    head.store(&node, std::memory_order_release);
}

void UnlinkChainNode(std::atomic<ProfilerEventCallbackNode*>& head, ProfilerEventCallbackNode& node)
{
    std::atomic<ProfilerEventCallbackNode*>* link = &head;
    for (ProfilerEventCallbackNode* current = link->load(std::memory_order_relaxed); current; current = link->load(std::memory_order_relaxed))
    {
        if (current == &node)
        {
            // The node keeps its next pointer, so a reader standing on it goes on.
            link->store(node.next.load(std::memory_order_relaxed), std::memory_order_release);
            return;
        }
        link = &current->next;
    }
}

void FreeRecorder(ProfilerRecorder* recorder, MemLabelId label)
{
    recorder->~ProfilerRecorder();
    FreeMemory(recorder, label);
}
}

ProfilerManager::ProfilerManager(MemLabelId label)
    : m_State(nullptr)
    , m_Label(label)
{
    void* memory = AllocateMemory(sizeof(ProfilerManagerState), alignof(ProfilerManagerState), label, 0, kSourceFile, __LINE__);
    m_State = new (memory) ProfilerManagerState(label);
}

ProfilerManager::~ProfilerManager()
{
    ProfilerManagerState& state = *m_State;
    {
        Mutex::AutoLock lock(state.retiredRecordersMutex);
        for (dynamic_array<ProfilerRecorder*>& retired : state.retiredRecorders)
        {
            for (ProfilerRecorder* recorder : retired)
                FreeRecorder(recorder, m_Label);
            retired.clear_dealloc();
        }
    }
    {
        Mutex::AutoLock lock(state.activeRecordersMutex);
        for (ProfilerRecorder* recorder : state.activeRecorders)
        {
            {
                ReadWriteSpinLock::AutoWriteLock chainLock(state.chainLock);
                UnlinkChainNode(recorder->m_Marker->m_Callbacks, recorder->m_Node);
            }
            FreeRecorder(recorder, m_Label);
        }
        state.activeRecorders.clear_dealloc();
    }
    {
        SemaphoreReadWriteLock::AutoWriteLock lock(state.markerLock);
        for (uint64_t i = 0; i < state.markers.size(); ++i)
        {
            const uintptr_t entry = state.markers[i];
            ProfilerMarker* marker = MarkerOf(entry);
            if (entry & kStaticMarkerBit)
            {
                // Static markers outlive the manager; a later one registers them again.
                marker->m_Id = ProfilerMarker::kUnregisteredId;
                marker->m_Callbacks.store(nullptr, std::memory_order_release);
                continue;
            }
            marker->~ProfilerMarker();
            FreeMemory(marker, m_Label);
        }
        state.names.clear();
    }
    state.~ProfilerManagerState();
    FreeMemory(m_State, m_Label);
}

void ProfilerManager::RegisterMarkers(ProfilerMarker* head)
{
    ProfilerManagerState& state = *m_State;
    SemaphoreReadWriteLock::AutoWriteLock lock(state.markerLock);
    for (ProfilerMarker* marker = head; marker; marker = marker->m_Next)
    {
        bool inserted = false;
        ProfilerMarker* stored = FindOrInsertName(state, *marker, m_Label, inserted);
        marker->m_Id = inserted ? ++state.lastMarkerId : stored->m_Id;
        state.markers.push_back(reinterpret_cast<uintptr_t>(marker) | kStaticMarkerBit);
    }
}

void ProfilerManager::RegisterMarker(ProfilerMarker& marker)
{
    ProfilerManagerState& state = *m_State;
    Mutex::AutoLock callbacksLock(state.markerCreatedCallbacks.mutex);
    {
        SemaphoreReadWriteLock::AutoWriteLock lock(state.markerLock);
        bool inserted = false;
        ProfilerMarker* stored = FindOrInsertName(state, marker, m_Label, inserted);
        if (!inserted && stored->m_Category == marker.m_Category)
        {
            marker.m_Id = stored->m_Id;
            return;
        }
        marker.m_Id = ++state.lastMarkerId;
        state.markers.push_back(reinterpret_cast<uintptr_t>(&marker) | kStaticMarkerBit);
    }
    for (uint64_t i = 0; i < state.markerCreatedCallbacks.entries.size(); ++i)
    {
        const auto& entry = state.markerCreatedCallbacks.entries[i];
        entry.callback(&marker, entry.userData);
    }
}

ProfilerMarker* ProfilerManager::CreateMarker(const char* name, uint16_t category, uint16_t flags)
{
    if (!name)
        return nullptr;
    ProfilerManagerState& state = *m_State;
    Mutex::AutoLock callbacksLock(state.markerCreatedCallbacks.mutex);
    ProfilerMarker* marker = nullptr;
    {
        SemaphoreReadWriteLock::AutoWriteLock lock(state.markerLock);
        const auto found = state.names.find(core::string(name, m_Label));
        if (found != state.names.end() && found->second->m_Category == category)
            return found->second;
        // The marker and its name in one block.
        const size_t nameSize = strlen(name) + 1;
        void* memory = AllocateMemory(sizeof(ProfilerMarker) + nameSize, alignof(ProfilerMarker), m_Label, 0, kSourceFile, __LINE__);
        if (!memory)
            return nullptr;
        char* nameCopy = static_cast<char*>(memory) + sizeof(ProfilerMarker);
        memcpy(nameCopy, name, nameSize);
        marker = new (memory) ProfilerMarker(category, nameCopy, flags, nullptr);
        if (found == state.names.end())
            state.names.insert(core::string(nameCopy, m_Label), marker);
        marker->m_Id = ++state.lastMarkerId;
        state.markers.push_back(reinterpret_cast<uintptr_t>(marker));
    }
    for (uint64_t i = 0; i < state.markerCreatedCallbacks.entries.size(); ++i)
    {
        const auto& entry = state.markerCreatedCallbacks.entries[i];
        entry.callback(marker, entry.userData);
    }
    return marker;
}

ProfilerMarker* ProfilerManager::FindMarker(const char* name) const
{
    if (!name)
        return nullptr;
    const core::string key(name, m_Label);
    SemaphoreReadWriteLock::AutoReadLock lock(m_State->markerLock);
    const auto found = m_State->names.find(key);
    return found == m_State->names.end() ? nullptr : found->second;
}

uint64_t ProfilerManager::GetMarkerCount() const
{
    SemaphoreReadWriteLock::AutoReadLock lock(m_State->markerLock);
    return m_State->markers.size();
}

ProfilerMarker* ProfilerManager::GetMarker(uint64_t index) const
{
    SemaphoreReadWriteLock::AutoReadLock lock(m_State->markerLock);
    return index < m_State->markers.size() ? MarkerOf(m_State->markers[index]) : nullptr;
}

int32_t ProfilerManager::GetLastMarkerId() const
{
    SemaphoreReadWriteLock::AutoReadLock lock(m_State->markerLock);
    return m_State->lastMarkerId;
}

void ProfilerManager::RegisterCategoryCallback(ProfilerCategoryCallback callback, void* userData)
{
    if (!callback)
        return;
    auto& list = m_State->categoryCallbacks;
    Mutex::AutoLock lock(list.mutex);
    list.Append(callback, userData);
    for (uint16_t category = 0; category < kProfilerCategoryCount; ++category)
    {
        for (uint64_t i = 0; i < list.entries.size(); ++i)
            list.entries[i].callback(category, list.entries[i].userData);
    }
}

void ProfilerManager::UnregisterCategoryCallback(ProfilerCategoryCallback callback, void* userData)
{
    auto& list = m_State->categoryCallbacks;
    Mutex::AutoLock lock(list.mutex);
    list.RemoveFirst(callback, userData);
}

void ProfilerManager::RegisterMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback, void* userData)
{
    if (!callback)
        return;
    auto& list = m_State->markerCreatedCallbacks;
    Mutex::AutoLock lock(list.mutex);
    list.Append(callback, userData);
    for (uint64_t m = 0; m < GetMarkerCount(); ++m)
    {
        const ProfilerMarker* marker = GetMarker(m);
        for (uint64_t i = 0; i < list.entries.size(); ++i)
            list.entries[i].callback(marker, list.entries[i].userData);
    }
}

void ProfilerManager::UnregisterMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback, void* userData)
{
    auto& list = m_State->markerCreatedCallbacks;
    Mutex::AutoLock lock(list.mutex);
    list.RemoveFirst(callback, userData);
}

void ProfilerManager::RegisterFrameCallback(ProfilerFrameCallback callback, void* userData)
{
    if (!callback)
        return;
    auto& list = m_State->frameCallbacks;
    Mutex::AutoLock lock(list.mutex);
    list.Append(callback, userData);
}

void ProfilerManager::UnregisterFrameCallback(ProfilerFrameCallback callback, void* userData)
{
    auto& list = m_State->frameCallbacks;
    Mutex::AutoLock lock(list.mutex);
    list.RemoveFirst(callback, userData);
}

uint64_t ProfilerManager::GetFrameCallbackCount() const
{
    auto& list = m_State->frameCallbacks;
    Mutex::AutoLock lock(list.mutex);
    return list.entries.size();
}

void ProfilerManager::InvokeFrameCallbacks()
{
    auto& list = m_State->frameCallbacks;
    Mutex::AutoLock lock(list.mutex);
    for (uint64_t i = 0; i < list.entries.size(); ++i)
        list.entries[i].callback(list.entries[i].userData);
}

void ProfilerManager::AddEventCallback(ProfilerMarker& marker, ProfilerEventCallbackNode& node)
{
    ReadWriteSpinLock::AutoWriteLock lock(m_State->chainLock);
    PushChainNode(marker.m_Callbacks, node);
}

void ProfilerManager::RemoveEventCallback(ProfilerMarker& marker, ProfilerEventCallbackNode& node)
{
    ReadWriteSpinLock::AutoWriteLock lock(m_State->chainLock);
    UnlinkChainNode(marker.m_Callbacks, node);
}

ProfilerRecorder* ProfilerManager::CreateRecorder(ProfilerMarker& marker)
{
    void* memory = AllocateMemory(sizeof(ProfilerRecorder), kCacheLine, m_Label, 0, kSourceFile, 370);
    if (!memory)
        return nullptr;
    ProfilerRecorder* recorder = new (memory) ProfilerRecorder(*this, marker);
    {
        Mutex::AutoLock lock(m_State->activeRecordersMutex);
        m_State->activeRecorders.push_back(recorder);
    }
    AddEventCallback(marker, recorder->m_Node);
    return recorder;
}

void ProfilerManager::ReleaseRecorder(ProfilerRecorder* recorder)
{
    if (!recorder || recorder->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    recorder->SetEnabled(false);
    RemoveEventCallback(*recorder->m_Marker, recorder->m_Node);
    bool found = false;
    {
        Mutex::AutoLock lock(m_State->activeRecordersMutex);
        dynamic_array<ProfilerRecorder*>& active = m_State->activeRecorders;
        for (ProfilerRecorder** entry = active.begin(); entry != active.end(); ++entry)
        {
            if (*entry == recorder)
            {
                active.erase_swap_back(entry);
                found = true;
                break;
            }
        }
    }
    if (!found)
        return;
    Mutex::AutoLock lock(m_State->retiredRecordersMutex);
    m_State->retiredRecorders[m_State->retiredIndex].push_back(recorder);
}

void ProfilerManager::SetTicksFunction(ProfilerTicksFunction ticks)
{
    m_State->ticks = ticks ? ticks : &GetTimeTicks;
}

ProfilerTicksFunction ProfilerManager::GetTicksFunction() const
{
    return m_State->ticks;
}

namespace
{
ProfilerManager* gProfilerManager = nullptr;

void CreateProfilerManagerCallback(void*)
{
    CreateProfilerManager();
}

void DestroyProfilerManagerCallback(void*)
{
    DestroyProfilerManager();
}
}

ProfilerManager* GetProfilerManager()
{
    return gProfilerManager;
}

void CreateProfilerManager()
{
    if (gProfilerManager)
        return;
    void* memory = AllocateMemory(sizeof(ProfilerManager), kCacheLine, kMemProfiler, 0, kSourceFile, 72);
    if (!memory)
        return;
    ProfilerManager* manager = new (memory) ProfilerManager(kMemProfiler);
    manager->RegisterMarkers(gProfilerMarkerList.head);
    gProfilerManager = manager;
}

void DestroyProfilerManager()
{
    ProfilerManager* manager = gProfilerManager;
    if (!manager)
        return;
    gProfilerManager = nullptr;
    manager->~ProfilerManager();
    FreeMemory(manager, kMemProfiler);
}

static StaticInitCleanupEntry gProfilerManagerStaticInit(&CreateProfilerManagerCallback, &DestroyProfilerManagerCallback, -200);
