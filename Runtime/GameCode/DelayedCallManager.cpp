#include "Runtime/Scripting/DelayedCallManager.h"
#include <cmath>
#include <iterator>
#include <limits>
#include <new>
#include <set>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
const char* const kSourceFile = "Runtime/GameCode/DelayedCallManager";
constexpr uint32_t kNodeBlockSize = 16384;
constexpr size_t kNodeAlignment = 16;

Type gDelayedCallManagerType;

// The set's nodes come from one pool, so that scheduling, re-queuing and
// removing in steady state reuse freed nodes instead of reaching the heap.
// The pool is made on the first node, when the node size is known.
class NodePool
{
public:
    NodePool() = default;
    ~NodePool()
    {
        if (!m_Pool)
            return;
        m_Pool->~MemoryPool();
        FreeMemory(m_Pool, kMemManager);
    }
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    void* Allocate(size_t size, size_t alignment)
    {
        if (!UsesPool(size, alignment))
            return AllocateMemory(size, alignment, kMemManager, 0, kSourceFile, __LINE__);
        if (!m_Pool)
        {
            void* memory = AllocateMemory(sizeof(MemoryPool), alignof(MemoryPool), kMemManager, 0, kSourceFile, __LINE__);
            m_Pool = new (memory) MemoryPool(kMemManager, true, "DelayedCallNodes", static_cast<uint32_t>(size), kNodeBlockSize,
                                             static_cast<int32_t>(kNodeAlignment));
            m_NodeSize = size;
        }
        return m_Pool->Allocate(size);
    }

    void Deallocate(void* memory, size_t size, size_t alignment)
    {
        if (UsesPool(size, alignment) && m_Pool)
            m_Pool->Deallocate(memory);
        else
            FreeMemory(memory, kMemManager);
    }

private:
    // One node size only; anything else goes to the heap.
    bool UsesPool(size_t size, size_t alignment) const
    {
        if (alignment > kNodeAlignment || size % alignment != 0 || size < MemoryPool::kMinBubbleSize)
            return false;
        return m_NodeSize == 0 || size == m_NodeSize;
    }

    MemoryPool* m_Pool = nullptr;
    size_t m_NodeSize = 0;
};

template <class T>
class NodeAllocator
{
public:
    using value_type = T;

    explicit NodeAllocator(NodePool* pool) : m_Pool(pool) {}
    template <class U>
    NodeAllocator(const NodeAllocator<U>& other) : m_Pool(other.GetPool())
    {
    }

    T* allocate(size_t count)
    {
        void* memory = m_Pool->Allocate(count * sizeof(T), alignof(T));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t count) { m_Pool->Deallocate(memory, count * sizeof(T), alignof(T)); }

    NodePool* GetPool() const { return m_Pool; }
    template <class U>
    bool operator==(const NodeAllocator<U>& other) const
    {
        return m_Pool == other.GetPool();
    }

private:
    NodePool* m_Pool;
};

struct ByTime
{
    bool operator()(const DelayedCallManager::Callback& a, const DelayedCallManager::Callback& b) const { return a.time < b.time; }
};

// Equal times keep their insertion order: a multiset inserts after equal keys.
using CallSet = std::multiset<DelayedCallManager::Callback, ByTime, NodeAllocator<DelayedCallManager::Callback>>;

// A NaN would break the set's order; it counts as no delay, or no repeat. A
// rate that is negative could never move the record past the current time.
float SanitizeDelay(float delay)
{
    return std::isnan(delay) ? 0.0f : delay;
}

float SanitizeRepeatRate(float rate)
{
    return std::isnan(rate) || rate < 0.0f ? 0.0f : rate;
}

// The clocks as the time manager shows them; all at zero before it is loaded.
struct ClockReading
{
    double active = 0.0;
    double fixed = 0.0;
    double frame = 0.0;
    int32_t frameCount = 0;
};

ClockReading ReadClocks()
{
    ClockReading reading;
    if (const TimeManager* time = GetTimeManagerPtr())
        reading = ClockReading{time->GetActiveTime(), time->GetFixedTime(), time->GetFrameTime(), time->GetFrameCount()};
    return reading;
}

double BaseTime(const ClockReading& time, int32_t mode)
{
    if ((mode & (kDelayedFixedPass | kDelayedFramePass)) == 0)
        return time.active;
    double base = std::numeric_limits<double>::max();
    if (mode & kDelayedFixedPass)
        base = time.fixed;
    if ((mode & kDelayedFramePass) && time.frame < base)
        base = time.frame;
    return base;
}
} // namespace

