// Loading and integration: objects are produced, read from their stream,
// held in the loading set and then registered and awoken.
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PersistentManagerImpl.h"
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileScript.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/PersistentManagerLoading";
constexpr uint64_t kWholeFileCacheSize = 0x100000;
// An id block covers pathIDs 0..highest; beyond this many ids per object
// (plus a margin) a file gets one id per object instead.
constexpr int64_t kMaxBlockIDsPerObject = 4;
constexpr int64_t kBlockMargin = 1024;

void LogLoadingError(const core::string& message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}

struct PendingLoad
{
    FileObjectRef ref;
    int32_t instanceID;
};

// Reads running on this thread. A reference resolved from inside a read (an
// object's after-read code resolving a PPtr) is only read: awaking it, and
// everything read with it, before the outer read has finished would wake
// half-read objects, and on the loading thread would run scripts off the main
// thread. The outer read's caller integrates them.
thread_local int32_t tReadDepth = 0;

class ReadScope
{
public:
    ReadScope() { ++tReadDepth; }
    ~ReadScope() { --tReadDepth; }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
};

void SortByFile(dynamic_array<PendingLoad>& loads)
{
    std::sort(loads.begin(), loads.end(), [](const PendingLoad& a, const PendingLoad& b) { return a.ref < b.ref; });
}
} // namespace

void LoadProgress::AddCallback(Callback callback, void* data)
{
    if (callbackCount >= kMaxCallbacks)
        return;
    callbacks[callbackCount] = callback;
    userData[callbackCount] = data;
    ++callbackCount;
}

void LoadProgress::Step()
{
    done = std::min(done + 1.0f, total);
    if (output)
        *output = total == 0.0f ? 1.0f : scale * done / total;
}

void LoadProgress::Loaded(Object* object)
{
    for (int32_t i = 0; i < callbackCount; ++i)
        callbacks[i](object, userData[i]);
}

// The loading set --------------------------------------------------------------

namespace
{
// The script a produced host is stored with: read in the loading set, else
// already in memory, else not ready (only produced, or not loaded yet: the
// host builds its instance once the script is read). Both mutexes are held.
KavexScript* FindScriptForHost(PersistentManager::Impl& impl, int32_t scriptID)
{
    Object* script = nullptr;
    auto it = impl.loading.find(scriptID);
    if (it != impl.loading.end())
        script = it->second.m_IsRead ? it->second.m_Object : nullptr;
    else
    {
        LockObjectCreation();
        script = Object::IDToPointer(scriptID);
        UnlockObjectCreation();
    }
    return script && script->IsDerivedFrom(KavexScript::GetClassType()) ? static_cast<KavexScript*>(script) : nullptr;
}

void SetupScriptHost(PersistentManager& manager, PersistentManager::Impl& impl, Object& object, int32_t fileIndex,
                     const LocalObjectRef& scriptRef)
{
    const int32_t scriptID = manager.LocalIdentifierToInstanceID(fileIndex, scriptRef, kStreamMutexHeld | kLoadingMutexHeld);
    SetupProducedScriptHost(object, scriptID, scriptID != 0 ? FindScriptForHost(impl, scriptID) : nullptr);
}

Object* ProduceObject(PersistentManager& manager, PersistentManager::Impl& impl, SerializedFile& stream, int32_t fileIndex, int64_t pathID,
                      int32_t instanceID)
{
    SerializedProduceData data;
    if (!stream.GetProduceData(pathID, data))
        return nullptr;
    Object* object = Object::Produce(nullptr, data.type, instanceID, data.label, kCreateUnregistered);
    if (!object)
    {
        if (data.type)
            LogLoadingError(Format("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even "
                            "though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                            data.type->persistentTypeID),
                     __LINE__);
        else
            LogLoadingError("Could not produce class with NULL type.", __LINE__);
        return nullptr;
    }
    if (data.script.pathID != 0 && IManagedObjectHost::GetManagedObjectHost(*object))
        SetupScriptHost(manager, impl, *object, fileIndex, data.script);
    return object;
}
} // namespace

uint64_t PersistentManager::GetLoadingCount()
{
    Mutex::AutoLock lock(m_Impl->loadingMutex);
    return m_Impl->loading.size();
}

uint64_t PersistentManager::GetLoadingCountOfThisThread()
{
    const bool offMain = !IsMainThread();
    Mutex::AutoLock lock(m_Impl->loadingMutex);
    uint64_t count = 0;
    for (const auto& item : m_Impl->loading)
        count += item.second.m_ReadOffMainThread == offMain ? 1 : 0;
    return count;
}

bool PersistentManager::TryLockLoadingSet()
{
    return m_Impl->loadingMutex.TryLock();
}

namespace
{
LoadingObjectEntry* FindOrProduceLoadingEntry(PersistentManager& manager, PersistentManager::Impl& impl, SerializedFile& stream,
                                              int32_t fileIndex, int64_t pathID, int32_t instanceID, bool readRequested)
{
    Mutex::AutoLock lock(impl.loadingMutex);
    auto it = impl.loading.find(instanceID);
    if (it != impl.loading.end())
    {
        if (readRequested)
            it->second.m_ReadRequested = true;
        return &it->second;
    }
    Object* object = ProduceObject(manager, impl, stream, fileIndex, pathID, instanceID);
    if (!object)
        return nullptr;
    LoadingObjectEntry entry;
    entry.m_InstanceID = instanceID;
    entry.m_Object = object;
    entry.m_ReadRequested = readRequested;
    entry.m_ReadOffMainThread = !IsMainThread();
    return &impl.loading.insert(instanceID, entry).first->second;
}

void MarkObjectRead(PersistentManager::Impl& impl, int32_t instanceID, const TypeTree* tree, bool usedTolerant)
{
    Mutex::AutoLock lock(impl.loadingMutex);
    auto it = impl.loading.find(instanceID);
    if (it == impl.loading.end())
        return;
    it->second.m_Object->AfterDataRead();
    // What runs after the read may load further objects, which moves the
    // set's entries or integrates this one: look it up again.
    it = impl.loading.find(instanceID);
    if (it == impl.loading.end())
        return;
    it->second.m_StoredTree = tree;
    it->second.m_UsedTolerantRead = usedTolerant;
    it->second.m_IsRead = true;
}

// Called with the loading set locked.
Object* TakeLoadedObject(PersistentManager::Impl& impl, int32_t instanceID)
{
    auto it = impl.loading.find(instanceID);
    if (it == impl.loading.end() || !it->second.m_IsRead)
        return nullptr;
    Object* object = it->second.m_Object;
    impl.loading.erase(it);
    object->RegisterInstanceID();
    return object;
}
} // namespace

Object* PersistentManager::FindLoadedObject(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Impl->loadingMutex);
    auto it = m_Impl->loading.find(instanceID);
    return it != m_Impl->loading.end() && it->second.m_IsRead ? it->second.m_Object : nullptr;
}

