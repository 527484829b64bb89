#include "Runtime/Scripting/ManagedWrapperNativeValues.h"
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
// Each value follows its link; the header keeps the payload 16-byte aligned.
struct alignas(16) WrappedValueLink
{
    WrappedValueLink* previous;
    WrappedValueLink* next;
};

// Values are made on the loading thread too, freed on the main thread.
Mutex& ListMutex()
{
    static Mutex mutex;
    return mutex;
}
WrappedValueLink gListHead{&gListHead, &gListHead};
size_t gLiveCount = 0;

WrappedValueLink* LinkOf(void* value)
{
    return reinterpret_cast<WrappedValueLink*>(static_cast<char*>(value) - sizeof(WrappedValueLink));
}
} // namespace

void* AllocateWrappedNativeValue(size_t size, size_t alignment, const char* file, int line)
{
    const size_t blockAlignment = alignment > alignof(WrappedValueLink) ? alignment : alignof(WrappedValueLink);
    void* block = AllocateScriptingRecord(sizeof(WrappedValueLink) + size, blockAlignment, kMemScriptingNativeRuntime, file, line);
    WrappedValueLink* link = static_cast<WrappedValueLink*>(block);
    const Mutex::AutoLock lock(ListMutex());
    link->previous = &gListHead;
    link->next = gListHead.next;
    gListHead.next->previous = link;
    gListHead.next = link;
    ++gLiveCount;
    return link + 1;
}

void FreeWrappedNativeValue(void* value)
{
    if (!value)
        return;
    WrappedValueLink* link = LinkOf(value);
    {
        const Mutex::AutoLock lock(ListMutex());
        link->previous->next = link->next;
        link->next->previous = link->previous;
        --gLiveCount;
    }
    FreeMemory(link, kMemScriptingNativeRuntime);
}

size_t GetWrappedNativeValueCount()
{
    const Mutex::AutoLock lock(ListMutex());
    return gLiveCount;
}
