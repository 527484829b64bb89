#include "Runtime/Scripting/StackTraceString.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kSourceFile = "Runtime/Scripting/StackTraceString";
}

StackTraceString::~StackTraceString()
{
    FreeMemory(m_Data, kMemTempAlloc);
}

bool StackTraceString::Reserve(size_t length)
{
    if (length < m_Capacity)
        return true;
    const size_t capacity = length + 1 > 2 * m_Capacity ? length + 1 : 2 * m_Capacity;
    char* data = static_cast<char*>(ReallocateMemory(m_Data, capacity, 1, kMemTempAlloc, 0, kSourceFile, __LINE__));
    if (!data)
        return false;
    m_Data = data;
    m_Capacity = capacity;
    return true;
}

bool StackTraceString::Assign(const char* text)
{
    return Assign(text, text ? strlen(text) : 0);
}

bool StackTraceString::Assign(const char* text, size_t length)
{
    if (!Reserve(length))
        return false;
    if (length)
        memmove(m_Data, text, length);
    m_Length = length;
    m_Data[m_Length] = '\0';
    return true;
}

bool StackTraceString::Append(const char* text, size_t length)
{
    if (!Reserve(m_Length + length))
        return false;
    if (length)
        memmove(m_Data + m_Length, text, length);
    m_Length += length;
    m_Data[m_Length] = '\0';
    return true;
}
