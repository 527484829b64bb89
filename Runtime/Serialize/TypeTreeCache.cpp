/*
 * Builds type trees by running an object's transfer pass and keeps the finished ones, so a later
 * request with the same key shares the stored body instead of building again. GenerateTypeTree
 * hashes options, class id and script class into a key, looks it up, and on a miss builds and
 * stores. Managed class trees registered from elsewhere live in the same table under a key of
 * their own, and a second table remembers class hashes by class pointer. The cache owns one
 * reference on each stored body. The tables exist from Initialize to Cleanup; without them
 * GenerateTypeTree still builds but stores nothing.
 */
#include "Runtime/Serialize/TypeTreeCache.h"
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/TypeTreeCache";

using TreeTable = GfxDoubleCache<uint64_t, TypeTreeCache::CachedTypeTreeData, TypeTreeCache::HashGenerator,
                                 std::equal_to<uint64_t>, GfxDoubleCacheConcurrencyPolicy::LocklessGet,
                                 GfxDoubleCacheDefaultEmptyDeletedGenerator<uint64_t>, kMemTypeTreeId>;
using ClassHashTable = GfxDoubleCache<uint64_t, uint64_t, GfxGenericHash<uint64_t>, std::equal_to<uint64_t>,
                                      GfxDoubleCacheConcurrencyPolicy::LocklessGet,
                                      GfxDoubleCacheDefaultEmptyDeletedGenerator<uint64_t>, kMemTypeTreeId>;

// Passed to Find as the default, so a miss is read from marker 1 and not from a null data pointer.
constexpr TypeTreeCache::CachedTypeTreeData kNotFound = {1, 0, nullptr};

// Both tables are created and destroyed together, which is why Clear tests just this one before it
// uses both.
TreeTable* gTrees = nullptr;
ClassHashTable* gClassHashes = nullptr;

// The table is built by placement new in labelled memory, so it has to be taken down by
// DestroyTable and not by delete.
template <class T>
T* CreateTable()
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemTypeTree, kAllocateOptionNone, kSourceFile, __LINE__);
    T* table = new (memory) T();
    table->Init();
    return table;
}

// Takes the pointer by reference and nulls it, so that the null checks elsewhere see the table as
// gone and Initialize can create it again.
template <class T>
void DestroyTable(T*& table)
{
    if (!table)
        return;
    table->~T();
    FreeMemory(table, kMemTypeTree);
    table = nullptr;
}

// Keys are hashes; the two values the table reserves are moved aside.
uint64_t UsableKey(uint64_t key)
{
    const uint64_t empty = GfxDoubleCacheDefaultEmptyDeletedGenerator<uint64_t>::GetEmptyKey();
    const uint64_t deleted = GfxDoubleCacheDefaultEmptyDeletedGenerator<uint64_t>::GetDeletedKey();
    // Flipping the lowest bit moves a reserved key to its neighbour. Find and Insert must both go
    // through here, or an entry stored under a moved key would not be found again.
    return key == empty || key == deleted ? key ^ 1 : key;
}

// A null text hashes like an empty one. The seed carries the hash of the parts before it, so the
// order of chained calls is part of the result.
uint64_t HashString(const char* text, uint64_t seed)
{
    const char* const safe = text ? text : "";
    return CityHash64WithSeed(safe, std::strlen(safe), seed);
}

uint64_t OptionsHash(int32_t options) { return CityHash64(&options, sizeof(options)); }

void ReleaseDataLater(void* data) { TypeTree::ReleaseData(static_cast<TypeTreeData*>(data)); }

// Stores the entry with the cache's own reference; false when another entry
// holds the key (the extra reference is dropped again).
bool StoreTree(uint64_t key, int32_t options, TypeTreeData* data)
{
    // The reference is taken before Insert because readers take no lock: the entry can be found as
    // soon as it is in the table.
    TypeTree::RetainData(data);
    const TypeTreeCache::CachedTypeTreeData entry = {0, options, data};
    // Insert answers with the entry that now holds the key; a different body there means that
    // another tree was first and stays.
    if (gTrees->Insert(UsableKey(key), entry).data == data)
        return true;
    TypeTree::ReleaseData(data);
    return false;
}

// Option word, persistent class id and, for a script object, its script class.
uint64_t TreeKey(const Object& object, uint32_t options, ScriptingClassPtr scriptClass)
{
    uint64_t hash = CityHash64(&options, sizeof(options));
    const int32_t persistentTypeID = object.GetType()->GetPersistentTypeID();
    hash = CityHash64WithSeed(&persistentTypeID, sizeof(persistentTypeID), hash);
    if (!scriptClass)
        return hash;
    const uint64_t classHash = TypeTreeCache::GetClassHash(scriptClass);
    return CityHash64WithSeed(&classHash, sizeof(classHash), hash);
}
}