// Reading ----------------------------------------------------------------------

namespace
{
Object* LoadObjectThreaded(PersistentManager& manager, PersistentManager::Impl& impl, int32_t instanceID, const FileObjectRef& ref,
                           SerializedFile* stream, bool persistent);

// A script host is read after the script it is stored with, so that the
// instance its fields go to exists when they are read: a script that is
// neither in memory nor read yet (stored later in the same file, or in a file
// not read yet) is read first and handed to the host. A script names no
// script itself, so this goes one level deep.
void ReadScriptOfHostFirst(PersistentManager& manager, PersistentManager::Impl& impl, SerializedFile& stream, const FileObjectRef& ref,
                           Object& host, bool persistent)
{
    SerializedProduceData data;
    if (!stream.GetProduceData(ref.localIdentifier, data) || data.script.pathID == 0 || !IManagedObjectHost::GetManagedObjectHost(host))
        return;
    const int32_t scriptID = manager.LocalIdentifierToInstanceID(ref.fileIndex, data.script, kStreamMutexHeld);
    if (scriptID == 0)
        return;
    {
        Mutex::AutoLock lock(impl.loadingMutex);
        auto it = impl.loading.find(scriptID);
        if (it != impl.loading.end() ? it->second.m_ReadRequested : FindScriptForHost(impl, scriptID) != nullptr)
            return;
    }
    FileObjectRef scriptRef;
    if (!impl.remapper.InstanceIDToFileRef(scriptID, scriptRef))
        return;
    Object* script = LoadObjectThreaded(manager, impl, scriptID, scriptRef, nullptr, persistent);
    if (script && script->IsDerivedFrom(KavexScript::GetClassType()))
        SetupProducedScriptHost(host, scriptID, static_cast<KavexScript*>(script));
}

// Reads one object on this thread; the stream mutex is held.
Object* LoadObjectThreaded(PersistentManager& manager, PersistentManager::Impl& impl, int32_t instanceID, const FileObjectRef& ref,
                           SerializedFile* stream, bool persistent)
{
    if (!stream)
        stream = manager.GetStreamIfObjectAvailable(ref.fileIndex, ref.localIdentifier, kStreamMutexHeld);
    if (!stream)
        return nullptr;
    LoadingObjectEntry* entry = FindOrProduceLoadingEntry(manager, impl, *stream, ref.fileIndex, ref.localIdentifier, instanceID, true);
    if (!entry)
        return nullptr;
    Object* object = entry->m_Object;
    ReadScriptOfHostFirst(manager, impl, *stream, ref, *object, persistent);
    impl.readingStream = ref.fileIndex;
    const SerializedReadResult read = stream->ReadObject(ref.localIdentifier, true, persistent, *object);
    impl.readingStream = -1;
    MarkObjectRead(impl, instanceID, read.storedTree, read.usedTolerantRead);
    return object;
}

void LoadPendingReferences(PersistentManager& manager, PersistentManager::Impl& impl)
{
    for (;;)
    {
        dynamic_array<int32_t> pending(kMemTempAlloc);
        pending.reserve(100);
        {
            Mutex::AutoLock lock(impl.loadingMutex);
            for (const auto& item : impl.loading)
            {
                if (!item.second.m_ReadRequested)
                    pending.push_back(item.first);
            }
        }
        if (pending.empty())
            return;
        dynamic_array<PendingLoad> loads(kMemTempAlloc);
        for (int32_t id : pending)
        {
            FileObjectRef ref;
            if (impl.remapper.InstanceIDToFileRef(id, ref))
                loads.push_back(PendingLoad{ref, id});
            else
            {
                // Nothing can read it: it leaves the set as produced.
                Mutex::AutoLock lock(impl.loadingMutex);
                auto it = impl.loading.find(id);
                if (it != impl.loading.end())
                    it->second.m_ReadRequested = true;
            }
        }
        SortByFile(loads);
        for (const PendingLoad& load : loads)
        {
            if (!LoadObjectThreaded(manager, impl, load.instanceID, load.ref, nullptr, true))
            {
                // A target that cannot be read stays unread but is not asked for again.
                Mutex::AutoLock lock(impl.loadingMutex);
                auto it = impl.loading.find(load.instanceID);
                if (it != impl.loading.end())
                    it->second.m_ReadRequested = true;
            }
        }
    }
}
} // namespace

