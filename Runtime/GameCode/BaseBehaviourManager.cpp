#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourListNode.h"
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

constexpr uint64_t kNoCursor = UINT64_MAX;

// One execution order's behaviours: the called object beside its node, so a
// pass reads one dense array and touches only the behaviours it calls; with
// a direct call set, only the managed instance it calls.
struct BehaviourEntry
{
    Behaviour* behaviour;
    BehaviourListNode* node;
    ScriptingObjectPtr instance = nullptr;
    ScriptingMethodPtr method = nullptr;
    int32_t instanceID = 0;
};

struct BehaviourBucket
{
    explicit BehaviourBucket(int32_t order) : executionOrder(order), active(kMemManager), pending(kMemManager) {}

    int32_t executionOrder;
    dynamic_array<BehaviourEntry> active;
    dynamic_array<BehaviourEntry> pending;
    // Cleared slots in active and pending.
    uint32_t activeHoles = 0;
    uint32_t pendingHoles = 0;
    // The entry a running pass is calling, kNoCursor when none: a pass run
    // from inside that call goes no further than it, as the entries after
    // it have not had their turn.
    uint64_t cursor = kNoCursor;
    // Whether an entry ever had a direct call: until then the pass takes the
    // plain loop of behaviour calls, which serves every entry.
    bool hasDirectCalls = false;

    // Closes the holes of active, keeping the order of the rest.
    void CompactActive()
    {
        if (activeHoles == 0)
            return;
        uint64_t kept = 0;
        for (uint64_t i = 0; i < active.size(); ++i)
        {
            const BehaviourEntry entry = active[i];
            if (!entry.node)
                continue;
            entry.node->m_Slot = static_cast<uint32_t>(kept);
            active[kept++] = entry;
        }
        active.resize(kept);
        activeHoles = 0;
    }

    // Appends the pending entries to the tail of active.
    void MergePending()
    {
        for (const BehaviourEntry& entry : pending)
        {
            if (!entry.node)
                continue;
            entry.node->m_Slot = static_cast<uint32_t>(active.size());
            entry.node->m_Pending = false;
            active.push_back(entry);
        }
        pending.clear();
        pendingHoles = 0;
    }

    // Detaches every node still held, so their owners never write into freed arrays.
    void DetachAll()
    {
        for (dynamic_array<BehaviourEntry>* entries : {&active, &pending})
        {
            for (const BehaviourEntry& entry : *entries)
            {
                if (entry.node)
                    entry.node->m_Bucket = nullptr;
            }
        }
    }
};

void BehaviourListNode::LeaveBucket()
{
    BehaviourBucket& bucket = *m_Bucket;
    if (m_Pending)
    {
        bucket.pending[m_Slot] = BehaviourEntry{nullptr, nullptr};
        ++bucket.pendingHoles;
    }
    else
    {
        bucket.active[m_Slot] = BehaviourEntry{nullptr, nullptr};
        ++bucket.activeHoles;
    }
    m_Bucket = nullptr;
    m_Pending = false;
}

void BehaviourListNode::SetDirectCall(ScriptingObjectPtr instance, ScriptingMethodPtr method, int32_t instanceID)
{
    if (!m_Bucket)
        return;
    BehaviourEntry& entry = m_Pending ? m_Bucket->pending[m_Slot] : m_Bucket->active[m_Slot];
    entry.instance = instance;
    entry.method = method;
    entry.instanceID = instanceID;
    m_Bucket->hasDirectCalls |= instance != nullptr;
}

namespace
{
const char* const kSourceFile = "Runtime/GameCode/BaseBehaviourManager";

BehaviourManager* gBehaviourManager = nullptr;
FixedBehaviourManager* gFixedBehaviourManager = nullptr;
LateBehaviourManager* gLateBehaviourManager = nullptr;
UpdateManager* gUpdateManager = nullptr;

// Whether the current pass or passes may see the entries move.
struct PassDepthScope
{
    explicit PassDepthScope(uint32_t& depth) : m_Depth(depth) { ++m_Depth; }
    ~PassDepthScope() { --m_Depth; }
    PassDepthScope(const PassDepthScope&) = delete;
    PassDepthScope& operator=(const PassDepthScope&) = delete;
    uint32_t& m_Depth;
};

// Restores the cursor of an enclosing pass, also when a call unwinds.
struct BucketCursorScope
{
    explicit BucketCursorScope(BehaviourBucket& bucket) : m_Bucket(bucket), m_Saved(bucket.cursor) {}
    ~BucketCursorScope() { m_Bucket.cursor = m_Saved; }
    BucketCursorScope(const BucketCursorScope&) = delete;
    BucketCursorScope& operator=(const BucketCursorScope&) = delete;
    BehaviourBucket& m_Bucket;
    const uint64_t m_Saved;
};

// Calls the first `count` active entries of the bucket in order. Nothing of
// an entry is read after its call, which may register behaviours and move the
// array. A cut-off instance is left to the behaviour's call, which skips it.
template <bool kDirectCalls>
void CallEntries(BehaviourBucket& bucket, uint64_t count, void (Behaviour::*call)())
{
    for (uint64_t i = 0; i < count; ++i)
    {
        bucket.cursor = i;
        const BehaviourEntry& entry = bucket.active[i];
        if (kDirectCalls)
        {
            ScriptingObjectPtr const instance = entry.instance;
            if (instance && Scripting::IsScriptingWrapperConnected(instance))
            {
                ScriptingInvocation::InvokeParameterless(instance, entry.method, entry.instanceID);
                continue;
            }
        }
        if (Behaviour* behaviour = entry.behaviour)
            (behaviour->*call)();
    }
}

template <class T>
T* NewManager()
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemManager, 0, kSourceFile, __LINE__);
    return memory ? new (memory) T() : nullptr;
}