// One walk over the set: a pass, or a cancel. Every removal moves the walks'
// next record past the removed one, so calls may remove any records.
struct DelayedCallManager::PassState
{
    CallSet::iterator m_NextCall;
    // The user data of the repeating call being made, whose clean-up waits
    // until the call has returned.
    void* m_RunningUserData = nullptr;
    CleanupUserData m_DeferredCleanup = nullptr;
    PassState* m_Outer = nullptr;
};

struct DelayedCallManager::Impl
{
    Impl() : m_Calls(ByTime(), NodeAllocator<Callback>(&m_Pool)) {}

    void BeginWalk(PassState& walk)
    {
        walk.m_NextCall = m_Calls.end();
        walk.m_Outer = m_Walks;
        m_Walks = &walk;
    }
    void EndWalk(PassState& walk) { m_Walks = walk.m_Outer; }

    // Takes the record out of the set and returns it, for its clean-up.
    Callback Take(CallSet::iterator record)
    {
        for (PassState* walk = m_Walks; walk; walk = walk->m_Outer)
        {
            if (walk->m_NextCall == record)
                ++walk->m_NextCall;
        }
        const Callback taken = *record;
        m_Calls.erase(record);
        return taken;
    }

    // The clean-up of a repeating call still being made waits for its return.
    void Cleanup(CleanupUserData cleanup, void* userData)
    {
        if (!cleanup)
            return;
        for (PassState* walk = m_Walks; walk && userData; walk = walk->m_Outer)
        {
            if (walk->m_RunningUserData == userData)
            {
                walk->m_DeferredCleanup = cleanup;
                return;
            }
        }
        cleanup(userData);
    }

    void Remove(CallSet::iterator record)
    {
        const Callback taken = Take(record);
        Cleanup(taken.cleanup, taken.userData);
    }

    // Declared first so that it outlives the set's nodes.
    NodePool m_Pool;
    CallSet m_Calls;
    // Walks in progress, innermost first (passes may nest through their calls).
    PassState* m_Walks = nullptr;
};

namespace
{
// Links a walk for its scope, also when a call unwinds.
class WalkScope
{
public:
    WalkScope(DelayedCallManager::Impl& impl, DelayedCallManager::PassState& walk) : m_Impl(impl), m_Walk(walk) { impl.BeginWalk(walk); }
    ~WalkScope() { m_Impl.EndWalk(m_Walk); }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    DelayedCallManager::Impl& m_Impl;
    DelayedCallManager::PassState& m_Walk;
};
}

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    void* memory = AllocateMemory(sizeof(Impl), alignof(Impl), kMemManager, 0, kSourceFile, __LINE__);
    m_Impl = new (memory) Impl();
}

DelayedCallManager::~DelayedCallManager()
{
    m_Impl->~Impl();
    FreeMemory(m_Impl, kMemManager);
}

QUARN_IMPLEMENT_CLASS(DelayedCallManager, GlobalGameManager, kPersistentTypeID, .isSealed = true)

void DelayedCallManager::CleanupBeforeDelete()
{
    ClearAll();
    GlobalGameManager::CleanupBeforeDelete();
}

void DelayedCallManager::CallDelayed(DelayedCall call, int32_t objectInstanceID, void* userData, CleanupUserData cleanup, int32_t mode,
                                     float delay, float repeatRate)
{
    const ClockReading time = ReadClocks();
    const float rate = SanitizeRepeatRate(repeatRate);
    Callback record;
    record.time = BaseTime(time, mode) + static_cast<double>(SanitizeDelay(delay));
    record.frame = (mode & kDelayedNotThisFrame) ? time.frameCount + 1 : -1;
    record.repeatRate = rate;
    record.repeat = rate != 0.0f;
    record.userData = userData;
    record.call = call;
    record.cleanup = cleanup;
    record.objectInstanceID = objectInstanceID;
    record.mode = mode;
    record.timeStamp = m_PassCount;
    m_Impl->m_Calls.insert(record);
}

void DelayedCallManager::CancelCallDelayed(int32_t objectInstanceID, DelayedCall call, ShouldCancelCall match, void* cancelData)
{
    Impl& impl = *m_Impl;
    PassState walk;
    WalkScope scope(impl, walk);
    for (CallSet::iterator record = impl.m_Calls.begin(); record != impl.m_Calls.end(); record = walk.m_NextCall)
    {
        walk.m_NextCall = std::next(record);
        if (record->objectInstanceID != objectInstanceID || record->call != call)
            continue;
        if (match && !match(record->userData, cancelData))
            continue;
        impl.Remove(record);
    }
}

