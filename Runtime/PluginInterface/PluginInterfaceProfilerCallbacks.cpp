/*
 * Lets native plug-ins register for profiler events: new categories, markers and threads, events
 * of a marker, and frame boundaries. The plain functions in the interface tables fetch the shared
 * state and the profiler, and return -1 when either is absent. The state records each category,
 * marker or thread registration and gives the profiler a wrapper, or a chain record for marker
 * events. Removed chain records are freed only at a later frame boundary, because a thread may
 * still be running them. The state must exist before registrations can succeed, and a thread
 * registry must be set before thread callbacks can be added.
 */
#include "Runtime/PluginInterface/PluginInterfaceProfilerCallbacks.h"
#include <atomic>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Profiler/ProfilerThreadRegistry.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/SemaphoreReadWriteLock.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kSourceFile = "Runtime/PluginInterface/PluginInterfaceProfilerCallbacks";
constexpr size_t kStateAlignment = 64;
// A fifth registration held at the same time is refused with -1.
constexpr uint32_t kMaxCategoryCallbacks = 4;
constexpr uint32_t kMaxMarkerCreatedCallbacks = 4;

struct CategorySlot
{
    // Null marks a free slot, which is why null callbacks are refused when adding.
    PluginCategoryCreatedCallback callback;
    void* userData;
};

struct MarkerCreatedSlot
{
    PluginMarkerCreatedCallback callback;
    void* userData;
};

// A registration of a marker-event callback: the record lives in the
// marker's chain while registered.
struct MarkerEventEntry
{
    // Kept beside the record because the profiler needs both the marker and the record to unlink
    // it.
    ProfilerMarker* marker;
    ProfilerEventCallbackNode* record;
};

struct ThreadCallbackRecord
{
    PluginThreadCreatedCallback callback;
    void* userData;
    // The registry the record was registered with, so that removal reaches the right one even
    // after another has been set.
    ProfilerThreadRegistry* registry;
};

// Declared ahead of the class because its constructor needs FrameBoundary, while the definitions
// need the complete class.
void CategoryCreatedWrapper(uint16_t category, void* slot);
void MarkerCreatedWrapper(const ProfilerMarker* marker, void* slot);
void ThreadCreatedWrapper(const ProfilerThreadDescriptor* thread, void* record);
void FrameBoundary(void* state);
}

// The one state behind both versions of the interface. The profiler outlives
// it: the profiler starts before it and stops after it.
class ProfilerCallbacksState
{
public:
    ProfilerCallbacksState()
    {
        // The state is passed as user data because gState is not set until this constructor has
        // returned.
        if (ProfilerManager* profiler = GetProfilerManager())
            profiler->RegisterFrameCallback(&FrameBoundary, this);
    }
    ~ProfilerCallbacksState();

    int32_t AddCategoryCreated(ProfilerManager& profiler, PluginCategoryCreatedCallback callback, void* userData);
    int32_t RemoveCategoryCreated(ProfilerManager& profiler, PluginCategoryCreatedCallback callback, void* userData);
    int32_t AddMarkerCreated(ProfilerManager& profiler, PluginMarkerCreatedCallback callback, void* userData);
    int32_t RemoveMarkerCreated(ProfilerManager& profiler, PluginMarkerCreatedCallback callback, void* userData);
    int32_t AddMarkerEvent(ProfilerManager& profiler, ProfilerMarker* marker, PluginMarkerEventCallback callback, void* userData);
    int32_t RemoveMarkerEvent(ProfilerManager& profiler, const ProfilerMarker* marker, PluginMarkerEventCallback callback,
                              void* userData);
    int32_t AddThreadCreated(ProfilerThreadRegistry& threads, PluginThreadCreatedCallback callback, void* userData);
    int32_t RemoveThreadCreated(PluginThreadCreatedCallback callback, void* userData);
    // Drops the thread callbacks registered with `threads` (before it goes away).
    void ForgetThreadRegistry(ProfilerThreadRegistry& threads);

    void OnFrame();
    uint64_t GetPendingFreeCount();

