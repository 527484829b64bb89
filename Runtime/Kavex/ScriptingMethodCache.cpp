/*
 * Maps a class and method name pair to the method found for it, so that repeated lookups skip the
 * search through the hierarchy. The first lookup creates the map, a ready scripting manager
 * empties it, and the static entry at the end of the file registers that callback and later
 * destroys the map.
 */
#include "Runtime/Kavex/ScriptingMethodCache.h"
#include <xxhash.h>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char kSourceFile[] = "Runtime/Kavex/ScriptingMethodCache";
constexpr uint32_t kNameHashSeed = 0x8F37154Bu;

struct MethodKey
{
    ScriptingClassPtr klass;
    uint32_t nameHash;
    core::string name;

    // The cheap comparisons come first. The text must still be compared, because two names can
    // share a 32-bit hash.
    bool operator==(const MethodKey& other) const { return klass == other.klass && nameHash == other.nameHash && name == other.name; }
};

struct MethodKeyHasher
{
    uint32_t operator()(const MethodKey& key) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(key.klass);
        return key.nameHash ^ static_cast<uint32_t>(address >> 4) ^ static_cast<uint32_t>(address >> 32);
    }
};

using MethodCache = core::hash_map<MethodKey, ScriptingMethodPtr, MethodKeyHasher>;
MethodCache* gMethodCache = nullptr;

void ClearOnNewDomain()
{
    // Keys hold bare class addresses, so an entry kept across domains could match a new class at a
    // reused address and return a stale method.
    Scripting::ClearMethodCache();
}

void InitializeMethodCache(void*)
{
    GlobalCallbacks::Get().scriptingManagerReady.Register(&ClearOnNewDomain);
}

void CleanupMethodCache(void*)
{
    // Precedes the null test because the callback is registered even when no lookup ever created
    // the map.
    GlobalCallbacks::Get().scriptingManagerReady.Unregister(&ClearOnNewDomain);
    if (!gMethodCache)
        return;
    // The map was built by placement new, so it is destroyed by hand and its memory returned under
    // the label it was allocated with.
    gMethodCache->~MethodCache();
    FreeMemory(gMethodCache, kMemScriptManager);
    gMethodCache = nullptr;
}
} // namespace

namespace Scripting
{
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    if (!klass || !name)
        return nullptr;
    if (!gMethodCache)
    {
        void* memory = AllocateMemory(sizeof(MethodCache), alignof(MethodCache), kMemScriptManager, 0, kSourceFile, __LINE__);
        gMethodCache = new (memory) MethodCache(kMemScriptManager);
    }
    // The probe key refers to the caller's text; only a stored key owns a copy.
    const size_t length = strlen(name);
    const MethodKey probe{klass, XXH32(name, length, kNameHashSeed), core::string(core::not_owned, name, length)};
    const MethodCache::iterator found = gMethodCache->find(probe);
    if (found != gMethodCache->end())
        return found->second;
    ScriptingMethodPtr method = FindMethodInHierarchy(klass, name, 0);
    gMethodCache->insert(MethodKey{klass, probe.nameHash, core::string(name, length, kMemScriptManager)}, method);
    return method;
}

void ClearMethodCache()
{
    if (gMethodCache)
        gMethodCache->clear();
}
} // namespace Scripting

static StaticInitCleanupEntry gScriptingMethodCacheStaticInit(&InitializeMethodCache, &CleanupMethodCache, 0);
