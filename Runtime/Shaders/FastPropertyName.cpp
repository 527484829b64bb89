#include "Runtime/Shaders/FastPropertyName.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct PropertyNameTable
{
    Mutex mutex;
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
    if (!name)
    {
        index = -1;
        return;
    }
    PropertyNameTable& table = GetPropertyNameTable();
    Mutex::AutoLock lock(table.mutex);
    for (size_t i = 0; i < table.names.size(); ++i)
    {
        if (std::strcmp(table.names[i], name) == 0)
        {
            index = static_cast<int32_t>(i);
            return;
        }
    }
    const size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(AllocateMemory(length, 1, kMemShader, 0, "Runtime/Shaders/FastPropertyName", __LINE__));
    std::memcpy(copy, name, length);
    table.names.push_back(copy);
    index = static_cast<int32_t>(table.names.size() - 1);
}

const char* FastPropertyName::GetName() const
{
    PropertyNameTable& table = GetPropertyNameTable();
    Mutex::AutoLock lock(table.mutex);
    if (index < 0 || static_cast<size_t>(index) >= table.names.size())
        return "";
    return table.names[static_cast<size_t>(index)];
}