    // Read under the slot locks by the wrappers.
    bool ReadCategorySlot(const CategorySlot* slot, CategorySlot& out);
    bool ReadMarkerCreatedSlot(const MarkerCreatedSlot* slot, MarkerCreatedSlot& out);

private:
    // The record must already be out of its marker's chain, since its memory is released at once.
    void FreeRecord(ProfilerEventCallbackNode* record);

    void FreeThreadRecord(ThreadCallbackRecord* record);

    // Guards the slot contents only. It is released before calls into the profiler and before
    // plug-in code runs.
    ReadWriteSpinLock m_CategoryLock;
    CategorySlot m_CategorySlots[kMaxCategoryCallbacks] = {};
    ReadWriteSpinLock m_MarkerCreatedLock;
    // Fixed slots: each is the user data of its wrapper's registration, so a
    // removal never moves another registration.
    MarkerCreatedSlot m_MarkerCreatedSlots[kMaxMarkerCreatedCallbacks] = {};
    // Guards the list of registrations, not the markers' chains, which are changed through the
    // profiler after this lock is released.
    SemaphoreReadWriteLock m_MarkerEventLock;
    dynamic_array<MarkerEventEntry> m_MarkerEvents{kMemProfiler};
    // Guards both pending lists and m_Receiving, which have to change together.
    Mutex m_PendingMutex;
    dynamic_array<ProfilerEventCallbackNode*> m_Pending[2] = {dynamic_array<ProfilerEventCallbackNode*>(kMemProfiler),
                                                              dynamic_array<ProfilerEventCallbackNode*>(kMemProfiler)};
    // Index of the pending list that takes newly removed records; the other list holds the older
    // ones.
    uint32_t m_Receiving = 0;
    Mutex m_ThreadRecordsMutex;
    dynamic_array<ThreadCallbackRecord*> m_ThreadRecords{kMemProfiler};
    // Records are allocated and freed under this one label; the two must agree.
    const MemLabelId m_RecordLabel = kMemProfiler;
};

namespace
{
// Set with release order after construction and read with acquire order, so a reader that sees the
// pointer also sees the finished object.
std::atomic<ProfilerCallbacksState*> gState{nullptr};
// Null until SetPluginProfilerThreadRegistry supplies one; without it, adding and removing thread
// callbacks return -1.
ProfilerThreadRegistry* gThreadRegistry = nullptr;

void CategoryCreatedWrapper(uint16_t category, void* slot)
{
    ProfilerCallbacksState* state = gState.load(std::memory_order_acquire);
    CategorySlot copy;
    // The slot may have been cleared by a removal after the profiler began this call; the read
    // then reports false and the callback is skipped.
    if (!state || !state->ReadCategorySlot(static_cast<const CategorySlot*>(slot), copy))
        return;
    const char* name = GetProfilerCategoryName(category);
    // Plug-ins get an empty string, not null, for a category without a name. The struct is a
    // local, so its address is valid only during the call.
    const PluginCategoryInfo info{category, 0, GetProfilerCategoryColor(category), name ? name : ""};
    // Called from the copy with the slot lock released, so this lock does not stop the callback
    // from adding or removing category callbacks itself.
    copy.callback(&info, copy.userData);
}

void MarkerCreatedWrapper(const ProfilerMarker* marker, void* slot)
{
    ProfilerCallbacksState* state = gState.load(std::memory_order_acquire);
    MarkerCreatedSlot copy;
    if (state && state->ReadMarkerCreatedSlot(static_cast<const MarkerCreatedSlot*>(slot), copy))
        copy.callback(marker, copy.userData);
}

void ThreadCreatedWrapper(const ProfilerThreadDescriptor* thread, void* record)
{
    // Read without a lock: the record is freed only after its unregistration has returned, and
    // that waits for running callbacks.
    const ThreadCallbackRecord* callback = static_cast<const ThreadCallbackRecord*>(record);
    const PluginThreadInfo info{thread->threadId, thread->groupName, thread->threadName};
    callback->callback(&info, callback->userData);
}

void FrameBoundary(void* state)
{
    static_cast<ProfilerCallbacksState*>(state)->OnFrame();
}
}