namespace TypeTreeCache
{
uint64_t GetClassHash(ScriptingClassPtr klass)
{
    if (!klass)
        return 0;
    // The inverted class pointer is the key, so an entry is good only while that address names the
    // same class.
    const uint64_t key = ~static_cast<uint64_t>(reinterpret_cast<uintptr_t>(klass));
    if (gClassHashes)
    {
        // 0 stands for "not cached" here, so a class whose hash came out as 0 would simply be
        // hashed again on each call.
        const uint64_t cached = gClassHashes->Find(UsableKey(key), 0);
        if (cached != 0)
            return cached;
    }
    const char* const image = Scripting::GetClassAssemblyName(klass);
    uint64_t hash = CityHash64(image ? image : "", image ? std::strlen(image) : 0);
    hash = HashString(Scripting::GetClassNamespace(klass), hash);
    hash = HashString(Scripting::GetClassName(klass), hash);
    if (gClassHashes)
        gClassHashes->Insert(UsableKey(key), hash);
    return hash;
}

static uint64_t ManagedClassTreeKey(ScriptingClassPtr klass, int32_t options)
{
    const uint64_t classHash = GetClassHash(klass);
    return CityHash64WithSeed(&classHash, sizeof(classHash), OptionsHash(options));
}

bool RegisterManagedClassTree(ScriptingClassPtr klass, int32_t options, TypeTree& tree)
{
    if (!klass || !gTrees)
        return false;
    const uint64_t key = ManagedClassTreeKey(klass, options);
    // Checked before any copy is made; StoreTree still settles the case where another thread
    // stores the key in between.
    if (gTrees->Find(UsableKey(key), kNotFound).marker == 0)
        return false;
    // A body that is already shared is stored as it is. One with a single owner is copied below,
    // so that its owner's later edits do not reach the cache.
    if (tree.IsShared())
        return StoreTree(key, options, tree.GetData());

    void* memory = AllocateMemory(sizeof(TypeTreeData), alignof(TypeTreeData), kMemTypeTree, kAllocateOptionNone,
                                  kSourceFile, __LINE__);
    TypeTreeData* copy = new (memory) TypeTreeData(kMemTypeTree);
    copy->CopyContents(*tree.GetData());
    // Reference count of the copy: 1 when made, 2 once stored, 1 after the release below. If the
    // key was taken, StoreTree drops its own again and the release below frees the copy.
    const bool stored = StoreTree(key, options, copy);
    // The copy's own first reference: the entry holds the other, or none.
    TypeTree::ReleaseData(copy);
    return stored;
}

bool FindManagedClassTree(ScriptingClassPtr klass, int32_t options, TypeTree& out)
{
    if (!klass || !gTrees)
        return false;
    const CachedTypeTreeData found = gTrees->Find(UsableKey(ManagedClassTreeKey(klass, options)), kNotFound);
    if (found.marker != 0)
        return false;
    const TypeTree shared(found.data);
    out.Assign(shared);
    return true;
}

void Clear()
{
    if (!gTrees)
        return;
    gTrees->ForEachAndClear([](uint64_t, const CachedTypeTreeData& entry) {
        GfxDoubleCacheDeleteAtEndOfFrame(entry.data, &ReleaseDataLater);
    });
    // Class hashes go too, since their keys are addresses of classes.
    gClassHashes->Clear();
}

uint64_t GetTreeCount() { return gTrees ? gTrees->GetSize() : 0; }

void Initialize()
{
    if (gTrees)
        return;
    gTrees = CreateTable<TreeTable>();
    gClassHashes = CreateTable<ClassHashTable>();
    GlobalCallbacks::Get().clearSerializationCaches.Register(&Clear);
}

void Cleanup()
{
    if (!gTrees)
        return;
    // Unregistered first, so that the callback cannot reach Clear while the tables are being torn
    // down.
    GlobalCallbacks::Get().clearSerializationCaches.Unregister(&Clear);
    // The entries hold plain pointers, so the cache's references are given back by hand before the
    // table goes. Unlike Clear, this releases at once.
    gTrees->ForEach([](uint64_t, const CachedTypeTreeData& entry) { TypeTree::ReleaseData(entry.data); });
    DestroyTable(gTrees);
    DestroyTable(gClassHashes);
}
}

bool GenerateTypeTree(Object* object, uint32_t options, TypeTree& out)
{
    if (!object)
    {
        const TypeTree empty(kMemTypeTree);
        out.Assign(empty);
        return false;
    }
    IManagedObjectHost* const host = IManagedObjectHost::GetManagedObjectHost(*object);
    SerializableManagedRef* const reference = host ? host->GetManagedReference() : nullptr;
    // Stays null for an object without a managed host or reference; TreeKey then uses options and
    // class id alone.
    const ScriptingClassPtr scriptClass = reference ? reference->GetScriptClass(*object) : nullptr;
    const uint64_t key = TreeKey(*object, options, scriptClass);
    if (gTrees)
    {
        const TypeTreeCache::CachedTypeTreeData found = gTrees->Find(UsableKey(key), kNotFound);
        if (found.marker == 0)
        {
            const TypeTree shared(found.data);
            out.Assign(shared);
            return true;
        }
    }

    {
        // Gives out a new body before the build writes to it. The body it had may be one shared
        // with the cache, and building into that would change the tree for its other users.
        const TypeTree fresh(kMemTypeTree, true);
        out.Assign(fresh);
    }
    TypeTreeBuildTransfer transfer(out, options, object, object->GetType()->GetSize());
    if (reference)
    {
        // Field offsets inside the managed instance are recorded too.
        const ScriptingObjectPtr instance = reference->GetInstance(*object);
        const int32_t instanceSize = instance ? Scripting::GetClassInstanceSize(Scripting::GetObjectClass(instance)) : 0;
        transfer.SetManagedRegion(instance, instanceSize);
        const bool cacheable = reference->CanCacheTypeTree(*object);
        object->VirtualTransfer(transfer);
        // The finished tree stays in out, but storing it would hand it to other objects with the
        // same key.
        if (!cacheable)
            return false;
    }
    else
    {
        object->VirtualTransfer(transfer);
    }
    // The result is ignored: if another thread stored this key first, out keeps its own tree,
    // which is just as complete.
    if (gTrees)
        StoreTree(key, static_cast<int32_t>(options), out.GetData());
    return true;
}

namespace
{
void InitializeTypeTreeCache(void*) { TypeTreeCache::Initialize(); }
void CleanupTypeTreeCache(void*) { TypeTreeCache::Cleanup(); }
}

static StaticInitCleanupEntry gTypeTreeCacheStaticInit(&InitializeTypeTreeCache, &CleanupTypeTreeCache, -999);