Object* PersistentManager::LoadObject(int32_t instanceID)
{
    const bool insideRead = tReadDepth > 0;
    if (insideRead)
    {
        if (Object* read = FindLoadedObject(instanceID))
            return read;
    }
    else
    {
        // Read by the loading thread but not integrated yet: awoken here.
        m_Impl->loadingMutex.Lock();
        Object* taken = TakeLoadedObject(*m_Impl, instanceID);
        m_Impl->loadingMutex.Unlock();
        if (taken)
        {
            taken->AwakeFromLoad(kAwakeFromLoadReload);
            return taken;
        }
    }
    Object* object = nullptr;
    {
        Mutex::AutoLock lock(m_Impl->streamMutex);
        if (m_Impl->readingStream != -1)
        {
            LogLoadingError("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of managed "
                     "classes may not load objects either. See stacktrace.)",
                     __LINE__);
            return nullptr;
        }
        {
            Mutex::AutoLock loadingLock(m_Impl->loadingMutex);
            auto it = m_Impl->loading.find(instanceID);
            if (it != m_Impl->loading.end() && it->second.m_ReadRequested)
                return it->second.m_Object;
        }
        // Already loaded and registered: reading it again would register a
        // second object under the same id.
        LockObjectCreation();
        Object* loaded = Object::IDToPointer(instanceID);
        UnlockObjectCreation();
        if (loaded)
            return loaded;
        FileObjectRef ref;
        if (!m_Impl->remapper.InstanceIDToFileRef(instanceID, ref))
            return nullptr;
        {
            ReadScope reading;
            object = LoadObjectThreaded(*this, *m_Impl, instanceID, ref, nullptr, true);
        }
        // Its references are read, and everything integrated, by the outer read's caller.
        if (!object || insideRead)
            return object;
        while (GetLoadingCountOfThisThread() != 0)
        {
            {
                ReadScope reading;
                LoadPendingReferences(*this, *m_Impl);
            }
            IntegrateObjectsOfThisThread();
        }
    }
    return object;
}