ProfilerCallbacksState::~ProfilerCallbacksState()
{
    // The destructor runs after gState has been cleared, so the category and marker wrappers
    // already return without touching the slots.
    ProfilerManager* profiler = GetProfilerManager();
    if (profiler)
    {
        for (CategorySlot& slot : m_CategorySlots)
        {
            if (slot.callback)
                profiler->UnregisterCategoryCallback(&CategoryCreatedWrapper, &slot);
            slot = CategorySlot{};
        }
        // From here on no frame boundary reaches OnFrame, which would otherwise use the pending
        // lists while they are torn down.
        profiler->UnregisterFrameCallback(&FrameBoundary, this);
        for (MarkerCreatedSlot& slot : m_MarkerCreatedSlots)
        {
            if (slot.callback)
                profiler->UnregisterMarkerCreatedCallback(&MarkerCreatedWrapper, &slot);
            slot = MarkerCreatedSlot{};
        }
    }
    // A profiler that went away took its markers and their chains with it.
    for (const MarkerEventEntry& entry : m_MarkerEvents)
    {
        if (profiler)
            profiler->RemoveEventCallback(*entry.marker, *entry.record);
        // Freed directly rather than through a pending list, as no further frame boundary would
        // empty it.
        FreeRecord(entry.record);
    }
    m_MarkerEvents.clear_dealloc();
    for (dynamic_array<ProfilerEventCallbackNode*>& pending : m_Pending)
    {
        for (ProfilerEventCallbackNode* record : pending)
            FreeRecord(record);
        pending.clear_dealloc();
    }
    for (ThreadCallbackRecord* record : m_ThreadRecords)
    {
        // Goes to the registry stored in the record, so that registry must still exist here.
        // SetPluginProfilerThreadRegistry sees to this by dropping a registry's records when it is
        // replaced.
        record->registry->UnregisterThreadCallback(&ThreadCreatedWrapper, record);
        FreeThreadRecord(record);
    }
    m_ThreadRecords.clear_dealloc();
}

void ProfilerCallbacksState::FreeThreadRecord(ThreadCallbackRecord* record)
{
    record->~ThreadCallbackRecord();
    FreeMemory(record, m_RecordLabel);
}

void ProfilerCallbacksState::FreeRecord(ProfilerEventCallbackNode* record)
{
    record->~ProfilerEventCallbackNode();
    FreeMemory(record, m_RecordLabel);
}

bool ProfilerCallbacksState::ReadCategorySlot(const CategorySlot* slot, CategorySlot& out)
{
    ReadWriteSpinLock::AutoReadLock lock(m_CategoryLock);
    // Both fields are copied under the lock, so a callback is never paired with the user data of
    // another registration.
    out = *slot;
    return out.callback != nullptr;
}

bool ProfilerCallbacksState::ReadMarkerCreatedSlot(const MarkerCreatedSlot* slot, MarkerCreatedSlot& out)
{
    ReadWriteSpinLock::AutoReadLock lock(m_MarkerCreatedLock);
    out = *slot;
    return out.callback != nullptr;
}

int32_t ProfilerCallbacksState::AddCategoryCreated(ProfilerManager& profiler, PluginCategoryCreatedCallback callback, void* userData)
{
    if (!callback)
        return -1;
    // The slot is claimed under the lock, but the profiler is called after its release:
    // registering runs the wrapper at once, and the wrapper takes the same lock for reading.
    CategorySlot* taken = nullptr;
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_CategoryLock);
        for (CategorySlot& slot : m_CategorySlots)
        {
            // Duplicates are not looked for: the same pair added twice takes two slots, is called
            // twice and needs two removals.
            if (!slot.callback)
            {
                slot = CategorySlot{callback, userData};
                taken = &slot;
                break;
            }
        }
    }
    if (!taken)
        return -1;
    // The profiler announces every category to the new registration at once.
    profiler.RegisterCategoryCallback(&CategoryCreatedWrapper, taken);
    return 0;
}

