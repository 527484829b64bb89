/*
 * Measures a C string, allocates room for it and its terminator under the caller's label, and
 * copies both in one go.
 */
#include "Runtime/Utilities/CStringCopy.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

char* DuplicateCString(const char* text, MemLabelId label, const char* file, int line)
{
    if (!text)
        return nullptr;
    const size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(AllocateMemory(size, 1, label, 0, file, line));
    if (copy)
        memcpy(copy, text, size);
    return copy;
}
