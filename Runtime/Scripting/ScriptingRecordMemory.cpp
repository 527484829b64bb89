/*
 * Passes the request to the memory manager and calls EndFailedStartUp when it returns null, so
 * callers need no null check.
 */
#include "Runtime/Scripting/ScriptingRecordMemory.h"
#include "Runtime/Allocator/MemoryManager.h"

void* AllocateScriptingRecord(size_t size, size_t alignment, MemLabelId label, const char* file, int line)
{
    void* const memory = AllocateMemory(size, alignment, label, 0, file, line);
    if (!memory)
        EndFailedStartUp();
    return memory;
}