int32_t ProfilerCallbacksState::RemoveCategoryCreated(ProfilerManager& profiler, PluginCategoryCreatedCallback callback, void* userData)
{
    CategorySlot* found = nullptr;
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_CategoryLock);
        for (CategorySlot& slot : m_CategorySlots)
        {
            if (slot.callback && slot.callback == callback && slot.userData == userData)
            {
                // Cleared before the profiler is told, so a wrapper call arriving in between finds
                // a null callback and does nothing.
                slot = CategorySlot{};
                found = &slot;
                break;
            }
        }
    }
    if (!found)
        return -1;
    profiler.UnregisterCategoryCallback(&CategoryCreatedWrapper, found);
    return 0;
}

int32_t ProfilerCallbacksState::AddMarkerCreated(ProfilerManager& profiler, PluginMarkerCreatedCallback callback, void* userData)
{
    if (!callback)
        return -1;
    // Works as for categories: claim a slot under the lock, release it, then register, because the
    // announcement of existing markers reads the slot through the wrapper.
    MarkerCreatedSlot* taken = nullptr;
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_MarkerCreatedLock);
        for (MarkerCreatedSlot& slot : m_MarkerCreatedSlots)
        {
            if (!slot.callback)
            {
                slot = MarkerCreatedSlot{callback, userData};
                taken = &slot;
                break;
            }
        }
    }
    if (!taken)
        return -1;
    // The profiler announces every existing marker to the new registration.
    profiler.RegisterMarkerCreatedCallback(&MarkerCreatedWrapper, taken);
    return 0;
}

int32_t ProfilerCallbacksState::RemoveMarkerCreated(ProfilerManager& profiler, PluginMarkerCreatedCallback callback, void* userData)
{
    MarkerCreatedSlot* found = nullptr;
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_MarkerCreatedLock);
        for (MarkerCreatedSlot& slot : m_MarkerCreatedSlots)
        {
            if (slot.callback && slot.callback == callback && slot.userData == userData)
            {
                slot = MarkerCreatedSlot{};
                found = &slot;
                break;
            }
        }
    }
    if (found)
        profiler.UnregisterMarkerCreatedCallback(&MarkerCreatedWrapper, found);
    return 0;
}

int32_t ProfilerCallbacksState::AddMarkerEvent(ProfilerManager& profiler, ProfilerMarker* marker, PluginMarkerEventCallback callback, void* userData)
{
    if (!marker || !callback)
        return -1;
    void* memory = AllocateMemory(sizeof(ProfilerEventCallbackNode), alignof(ProfilerEventCallbackNode), m_RecordLabel, 0, kSourceFile, __LINE__);
    if (!memory)
        return -1;
    ProfilerEventCallbackNode* record = new (memory) ProfilerEventCallbackNode();
    // Filled in completely before the profiler links the record, since events may run it from that
    // moment.
    record->callback = callback;
    record->userData = userData;
    {
        SemaphoreReadWriteLock::AutoWriteLock lock(m_MarkerEventLock);
        // Listed so that removal can find the record by callback and user data, and so that the
        // destructor can unlink what is left.
        m_MarkerEvents.push_back(MarkerEventEntry{marker, record});
    }
    profiler.AddEventCallback(*marker, *record);
    return 0;
}

