/*
 * Remembers the results of method lookups in a global map that is created and destroyed through
 * the static init entry at the end. FindMethod asks the map first and falls back to the search
 * through the class hierarchy, storing what it finds. The map is emptied before a domain unload,
 * since its class and method pointers belong to that domain. While there is no map, lookups still
 * work but are not remembered.
 */
#include "Runtime/Kavex/LazyScriptCache.h"
#include <cstring>
#include <new>
#include <xxhash.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
const char* const kSourceFile = "Runtime/Kavex/LazyScriptCache";
constexpr uint32_t kNameSeed = 0x8F37154B;
// Instance methods only (the search flag that rejects static methods).
constexpr int32_t kInstanceMethodsOnly = 1;

struct Key
{
    ScriptingClassPtr klass;
    uint32_t nameHash;
    bool operator==(const Key& other) const { return klass == other.klass && nameHash == other.nameHash; }
};

struct KeyHasher
{
    // Hashes just the bytes of the class pointer and uses the name hash as the seed, so padding in
    // Key is never read. This needs klass to stay the first member.
    uint32_t operator()(const Key& key) const { return XXH32(&key, sizeof(key.klass), key.nameHash); }
};

struct Entry
{
    core::string name;
    ScriptingMethodPtr method;
};

using Map = core::hash_map<Key, Entry, KeyHasher>;
Map* gMap = nullptr;

void ClearOnCallback()
{
    LazyScriptCache::Clear();
}

void CreateLazyScriptCache(void*)
{
    // The map is built in place in separately allocated memory, which is why
    // DestroyLazyScriptCache calls the destructor itself and then frees the memory under the same
    // label.
    void* memory = AllocateScriptingRecord(sizeof(Map), alignof(Map), kMemLazyScriptCache, kSourceFile, __LINE__);
    gMap = new (memory) Map(kMemLazyScriptCache);
    GlobalCallbacks::Get().beforeDomainUnload.Register(&ClearOnCallback);
}

void DestroyLazyScriptCache(void*)
{
    if (!gMap)
        return;
    // Unregistered before the map goes, to match the registration made at creation.
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&ClearOnCallback);
    gMap->~Map();
    FreeMemory(gMap, kMemLazyScriptCache);
    gMap = nullptr;
}
} // namespace

namespace LazyScriptCache
{
ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* methodName)
{
    if (!klass || !methodName)
        return nullptr;
    const size_t length = strlen(methodName);
    const Key key{klass, XXH32(methodName, length, kNameSeed)};
    if (gMap)
    {
        const auto found = gMap->find(key);
        // Equal keys prove only equal name hashes, so length and text are compared too; a
        // different name with the same hash goes on to the full search.
        if (found != gMap->end() && found->second.name.size() == length &&
            memcmp(found->second.name.c_str(), methodName, length) == 0)
            return found->second.method;
    }
    ScriptingMethodPtr method = Scripting::FindMethodInHierarchy(klass, methodName, kInstanceMethodsOnly);
    if (gMap)
    {
        // A colliding name takes the entry over; the other is looked up anew when asked.
        Entry& entry = gMap->insert(key, Entry{core::string(methodName, length, kMemLazyScriptCache), method}).first->second;
        // An insert that meets an existing key leaves the old entry as it was, so name and method
        // are both written here. Updating one alone would pair a name with another name's method.
        entry.name.assign(methodName, length);
        entry.method = method;
    }
    return method;
}

void Clear()
{
    if (gMap)
        gMap->clear();
}

size_t GetEntryCount()
{
    return gMap ? gMap->size() : 0;
}
} // namespace LazyScriptCache

static StaticInitCleanupEntry gLazyScriptCacheStaticInit(&CreateLazyScriptCache, &DestroyLazyScriptCache, 0);