Object* PersistentManager::FindOrProduceObject(int32_t instanceID, uint32_t lockFlags)
{
    {
        LockObjectCreation();
        Object* object = Object::IDToPointer(instanceID);
        UnlockObjectCreation();
        if (object)
            return object;
    }
    PersistentLock lock(*this, lockFlags, kStreamMutexHeld);
    {
        Mutex::AutoLock loadingLock(m_Impl->loadingMutex);
        auto it = m_Impl->loading.find(instanceID);
        if (it != m_Impl->loading.end())
            return it->second.m_Object;
    }
    FileObjectRef ref;
    if (!m_Impl->remapper.InstanceIDToFileRef(instanceID, ref))
        return nullptr;
    SerializedFile* stream = GetStreamIfObjectAvailable(ref.fileIndex, ref.localIdentifier, lockFlags);
    if (!stream)
        return nullptr;
    LoadingObjectEntry* entry = FindOrProduceLoadingEntry(*this, *m_Impl, *stream, ref.fileIndex, ref.localIdentifier, instanceID, false);
    return entry ? entry->m_Object : nullptr;
}

namespace
{
// Once a load has handed over all it read, the loading set gives its buckets
// back: what it holds between loads would otherwise depend on when the
// tombstones of earlier loads made it double, not on what is loading.
// Called with the loading set locked, iterating nothing.
void ReleaseLoadingSetWhenEmpty(PersistentManager::Impl& impl)
{
    if (!impl.loading.empty() || impl.loading.bucket_count() <= 1)
        return;
    core::hash_map<int32_t, LoadingObjectEntry> none(impl.loading.get_memory_label());
    impl.loading.swap(none);
}
} // namespace

void PersistentManager::IntegrateAllObjects()
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_Impl->loadingMutex);
        for (const auto& item : m_Impl->loading)
            queue.Add(*item.second.m_Object);
        m_Impl->loading.clear();
        ReleaseLoadingSetWhenEmpty(*m_Impl);
    }
    queue.RegisterAll();
    queue.AwakeAll();
}

// A synchronous load integrates what its own thread read: objects the other
// thread read for a scene or asset operation wait for that operation, which
// would otherwise find them gone and integrate nothing.
void PersistentManager::IntegrateObjectsOfThisThread()
{
    const bool offMain = !IsMainThread();
    AwakeFromLoadQueue queue(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_Impl->loadingMutex);
        dynamic_array<int32_t> taken(kMemTempAlloc);
        for (const auto& item : m_Impl->loading)
        {
            if (item.second.m_ReadOffMainThread != offMain)
                continue;
            queue.Add(*item.second.m_Object);
            taken.push_back(item.first);
        }
        for (int32_t id : taken)
            m_Impl->loading.erase(m_Impl->loading.find(id));
        ReleaseLoadingSetWhenEmpty(*m_Impl);
    }
    queue.RegisterAll();
    queue.AwakeAll();
}

void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, uint64_t count, LoadProgress* progress, bool sort, uint32_t lockFlags)
{
    if (count == 0)
        return;
    PersistentLock lock(*this, lockFlags, kStreamMutexHeld);
    ReadScope reading;
    dynamic_array<PendingLoad> loads(kMemTempAlloc);
    for (uint64_t i = 0; i < count; ++i)
    {
        const int32_t id = instanceIDs[i];
        if (id == 0 || Object::IDToPointer(id))
            continue;
        {
            Mutex::AutoLock loadingLock(m_Impl->loadingMutex);
            if (m_Impl->loading.contains(id))
                continue;
        }
        FileObjectRef ref;
        if (m_Impl->remapper.InstanceIDToFileRef(id, ref))
            loads.push_back(PendingLoad{ref, id});
    }
    if (sort)
        SortByFile(loads);
    for (const PendingLoad& load : loads)
    {
        if (progress)
            progress->Step();
        Object* object = LoadObjectThreaded(*this, *m_Impl, load.instanceID, load.ref, nullptr, true);
        if (progress && object)
            progress->Loaded(object);
    }
    LoadPendingReferences(*this, *m_Impl);
}

void PersistentManager::GetLoadableObjects(const char* path, dynamic_array<int64_t>& outPathIDs)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    const int32_t index = InsertPathName(path, true);
    SerializedFile* stream = GetStream(index, kStreamMutexHeld);
    if (!stream)
        return;
    dynamic_array<int64_t> all(kMemTempAlloc);
    stream->GetProducibleObjects(all);
    const dynamic_array<int64_t>* destroyed = m_Impl->streams[index].m_DestroyedObjects;
    for (int64_t pathID : all)
    {
        if (!destroyed || std::find(destroyed->begin(), destroyed->end(), pathID) == destroyed->end())
            outPathIDs.push_back(pathID);
    }
}