int32_t ProfilerCallbacksState::RemoveMarkerEvent(ProfilerManager& profiler, const ProfilerMarker* marker, PluginMarkerEventCallback callback,
                                                  void* userData)
{
    // Matches are gathered here first, so that the profiler is called without the registration
    // lock held.
    dynamic_array<MarkerEventEntry> removed(kMemTempAlloc);
    {
        SemaphoreReadWriteLock::AutoWriteLock lock(m_MarkerEventLock);
        for (uint64_t i = 0; i < m_MarkerEvents.size();)
        {
            const MarkerEventEntry entry = m_MarkerEvents[i];
            // A null marker matches every marker and null user data matches any user data, but the
            // callback must always be equal.
            const bool matches = (!marker || entry.marker == marker) && entry.record->callback == callback &&
                                 (!userData || entry.record->userData == userData);
            if (!matches)
            {
                ++i;
                continue;
            }
            removed.push_back(entry);
            // The last pair fills the gap; the same index is looked at again.
            m_MarkerEvents.erase_swap_back(m_MarkerEvents.begin() + i);
            // With a marker given, only the first match goes, so a pair added twice to one marker
            // needs two calls. With a null marker the scan continues and takes every match.
            if (marker)
                break;
        }
    }
    if (removed.empty())
        return -1;
    for (const MarkerEventEntry& entry : removed)
        profiler.RemoveEventCallback(*entry.marker, *entry.record);
    // Queued only after unlinking, so the wait before freeing starts when new events can no longer
    // find the record.
    Mutex::AutoLock lock(m_PendingMutex);
    for (const MarkerEventEntry& entry : removed)
        m_Pending[m_Receiving].push_back(entry.record);
    return 0;
}

int32_t ProfilerCallbacksState::AddThreadCreated(ProfilerThreadRegistry& threads, PluginThreadCreatedCallback callback, void* userData)
{
    if (!callback)
        return -1;
    void* memory = AllocateMemory(sizeof(ThreadCallbackRecord), alignof(ThreadCallbackRecord), m_RecordLabel, 0, kSourceFile, __LINE__);
    if (!memory)
        return -1;
    ThreadCallbackRecord* record = new (memory) ThreadCallbackRecord{callback, userData, &threads};
    {
        Mutex::AutoLock lock(m_ThreadRecordsMutex);
        m_ThreadRecords.push_back(record);
    }
    // Called after the mutex is released, so the list lock is not held while the registry takes
    // its own mutex.
    threads.RegisterThreadCallback(&ThreadCreatedWrapper, record);
    return 0;
}

int32_t ProfilerCallbacksState::RemoveThreadCreated(PluginThreadCreatedCallback callback, void* userData)
{
    ThreadCallbackRecord* found = nullptr;
    {
        Mutex::AutoLock lock(m_ThreadRecordsMutex);
        for (ThreadCallbackRecord** entry = m_ThreadRecords.begin(); entry != m_ThreadRecords.end(); ++entry)
        {
            // The user data must match exactly; null is not a wildcard here as it is for marker
            // events.
            if ((*entry)->callback == callback && (*entry)->userData == userData)
            {
                found = *entry;
                // Taken off the list before it is freed, so neither ForgetThreadRegistry nor the
                // destructor can free it a second time.
                m_ThreadRecords.erase(entry);
                break;
            }
        }
    }
    if (!found)
        return -1;
    // The registry runs callbacks under its own mutex, which the unregistration
    // takes: once it returns the record is no longer in use.
    found->registry->UnregisterThreadCallback(&ThreadCreatedWrapper, found);
    FreeThreadRecord(found);
    return 0;
}

void ProfilerCallbacksState::ForgetThreadRegistry(ProfilerThreadRegistry& threads)
{
    Mutex::AutoLock lock(m_ThreadRecordsMutex);
    for (uint64_t i = 0; i < m_ThreadRecords.size();)
    {
        ThreadCallbackRecord* record = m_ThreadRecords[i];
        if (record->registry != &threads)
        {
            ++i;
            continue;
        }
        threads.UnregisterThreadCallback(&ThreadCreatedWrapper, record);
        FreeThreadRecord(record);
        // The index stays, because erasing moves the next record into this position.
        m_ThreadRecords.erase(m_ThreadRecords.begin() + i);
    }
}

// A removed record outlives one boundary and is freed at the second. If it was put in list 0, the
// first boundary empties list 1 and makes that the receiving one; the next boundary empties list
// 0. Freeing at the first boundary could hit a record removed just before it, while an event is
// still running it.
void ProfilerCallbacksState::OnFrame()
{
    Mutex::AutoLock lock(m_PendingMutex);
    if (m_Pending[0].empty() && m_Pending[1].empty())
        return;
    // Records that waited a whole frame in the other list are no longer run.
    const uint32_t older = 1 - m_Receiving;
    for (ProfilerEventCallbackNode* record : m_Pending[older])
        FreeRecord(record);
    m_Pending[older].clear();
    // The list just emptied takes the next removals, and the other one ages until the following
    // boundary.
    m_Receiving = older;
}

