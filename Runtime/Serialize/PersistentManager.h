#pragma once
// The persistent manager connects instance ids with objects stored in
// serialized files. Every file it has heard of is a stream with a global
// index, opened on demand; every stored object is a {file index, pathID}
// that the Remapper maps to a positive, even instance id. Objects are
// produced, read from their stream, held in the loading set and integrated
// (registered and awoken) on the calling or the main thread.
//
// Locks: the stream mutex, then the loading-set mutex, then the object-map
// lock, always in that order. Operations that take lock flags lock what the
// flags do not say is held.
//
// Without an installed manager GetPersistentManager answers with one that
// knows no paths: nothing loads, every conversion gives 0. The entry points
// the object model calls are virtual so that tests can stand in a manager.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/LocalObjectRef.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeFromLoadQueue;
class Object;
class SerializedFile;
class TypeTree;
struct ExternalFileRef;
struct FileObjectRef;
struct Type;

enum PersistentManagerLockFlags : uint32_t
{
    kPersistentLockNone = 0,
    kStreamMutexHeld = 1u << 0,
    kLoadingMutexHeld = 1u << 1,
};

// Options of LoadFileCompletelyThreaded.
enum PersistentLoadOptions : uint32_t
{
    // Reserve one id block for the file's objects; they are read as not persistent.
    kLoadWithIDBlock = 1u << 0,
    // Every reference met produces its target at once.
    kPreallocateReferences = 1u << 1,
};

// Progress of a bulk load, owned by its caller.
struct LoadProgress
{
    using Callback = void (*)(Object* object, void* userData);
    static constexpr int32_t kMaxCallbacks = 4;

    // Written by the loading thread, read by the main thread.
    std::atomic<float>* output = nullptr;
    float scale = 1.0f;
    float done = 0.0f;
    float total = 0.0f;
    Callback callbacks[kMaxCallbacks] = {};
    void* userData[kMaxCallbacks] = {};
    int32_t callbackCount = 0;

    void AddCallback(Callback callback, void* data);
    void Step();
    void Loaded(Object* object);
};

struct StreamRecord
{
    SerializedFile* m_Stream = nullptr;
    dynamic_array<int64_t>* m_DestroyedObjects = nullptr;
    int32_t m_OpenResult = 0;
    // A failed open is kept (and reported once) until the stream is unloaded.
    bool m_OpenFailed = false;
};

class PersistentManager
{
public:
    explicit PersistentManager(MemLabelId label = kMemManager);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Naming of streams. The base names none.
    virtual int32_t InsertExternalRef(const ExternalFileRef& ref, uint32_t options);
    virtual int32_t InsertPathName(const char* path, bool create);
    virtual core::string GetPathName(int32_t index);
    virtual bool GetExternalRef(int32_t index, ExternalFileRef& out);

    // Entry points of the object model.
    virtual Object* LoadObject(int32_t instanceID);
    virtual Object* FindLoadedObject(int32_t instanceID);
    virtual bool IsObjectAvailable(int32_t instanceID);
    virtual void LoadObjectsThreaded(const int32_t* instanceIDs, uint64_t count, LoadProgress* progress, bool sort,
                                     uint32_t lockFlags = 0);
    // True when it failed.
    virtual bool LoadFileCompletely(const char* path);
    virtual int32_t GetInstanceIDFromPathAndLocalID(const char* path, int64_t pathID);
    virtual LocalObjectRef InstanceIDToLocalIdentifier(int32_t instanceID);
    // File index -1: the stream being read.
    virtual int32_t LocalIdentifierToInstanceID(int32_t fileIndex, const LocalObjectRef& ref, uint32_t lockFlags = 0);
    virtual void MakeObjectUnpersistent(int32_t instanceID, int32_t mode);
    // The class the id's file records for it; null when no file holds it.
    virtual const Type* GetClassOfInstanceID(int32_t instanceID);