void DelayedCallManager::CancelCallDelayedEither(int32_t objectInstanceID, DelayedCall first, DelayedCall second)
{
    Impl& impl = *m_Impl;
    PassState walk;
    WalkScope scope(impl, walk);
    for (CallSet::iterator record = impl.m_Calls.begin(); record != impl.m_Calls.end(); record = walk.m_NextCall)
    {
        walk.m_NextCall = std::next(record);
        if (record->objectInstanceID == objectInstanceID && (record->call == first || record->call == second))
            impl.Remove(record);
    }
}

bool DelayedCallManager::HasDelayedCall(int32_t objectInstanceID, DelayedCall call, ShouldCancelCall match, void* data) const
{
    for (const Callback& record : m_Impl->m_Calls)
    {
        if (record.objectInstanceID != objectInstanceID || record.call != call)
            continue;
        if (!match || match(record.userData, data))
            return true;
    }
    return false;
}

void DelayedCallManager::Update(int32_t modeMask)
{
    ManagedTempMemScope tempMemory;
    const ClockReading time = ReadClocks();
    const double now = time.active;
    const int32_t frameCount = time.frameCount;
    const int32_t pass = ++m_PassCount;

    Impl& impl = *m_Impl;
    CallSet& calls = impl.m_Calls;
    PassState walk;
    WalkScope scope(impl, walk);
    CallSet::iterator record = calls.begin();
    while (record != calls.end() && record->time <= now)
    {
        walk.m_NextCall = std::next(record);
        const bool eligible = (record->mode & modeMask) != 0 && record->timeStamp != pass && frameCount >= record->frame;
        if (!eligible)
        {
            record = walk.m_NextCall;
            continue;
        }

        Object* target = Object::IDToPointer(record->objectInstanceID);
        if (!target)
        {
            impl.Remove(record);
        }
        else if (record->repeat)
        {
            // Re-queued before the call, so that the call can cancel it.
            CallSet::node_type node = calls.extract(record);
            Callback& moved = node.value();
            const double advanced = moved.time + static_cast<double>(moved.repeatRate);
            // A period too small to move the time would never catch up: wait for a later time instead.
            moved.time = advanced > moved.time ? advanced : std::nextafter(now, std::numeric_limits<double>::infinity());
            if (moved.mode & kDelayedNotThisFrame)
                moved.frame = frameCount + 1;
            const DelayedCall call = moved.call;
            void* const userData = moved.userData;
            const CallSet::iterator placed = calls.insert(std::move(node));
            // Still due and ahead of the next record: the walk visits it again.
            if (walk.m_NextCall == calls.end() || placed->time < walk.m_NextCall->time)
                walk.m_NextCall = placed;

            walk.m_RunningUserData = userData;
            call(target, userData);
            walk.m_RunningUserData = nullptr;
            if (const CleanupUserData deferred = walk.m_DeferredCleanup)
            {
                walk.m_DeferredCleanup = nullptr;
                deferred(userData);
            }
        }
        else
        {
            const Callback taken = impl.Take(record);
            const int result = taken.call(target, taken.userData);
            if (result == 1)
                impl.Cleanup(taken.cleanup, taken.userData);
        }
        record = walk.m_NextCall;
    }
}

void DelayedCallManager::ClearAll()
{
    Impl& impl = *m_Impl;
    while (!impl.m_Calls.empty())
    {
        // Out of the set before the call, so that whatever the call cancels,
        // this record is cleaned up exactly once.
        const Callback taken = impl.Take(impl.m_Calls.begin());
        if (taken.mode & kDelayedRunOnClear)
        {
            if (Object* target = Object::IDToPointer(taken.objectInstanceID))
                taken.call(target, taken.userData);
        }
        impl.Cleanup(taken.cleanup, taken.userData);
    }
}

uint64_t DelayedCallManager::GetCallCount() const
{
    return m_Impl->m_Calls.size();
}

const DelayedCallManager::Callback* DelayedCallManager::GetFirstCall() const
{
    return m_Impl->m_Calls.empty() ? nullptr : &*m_Impl->m_Calls.begin();
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    Object* manager = GetManagerPtrFromIndex(kManagerDelayedCallManager);
    if (!manager || !manager->Is<DelayedCallManager>())
        return nullptr;
    return static_cast<DelayedCallManager*>(manager);
}

DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}

void RunDelayedCallPass(int32_t modeMask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(modeMask);
}

void CallDelayedDestroy(DelayedCallManager::DelayedCall destroyCall, const Object* object, float seconds)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager)
    {
        SubmitLogEntry(MakeLogEntry("Delayed destruction needs the DelayedCallManager, which does not exist.", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    manager->CallDelayed(destroyCall, object ? object->GetInstanceID() : 0, nullptr, nullptr, kDelayedDestroyMode, seconds, 0.0f);
}