uint64_t ProfilerCallbacksState::GetPendingFreeCount()
{
    Mutex::AutoLock lock(m_PendingMutex);
    return m_Pending[0].size() + m_Pending[1].size();
}

namespace
{
// Both the state and the profiler, or neither.
struct Ready
{
    Ready() : state(gState.load(std::memory_order_acquire)), profiler(GetProfilerManager())
    {
        // Clearing the state when the profiler is absent lets callers test one pointer and then
        // use both.
        if (!state || !profiler)
            state = nullptr;
    }
    explicit operator bool() const { return state != nullptr; }

    ProfilerCallbacksState* state;
    ProfilerManager* profiler;
};

int32_t AddCategoryCreatedCallback(PluginCategoryCreatedCallback callback, void* userData)
{
    const Ready ready;
    return ready ? ready.state->AddCategoryCreated(*ready.profiler, callback, userData) : -1;
}

int32_t RemoveCategoryCreatedCallback(PluginCategoryCreatedCallback callback, void* userData)
{
    const Ready ready;
    return ready ? ready.state->RemoveCategoryCreated(*ready.profiler, callback, userData) : -1;
}

int32_t AddMarkerCreatedCallback(PluginMarkerCreatedCallback callback, void* userData)
{
    const Ready ready;
    return ready ? ready.state->AddMarkerCreated(*ready.profiler, callback, userData) : -1;
}

int32_t RemoveMarkerCreatedCallback(PluginMarkerCreatedCallback callback, void* userData)
{
    const Ready ready;
    return ready ? ready.state->RemoveMarkerCreated(*ready.profiler, callback, userData) : -1;
}

int32_t AddMarkerEventCallback(const ProfilerMarker* marker, PluginMarkerEventCallback callback, void* userData)
{
    const Ready ready;
    // Markers reach plug-ins read-only, but linking into a marker's chain is
    // the profiler's own change to make.
    return ready ? ready.state->AddMarkerEvent(*ready.profiler, const_cast<ProfilerMarker*>(marker), callback, userData) : -1;
}

int32_t RemoveMarkerEventCallback(const ProfilerMarker* marker, PluginMarkerEventCallback callback, void* userData)
{
    const Ready ready;
    return ready ? ready.state->RemoveMarkerEvent(*ready.profiler, marker, callback, userData) : -1;
}

int32_t AddFrameCallback(PluginFrameCallback callback, void* userData)
{
    const Ready ready;
    if (!ready || !callback)
        return -1;
    // Passed straight to the profiler with the plug-in's own user data, so the limit of four does
    // not apply and this state keeps no record of it.
    ready.profiler->RegisterFrameCallback(callback, userData);
    return 0;
}

int32_t RemoveFrameCallback(PluginFrameCallback callback, void* userData)
{
    const Ready ready;
    if (!ready)
        return -1;
    ready.profiler->UnregisterFrameCallback(callback, userData);
    return 0;
}

int32_t AddThreadCreatedCallback(PluginThreadCreatedCallback callback, void* userData)
{
    const Ready ready;
    return ready && gThreadRegistry ? ready.state->AddThreadCreated(*gThreadRegistry, callback, userData) : -1;
}

int32_t RemoveThreadCreatedCallback(PluginThreadCreatedCallback callback, void* userData)
{
    const Ready ready;
    // The set registry is only tested here; the removal itself uses the registry stored in the
    // record.
    return ready && gThreadRegistry ? ready.state->RemoveThreadCreated(callback, userData) : -1;
}

// Fills the two functions that the second table adds; they report 0 even when there is no state.
int32_t DoNothing()
{
    return 0;
}

// Filled by position, so the order must follow the struct's declaration; two swapped entries of
// the same type would still compile.
constexpr PluginProfilerCallbacks kCallbacks = {
    &AddCategoryCreatedCallback, &RemoveCategoryCreatedCallback, &AddMarkerCreatedCallback, &RemoveMarkerCreatedCallback,
    &AddMarkerEventCallback,     &RemoveMarkerEventCallback,     &AddFrameCallback,         &RemoveFrameCallback,
    &AddThreadCreatedCallback,   &RemoveThreadCreatedCallback,
};

// Begins with a copy of the first table, so both versions run the same functions on the same
// state.
constexpr PluginProfilerCallbacksV2 kCallbacksV2 = {kCallbacks, &DoNothing, &DoNothing};

void CreateState()
{
    // A second call keeps the existing state and its registrations.
    if (gState.load(std::memory_order_acquire))
        return;
    void* memory = AllocateMemory(sizeof(ProfilerCallbacksState), kStateAlignment, kMemProfiler, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    gState.store(new (memory) ProfilerCallbacksState(), std::memory_order_release);
}

void DestroyState()
{
    // The pointer is cleared before the destructor runs, so new calls through the tables get -1
    // instead of reaching a state being torn down. The exchange also makes a repeated call do
    // nothing.
    ProfilerCallbacksState* state = gState.exchange(nullptr, std::memory_order_acq_rel);
    if (!state)
        return;
    state->~ProfilerCallbacksState();
    FreeMemory(state, kMemProfiler);
}

void CreateAndRegister(void*)
{
    // A failed allocation does not stop the registration: plug-ins still find the tables, and the
    // callback functions return -1.
    CreateState();
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    if (!registry->AddInterface)
        return;
    // The cast only fits the registry's untyped parameter; the table is a constant and must not be
    // written through this pointer.
    registry->AddInterface(&kPluginProfilerCallbacksGUID, const_cast<PluginProfilerCallbacks*>(&kCallbacks));
    registry->AddInterface(&kPluginProfilerCallbacksV2GUID, const_cast<PluginProfilerCallbacksV2*>(&kCallbacksV2));
}

void Cleanup(void*)
{
    // The tables stay valid constants after this, so a plug-in that still holds one gets -1 from
    // the callback functions.
    DestroyState();
}
}

const PluginProfilerCallbacks& GetPluginProfilerCallbacks()
{
    return kCallbacks;
}

const PluginProfilerCallbacksV2& GetPluginProfilerCallbacksV2()
{
    return kCallbacksV2;
}

// Call this with the new registry, or null, while the old one still exists, because the old one's
// callbacks are unregistered from it here. Setting the same registry again drops nothing.
void SetPluginProfilerThreadRegistry(ProfilerThreadRegistry* registry)
{
    ProfilerThreadRegistry* previous = gThreadRegistry;
    // Switched first, so that callbacks added from now on go to the new registry while the old
    // one's are dropped.
    gThreadRegistry = registry;
    ProfilerCallbacksState* state = gState.load(std::memory_order_acquire);
    if (state && previous && previous != registry)
        state->ForgetThreadRegistry(*previous);
}

// Counts both lists, so a removed record is included until the second frame boundary after its
// removal.
uint64_t GetPluginProfilerPendingFreeCount()
{
    ProfilerCallbacksState* state = gState.load(std::memory_order_acquire);
    return state ? state->GetPendingFreeCount() : 0;
}

// Two calls are needed to free a record that has just been removed.
void RunPluginProfilerFrameForTests()
{
    if (ProfilerCallbacksState* state = gState.load(std::memory_order_acquire))
        state->OnFrame();
}

// Drops every registration the state holds and frees the pending records. The interface tables
// stay registered and work with the new state.
void ResetPluginProfilerCallbacksForTests()
{
    DestroyState();
    CreateState();
}

// CreateAndRegister needs AddInterface to be filled in already, which CreateRegistry does; that
// entry carries -10 and this one -9.
static StaticInitCleanupEntry gPluginProfilerCallbacksStaticInit(&CreateAndRegister, &Cleanup, -9);