    // Streams and paths.
    void SetPathRemap(const char* path, const char* actualPath);
    core::string GetActualPath(const char* path);
    SerializedFile* GetStream(int32_t index, uint32_t lockFlags = 0);
    SerializedFile* GetStreamForPath(const char* path, uint32_t lockFlags = 0);
    // The stream when it opens, holds the pathID and has not destroyed it.
    SerializedFile* GetStreamIfObjectAvailable(int32_t fileIndex, int64_t pathID, uint32_t lockFlags = 0);
    void UnloadStream(const char* path, bool freeDestroyedList = true);
    void UnloadUnusedStreams();
    bool IsPathKept(const char* path);
    // The stream that InstanceIDToLocalIdentifier writes to (-1 none).
    void SetWritingStream(int32_t index);
    uint64_t GetStreamCount();
    bool IsStreamOpen(int32_t index);
    // The file's record (opened when needed); null when it cannot be opened.
    SerializedFile* GetSerializedFile(const char* path);
    // The label of the objects produced from the file from now on (default "BaseObject").
    void SetObjectMemLabel(const char* path, MemLabelId label);
    // No asset bundles are loaded in this build.
    bool BelongsToLoadedAssetBundle(const char*) const { return false; }

    // Loading.
    bool ReloadFromDisk(Object& object);
    Object* FindOrProduceObject(int32_t instanceID, uint32_t lockFlags = 0);
    bool LoadFileCompletelyThreaded(const char* path, const int64_t* pathIDs, int32_t* outInstanceIDs, int64_t count,
                                    uint32_t options, LoadProgress* progress, uint32_t lockFlags = 0);
    void GetLoadableObjects(const char* path, dynamic_array<int64_t>& outPathIDs);
    void GetLoadableObjectsWithClasses(const char* path, dynamic_array<int64_t>& outPathIDs, dynamic_array<const Type*>& outClasses);
    void ExtractToAwakeQueue(const int32_t* instanceIDs, uint64_t count, AwakeFromLoadQueue& queue, uint32_t lockFlags = 0);
    // Appends, bucket by bucket, every read object of the loading set that no
    // earlier call (or MarkScheduledForIntegration) handed out; they stay in
    // the set until IntegrateObject takes them.
    void ExtractTimeSliceAwakeQueue(dynamic_array<int32_t>& outInstanceIDs, uint32_t lockFlags = 0);
    void MarkScheduledForIntegration(int32_t instanceID, uint32_t lockFlags = 0);
    void ScheduleIntegration(dynamic_array<int32_t>& integrationQueue, uint32_t lockFlags = 0);
    // Called with the loading set locked (TryLockLoadingSet); releases it.
    void IntegrateObject(int32_t instanceID);
    void IntegrateAllObjects();
    // What a synchronous load integrates: only the objects its own thread read.
    void IntegrateObjectsOfThisThread();
    bool TryLockLoadingSet();
    uint64_t GetLoadingCount();
    uint64_t GetLoadingCountOfThisThread();

    // Stream mutex first, then the loading mutex; the object registry's lock
    // (LockObjectCreation) only after both, never before either.
    void Lock(uint32_t lockFlags);
    void Unlock(uint32_t lockFlags);
    MemLabelId GetMemLabel() const { return m_MemLabel; }

    struct Impl;

protected:
    MemLabelId m_MemLabel;
    Impl* m_Impl;
};

// Names streams by path: the lower-cased path (A-Z only) gives the index, the
// first spelling is kept.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(MemLabelId label);
    ~PathNamePersistentManager() override;

    int32_t InsertExternalRef(const ExternalFileRef& ref, uint32_t options) override;
    int32_t InsertPathName(const char* path, bool create) override;
    core::string GetPathName(int32_t index) override;
    bool GetExternalRef(int32_t index, ExternalFileRef& out) override;

private:
    struct PathIndex;
    PathIndex* m_Paths;
};

PersistentManager& GetPersistentManager();
// Installs a manager (null restores the one that knows no paths); returns the previous one.
PersistentManager* SetPersistentManager(PersistentManager* manager);
void InitPersistentManager();
void CleanupPersistentManager();
void ResetPersistentManagerForTests();