void PersistentManager::GetLoadableObjectsWithClasses(const char* path, dynamic_array<int64_t>& outPathIDs,
                                                      dynamic_array<const Type*>& outClasses)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    const uint64_t first = outPathIDs.size();
    GetLoadableObjects(path, outPathIDs);
    SerializedFile* stream = GetStreamForPath(path, kStreamMutexHeld);
    for (uint64_t i = first; i < outPathIDs.size(); ++i)
        outClasses.push_back(stream ? stream->GetClassOfObject(outPathIDs[i]) : nullptr);
}

bool PersistentManager::LoadFileCompletelyThreaded(const char* path, const int64_t* pathIDs, int32_t* outInstanceIDs, int64_t count,
                                                   uint32_t options, LoadProgress* progress, uint32_t lockFlags)
{
    PersistentLock lock(*this, lockFlags, kStreamMutexHeld);
    ReadScope reading;
    const bool preallocate = m_Impl->preallocateReferences;
    if (options & kPreallocateReferences)
        m_Impl->preallocateReferences = true;
    const int32_t index = InsertPathName(path, true);
    SerializedFile* stream = GetStream(index, lockFlags);
    if (!stream)
    {
        m_Impl->preallocateReferences = preallocate;
        return true;
    }
    // The whole file is read front to back through a large read-ahead reader.
    void* memory = AllocateMemory(sizeof(FileCacherRead), alignof(FileCacherRead), m_MemLabel, 0, kSourceFile, __LINE__);
    FileCacherRead* wholeFile = new (memory) FileCacherRead(m_MemLabel, stream->GetPath().c_str(), kWholeFileCacheSize, true);
    CacheReaderBase* previousReader = wholeFile->IsOpen() ? stream->SwapReader(wholeFile) : nullptr;

    dynamic_array<int64_t> listed(kMemTempAlloc);
    if (count < 0)
    {
        GetLoadableObjects(path, listed);
        pathIDs = listed.data();
        count = static_cast<int64_t>(listed.size());
        if (progress)
            progress->total += static_cast<float>(count);
    }
    const bool useBlock = (options & kLoadWithIDBlock) != 0;
    int32_t first = 0;
    bool reserved = false;
    if (useBlock && count > 0)
    {
        int64_t highest = 0;
        for (int64_t i = 0; i < count; ++i)
            highest = std::max(highest, pathIDs[i]);
        // Only a densely numbered file gets a block; a sparse one would burn ids.
        int32_t last = 0;
        if (highest <= kMaxBlockIDsPerObject * count + kBlockMargin)
            reserved = m_Impl->remapper.ReserveIDBlock(static_cast<int32_t>(highest), index, first, last);
    }
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.resize_filled(static_cast<uint64_t>(std::max<int64_t>(count, 0)), 0);
    dynamic_array<uint8_t> produced(kMemTempAlloc);
    produced.resize_filled(ids.size(), 0);
    for (int64_t i = 0; i < count; ++i)
    {
        if (reserved && pathIDs[i] >= 0)
        {
            ids[i] = first + static_cast<int32_t>(2 * pathIDs[i]);
            continue;
        }
        const int32_t id = m_Impl->remapper.FileRefToInstanceID(FileObjectRef{index, pathIDs[i]});
        bool known = Object::IDToPointer(id) != nullptr;
        {
            Mutex::AutoLock loadingLock(m_Impl->loadingMutex);
            known = known || m_Impl->loading.contains(id);
        }
        ids[i] = known && !useBlock ? 0 : id;
        produced[i] = known ? 0 : 1;
    }
    for (int64_t i = 0; i < count; ++i)
    {
        if (outInstanceIDs)
            outInstanceIDs[i] = ids[i];
        if (ids[i] == 0)
            continue;
        if (progress)
            progress->Step();
        // Objects read for a block are not persistent whether or not the file
        // was dense enough to get one: a sparse scene's objects are scene
        // objects all the same (a persistent game object never activates).
        Object* object = LoadObjectThreaded(*this, *m_Impl, ids[i], FileObjectRef{index, pathIDs[i]}, stream, !useBlock);
        if (progress && object)
            progress->Loaded(object);
    }
    LoadPendingReferences(*this, *m_Impl);
    if (reserved)
        m_Impl->remapper.ClearIDBlock();
    else if (useBlock)
    {
        // As when a block is cleared, the file's identifiers no longer lead
        // to the objects this read produced.
        for (int64_t i = 0; i < count; ++i)
            if (produced[i])
                m_Impl->remapper.RemoveInstanceID(ids[i]);
    }
    if (previousReader)
        stream->SwapReader(previousReader);
    wholeFile->~FileCacherRead();
    FreeMemory(wholeFile, m_MemLabel);
    m_Impl->preallocateReferences = preallocate;
    return false;
}

