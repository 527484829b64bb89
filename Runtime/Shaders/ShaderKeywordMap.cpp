#include "Runtime/Shaders/ShaderKeywordMap.h"
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
struct KeywordNameHash
{
    uint32_t operator()(const core::string& name) const
    {
        const uint64_t hash = CityHash64(name.c_str(), name.size());
        return static_cast<uint32_t>(hash ^ (hash >> 32));
    }
};

struct KeywordMap
{
    Mutex mutex;
    core::hash_map<core::string, int32_t, KeywordNameHash> indices{kMemShader};
};

RuntimeStatic<KeywordMap> gKeywordMap(kMemShader, "Shader", "GlobalKeywordMap", RuntimeStaticCreation::kOnFirstUse);

bool IsValidName(const char* name)
{
    return name && name[0] != '\0';
}
}

int32_t GetOrCreateGlobalKeywordIndex(const char* name)
{
    KeywordMap* map = gKeywordMap.Get();
    if (!IsValidName(name) || !map)
        return -1;
    Mutex::AutoLock lock(map->mutex);
    const int32_t next = static_cast<int32_t>(map->indices.size());
    const auto result = map->indices.insert(core::string(name, kMemShader), next);
    if (result.first == map->indices.end())
        return -1;
    return result.first->second;
}

int32_t FindGlobalKeywordIndex(const char* name)
{
    KeywordMap* map = gKeywordMap.Get();
    if (!IsValidName(name) || !map)
        return -1;
    Mutex::AutoLock lock(map->mutex);
    const auto found = map->indices.find(core::string(name, kMemShader));
    return found == map->indices.end() ? -1 : found->second;
}

uint32_t GetGlobalKeywordCount()
{
    KeywordMap* map = gKeywordMap.Get();
    if (!map)
        return 0;
    Mutex::AutoLock lock(map->mutex);
    return static_cast<uint32_t>(map->indices.size());
}

const char* GetGlobalKeywordName(int32_t index)
{
    KeywordMap* map = gKeywordMap.Get();
    if (!map || index < 0)
        return nullptr;
    Mutex::AutoLock lock(map->mutex);
    for (const auto& entry : map->indices)
    {
        if (entry.second == index)
            return entry.first.c_str();
    }
    return nullptr;
}

void ResetGlobalKeywordMap()
{
    KeywordMap* map = gKeywordMap.Get();
    if (!map)
        return;
    Mutex::AutoLock lock(map->mutex);
    map->indices.clear();
}