template <class T>
void DeleteManager(T*& manager)
{
    if (!manager)
        return;
    manager->~T();
    FreeMemory(manager, kMemManager);
    manager = nullptr;
}
} // namespace

BaseBehaviourManager::BaseBehaviourManager() : m_Buckets(kMemManager)
{
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (BehaviourBucket* bucket : m_Buckets)
    {
        bucket->DetachAll();
        bucket->~BehaviourBucket();
        FreeMemory(bucket, kMemManager);
    }
}

BehaviourBucket& BaseBehaviourManager::FindOrCreate(int32_t executionOrder)
{
    size_t index = 0;
    while (index < m_Buckets.size() && m_Buckets[index]->executionOrder < executionOrder)
        ++index;
    if (index < m_Buckets.size() && m_Buckets[index]->executionOrder == executionOrder)
        return *m_Buckets[index];

    void* memory = AllocateMemory(sizeof(BehaviourBucket), alignof(BehaviourBucket), kMemManager, 0, kSourceFile, __LINE__);
    BehaviourBucket* bucket = new (memory) BehaviourBucket(executionOrder);
    m_Buckets.insert(m_Buckets.begin() + index, bucket);
    return *bucket;
}

void BaseBehaviourManager::Register(BehaviourListNode& node, int32_t executionOrder)
{
    BehaviourBucket& bucket = FindOrCreate(executionOrder);
    node.RemoveFromList();
    // Reuses the pending array's room once its cleared slots are most of it.
    if (bucket.pendingHoles != 0 && bucket.pendingHoles == bucket.pending.size())
    {
        bucket.pending.clear();
        bucket.pendingHoles = 0;
    }
    node.m_Bucket = &bucket;
    node.m_Slot = static_cast<uint32_t>(bucket.pending.size());
    node.m_Pending = true;
    bucket.pending.push_back(BehaviourEntry{node.m_Behaviour, &node});
}

void BaseBehaviourManager::MergePendingLists()
{
    for (BehaviourBucket* bucket : m_Buckets)
    {
        // Entries only move while no pass walks them.
        if (m_PassDepth == 0)
            bucket->CompactActive();
        if (!bucket->pending.empty())
            bucket->MergePending();
    }
}

void BaseBehaviourManager::RunPass(BehaviourCall call)
{
    ManagedTempMemScope tempMemory;
    MergePendingLists();
    PassDepthScope depth(m_PassDepth);
    // Orders may be added during the pass, which moves entries: find the next
    // order by value each time rather than by position.
    size_t index = 0;
    while (index < m_Buckets.size())
    {
        BehaviourBucket& bucket = *m_Buckets[index];
        const int32_t order = bucket.executionOrder;
        {
            // Entries merged by a pass run from inside a call wait for the next pass.
            BucketCursorScope cursor(bucket);
            uint64_t count = bucket.active.size();
            if (cursor.m_Saved != kNoCursor && cursor.m_Saved + 1 < count)
                count = cursor.m_Saved + 1;
            if (bucket.hasDirectCalls)
                CallEntries<true>(bucket, count, call);
            else
                CallEntries<false>(bucket, count, call);
        }
        if (m_PassDepth == 1)
            bucket.CompactActive();
        index = 0;
        while (index < m_Buckets.size() && m_Buckets[index]->executionOrder <= order)
            ++index;
    }
}

void BehaviourManager::Update()
{
    RunPass(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    RunPass(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    RunPass(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    RunPass(&Behaviour::Update);
}

void InitializeBehaviourManagers()
{
    if (gBehaviourManager)
        return;
    gBehaviourManager = NewManager<BehaviourManager>();
    gFixedBehaviourManager = NewManager<FixedBehaviourManager>();
    gLateBehaviourManager = NewManager<LateBehaviourManager>();
    gUpdateManager = NewManager<UpdateManager>();
}

void CleanupBehaviourManagers()
{
    DeleteManager(gBehaviourManager);
    DeleteManager(gFixedBehaviourManager);
    DeleteManager(gLateBehaviourManager);
    DeleteManager(gUpdateManager);
}

BehaviourManager* GetBehaviourManagerPtr()
{
    return gBehaviourManager;
}

BehaviourManager& GetBehaviourManager()
{
    return *gBehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *gFixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *gLateBehaviourManager;
}
