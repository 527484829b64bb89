#include "Runtime/Shaders/FastPropertyName.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/RuntimeStatic.h"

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
    ~PropertyNameTable() { FreeNames(); }
    void FreeNames()
    {
        for (char* name : names)
            FreeMemory(name, kMemShader);
        names.clear_dealloc();
    }

    Mutex mutex;
    core::hash_map<core::string, int32_t, PropertyNameHash> ids{kMemShader};
    // Own copies, so a name handed out stays valid while the table grows.
    dynamic_array<char*> names{kMemShader};
};

char* CopyName(const char* name, size_t length)
{
    char* copy = static_cast<char*>(AllocateMemory(length + 1, 1, kMemShader, 0, "Runtime/Shaders/FastPropertyName", __LINE__));
    if (copy)
        std::memcpy(copy, name, length + 1);
    return copy;
}

RuntimeStatic<PropertyNameTable> gPropertyNames(kMemShader, "Shader", "PropertyNames", RuntimeStaticCreation::kOnFirstUse);
} // namespace

ShaderPropertyID FastPropertyName::Init(const char* name)
{
    if (!name || std::strcmp(name, kNoPropertyName) == 0)
        return ShaderPropertyID{};
    const ShaderPropertyID builtin = FindBuiltinShaderProperty(name);
    if (builtin.IsValid())
        return builtin;
    PropertyNameTable* table = gPropertyNames.Get();
    if (!table)
        return ShaderPropertyID{};
    Mutex::AutoLock lock(table->mutex);
    core::string key(name, kMemShader);
    const auto found = table->ids.find(key);
    if (found != table->ids.end())
        return ShaderPropertyID{found->second};
    char* copy = CopyName(name, key.size());
    if (!copy)
        return ShaderPropertyID{};
    const int32_t next = static_cast<int32_t>(table->names.size());
    if (table->ids.insert(key, next).first == table->ids.end())
    {
        FreeMemory(copy, kMemShader);
        return ShaderPropertyID{};
    }
    table->names.push_back(copy);
    return ShaderPropertyID{next};
}

const char* FastPropertyName::GetName(ShaderPropertyID id)
{
    if (const char* builtin = GetBuiltinShaderPropertyName(id))
        return builtin;
    PropertyNameTable* table = gPropertyNames.Get();
    if (!table || id.index < 0)
        return kNoPropertyName;
    Mutex::AutoLock lock(table->mutex);
    return static_cast<size_t>(id.index) < table->names.size() ? table->names[id.index] : kNoPropertyName;
}

void FastPropertyName::ResetForTests()
{
    PropertyNameTable* table = gPropertyNames.Get();
    if (!table)
        return;
    Mutex::AutoLock lock(table->mutex);
    table->ids.clear();
    table->FreeNames();
}