bool PersistentManager::LoadFileCompletely(const char* path)
{
    bool failed = false;
    {
        Mutex::AutoLock lock(m_Impl->streamMutex);
        LoadProgress progress;
        failed = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, 0, &progress, kStreamMutexHeld);
    }
    IntegrateObjectsOfThisThread();
    return failed;
}

// Handing objects to the main thread --------------------------------------------

void PersistentManager::ExtractToAwakeQueue(const int32_t* instanceIDs, uint64_t count, AwakeFromLoadQueue& queue, uint32_t lockFlags)
{
    PersistentLock lock(*this, lockFlags, kLoadingMutexHeld);
    for (uint64_t i = 0; i < count; ++i)
    {
        auto it = m_Impl->loading.find(instanceIDs[i]);
        if (it == m_Impl->loading.end())
            continue;
        queue.Add(*it->second.m_Object);
        m_Impl->loading.erase(it);
    }
    ReleaseLoadingSetWhenEmpty(*m_Impl);
}

void PersistentManager::ScheduleIntegration(dynamic_array<int32_t>& integrationQueue, uint32_t lockFlags)
{
    PersistentLock lock(*this, lockFlags, kLoadingMutexHeld);
    AwakeFromLoadQueue buckets(kMemTempAlloc);
    for (const auto& item : m_Impl->loading)
        buckets.Add(*item.second.m_Object);
    for (int32_t b = 0; b < AwakeFromLoadQueue::kBucketCount; ++b)
    {
        for (const AwakeFromLoadItem& item : buckets.GetBucket(b))
            integrationQueue.push_back(item.instanceID);
    }
}

void PersistentManager::ExtractTimeSliceAwakeQueue(dynamic_array<int32_t>& outInstanceIDs, uint32_t lockFlags)
{
    PersistentLock lock(*this, lockFlags, kLoadingMutexHeld);
    AwakeFromLoadQueue buckets(kMemTempAlloc);
    for (auto& item : m_Impl->loading)
    {
        if (!item.second.m_IsRead || item.second.m_Scheduled)
            continue;
        item.second.m_Scheduled = true;
        buckets.Add(*item.second.m_Object);
    }
    for (int32_t b = 0; b < AwakeFromLoadQueue::kBucketCount; ++b)
    {
        for (const AwakeFromLoadItem& item : buckets.GetBucket(b))
            outInstanceIDs.push_back(item.instanceID);
    }
}

void PersistentManager::MarkScheduledForIntegration(int32_t instanceID, uint32_t lockFlags)
{
    PersistentLock lock(*this, lockFlags, kLoadingMutexHeld);
    auto it = m_Impl->loading.find(instanceID);
    if (it != m_Impl->loading.end())
        it->second.m_Scheduled = true;
}

void PersistentManager::IntegrateObject(int32_t instanceID)
{
    Object* object = TakeLoadedObject(*m_Impl, instanceID);
    m_Impl->loadingMutex.Unlock();
    if (object)
        object->AwakeFromLoad(kAwakeFromLoadReload);
}

bool PersistentManager::ReloadFromDisk(Object& object)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    FileObjectRef ref;
    if (!m_Impl->remapper.InstanceIDToFileRef(object.GetInstanceID(), ref))
    {
        LogLoadingError("Trying to reload asset from disk that is not stored on disk", __LINE__);
        return false;
    }
    SerializedFile* stream = GetStreamIfObjectAvailable(ref.fileIndex, ref.localIdentifier, kStreamMutexHeld);
    if (!stream)
    {
        LogLoadingError("Trying to reload asset but can't find object on disk", __LINE__);
        return false;
    }
    {
        ReadScope reading;
        m_Impl->readingStream = ref.fileIndex;
        stream->ReadObject(ref.localIdentifier, true, true, object);
        object.AfterDataRead();
        m_Impl->readingStream = -1;
    }
    object.AwakeFromLoad(kAwakeFromLoadReload);
    while (GetLoadingCountOfThisThread() != 0)
    {
        {
            ReadScope reading;
            LoadPendingReferences(*this, *m_Impl);
        }
        IntegrateObjectsOfThisThread();
    }
    return true;
}
