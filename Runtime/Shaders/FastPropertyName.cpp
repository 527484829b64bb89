#include "Runtime/Shaders/FastPropertyName.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kNoPropertyName[] = "<noninit>";

struct PropertyNameHash
{
    uint32_t operator()(const core::string& name) const
    {
        const uint64_t hash = CityHash64(name.c_str(), name.size());
        return static_cast<uint32_t>(hash ^ (hash >> 32));
    }
};

struct PropertyNameTable
{
    Mutex mutex;
    core::hash_map<core::string, int32_t, PropertyNameHash> ids{kMemShader};
    // Each text is its own allocation, so it never moves while the table grows.
    dynamic_array<const char*> names{kMemShader};

    ~PropertyNameTable()
    {
        for (const char* name : names)
            FreeMemory(const_cast<char*>(name), kMemShader);
    }
};

PropertyNameTable& GetPropertyNameTable()
{
    static PropertyNameTable sTable;
    return sTable;
}
} // namespace

void FastPropertyName::Init(const char* name)
{
    index = -1;
    if (!name || std::strcmp(name, kNoPropertyName) == 0)
        return;
    const ShaderPropertyID builtin = FindBuiltinShaderProperty(name);
    if (builtin.IsValid())
    {
        index = builtin.index;
        return;
    }
    PropertyNameTable& table = GetPropertyNameTable();
    Mutex::AutoLock lock(table.mutex);
    core::string key(name, kMemShader);
    const auto found = table.ids.find(key);
    if (found != table.ids.end())
    {
        index = found->second;
        return;
    }
    const size_t length = key.size() + 1;
    char* copy = static_cast<char*>(AllocateMemory(length, 1, kMemShader, 0, "Runtime/Shaders/FastPropertyName", __LINE__));
    if (!copy)
        return;
    std::memcpy(copy, name, length);
    const int32_t next = static_cast<int32_t>(table.names.size());
    if (table.ids.insert(key, next).first == table.ids.end())
    {
        FreeMemory(copy, kMemShader);
        return;
    }
    table.names.push_back(copy);
    index = next;
}

const char* FastPropertyName::GetName() const
{
    if (const char* builtin = GetBuiltinShaderPropertyName(ShaderPropertyID{index}))
        return builtin;
    PropertyNameTable& table = GetPropertyNameTable();
    Mutex::AutoLock lock(table.mutex);
    if (index < 0 || static_cast<size_t>(index) >= table.names.size())
        return "";
    return table.names[static_cast<size_t>(index)];
}

ShaderPropertyID PropertyIDFromName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return ShaderPropertyID{property.index};
}

const char* PropertyNameFromID(ShaderPropertyID id)
{
    FastPropertyName property;
    property.index = id.index;
    return property.GetName();
}
