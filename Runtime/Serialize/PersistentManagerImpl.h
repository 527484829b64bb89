#pragma once
// The state behind PersistentManager, shared by its stream and loading halves.
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Threads/Mutex.h"

struct IndexPair
{
    int32_t key;
    int32_t value;
};

// A small sorted map i32 -> i32.
class IndexMap
{
public:
    explicit IndexMap(MemLabelId label) : m_Pairs(label) {}
    bool Find(int32_t key, int32_t& value) const;
    void Set(int32_t key, int32_t value);
    void Clear() { m_Pairs.clear_dealloc(); }

private:
    dynamic_array<IndexPair> m_Pairs;
};

struct PathPair
{
    core::string path;
    core::string actual;
};

template <>
struct IsTriviallyRelocatable<PathPair> : std::true_type
{
};

struct LoadingObjectEntry
{
    int32_t m_InstanceID = 0;
    const TypeTree* m_StoredTree = nullptr;
    Object* m_Object = nullptr;
    bool m_UsedTolerantRead = false;
    bool m_IsRead = false;
    bool m_ReadRequested = false;
    // Handed to a time-sliced integration already.
    bool m_Scheduled = false;
    // Read by the loading thread for an operation that extracts it itself:
    // a main-thread load never integrates it (and the reverse).
    bool m_ReadOffMainThread = false;
};

struct PersistentManager::Impl
{
    explicit Impl(MemLabelId label)
        : streams(label), globalToLocal(label), localToGlobal(label), pathRemap(label), keptPaths(label), loading(label)
    {
    }

    dynamic_array<StreamRecord> streams;
    dynamic_array<IndexMap*> globalToLocal;
    dynamic_array<IndexMap*> localToGlobal;
    Remapper remapper;
    dynamic_array<PathPair> pathRemap;
    int32_t readingStream = -1;
    int32_t writingStream = -1;
    dynamic_array<core::string> keptPaths;
    core::hash_map<int32_t, LoadingObjectEntry> loading;
    Mutex streamMutex;
    Mutex loadingMutex;
    Mutex keptPathsMutex;
    bool preallocateReferences = false;
};

// Takes the mutexes that the flags do not say are held, and releases them again.
class PersistentLock
{
public:
    PersistentLock(PersistentManager& manager, uint32_t& flags, uint32_t wanted);
    ~PersistentLock();
    PersistentLock(const PersistentLock&) = delete;
    PersistentLock& operator=(const PersistentLock&) = delete;

private:
    PersistentManager& m_Manager;
    uint32_t& m_Flags;
    uint32_t m_Taken;
};
