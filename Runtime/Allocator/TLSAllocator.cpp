#include "Runtime/Allocator/TLSAllocator.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

constinit thread_local void* gTLSAllocatorThreadSlot __attribute__((tls_model("initial-exec"))) = nullptr;
namespace
{
// What the inline paths see on a thread without a stack: no block, a null
// top and a limit that nothing fits, so they never write it.
alignas(16) constinit char gNoTempStackTop[16] = {};
constinit TempStackState gNoTempStack{.inlineLimit = 0, .nextBlock = gNoTempStackTop + 16};
}

constinit thread_local TempStackState* gTempStackSlot __attribute__((tls_model("initial-exec"))) = &gNoTempStack;

namespace
{
constexpr const char* kSourceFile = "Runtime/Allocator/TLSAllocator";

void SetThreadSlot(StackAllocator* allocator)
{
    gTLSAllocatorThreadSlot = allocator;
    gTempStackSlot = allocator ? allocator->GetFastState() : &gNoTempStack;
}

std::atomic<int32_t> gTLSAllocatorInstances{0};

// Created on first use and never destroyed: threads may end after static destruction.
Mutex& RegistryMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* const mutex = new (storage) Mutex();
    return *mutex;
}
}

template <class ThreadAllocator>
TLSAllocator<ThreadAllocator>::TLSAllocator(const char* name) : BaseAllocator(name, true)
{
    for (std::atomic<ThreadAllocator*>& slot : m_Registry)
        slot.store(nullptr, std::memory_order_relaxed);
    (void)RegistryMutex();
    if (gTLSAllocatorInstances.fetch_add(1) != 0)
        SubmitLogEntry(MakeLogEntry("Only one instance of the TLS allocator is allowed because of TLS implementation", kLogModeError | kLogModeFatal,
                                    kSourceFile, 22));
}

template <class ThreadAllocator>
TLSAllocator<ThreadAllocator>::~TLSAllocator()
{
    {
        Mutex::AutoLock lock(RegistryMutex());
        for (std::atomic<ThreadAllocator*>& slot : m_Registry)
        {
            ThreadAllocator* allocator = slot.exchange(nullptr);
            if (!allocator)
                continue;
            if (GetThreadAllocator() == allocator)
                SetThreadSlot(nullptr);
            ThreadAllocator::Destroy(allocator);
        }
    }
    gTLSAllocatorInstances.fetch_sub(1);
}

template <class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::Deallocate(void* ptr)
{
    if (ThreadAllocator* allocator = GetThreadAllocator())
        return allocator->Deallocate(ptr);
    // A thread without its own allocator got its label-1 blocks from label 2.
    GetMemoryManager()->Deallocate(ptr, kMemTempOverflow);
}

template <class ThreadAllocator>
bool TLSAllocator<ThreadAllocator>::TryDeallocate(void* ptr)
{
    ThreadAllocator* allocator = GetThreadAllocator();
    return allocator && allocator->TryDeallocate(ptr);
}

template <class ThreadAllocator>
bool TLSAllocator<ThreadAllocator>::Contains(const void* ptr) const
{
    const ThreadAllocator* allocator = GetThreadAllocator();
    return allocator && allocator->Contains(ptr);
}

template <class ThreadAllocator>
size_t TLSAllocator<ThreadAllocator>::GetPtrSize(const void* ptr) const
{
    const ThreadAllocator* allocator = GetThreadAllocator();
    return allocator ? allocator->GetPtrSize(ptr) : 0;
}

template <class ThreadAllocator>
uint64_t TLSAllocator<ThreadAllocator>::GetUsedBytes() const
{
    // Under the mutex so that no thread destroys its allocator meanwhile.
    Mutex::AutoLock lock(RegistryMutex());
    uint64_t total = 0;
    for (const std::atomic<ThreadAllocator*>& slot : m_Registry)
        if (const ThreadAllocator* allocator = slot.load(std::memory_order_acquire))
            total += allocator->GetUsedBytes();
    return total;
}

template <class ThreadAllocator>
uint64_t TLSAllocator<ThreadAllocator>::GetReservedBytes() const
{
    // Under the mutex so that no thread destroys its allocator meanwhile.
    Mutex::AutoLock lock(RegistryMutex());
    uint64_t total = 0;
    for (const std::atomic<ThreadAllocator*>& slot : m_Registry)
        if (const ThreadAllocator* allocator = slot.load(std::memory_order_acquire))
            total += allocator->GetReservedBytes();
    return total;
}

template <class ThreadAllocator>
uint64_t TLSAllocator<ThreadAllocator>::GetBookkeepingBytes() const
{
    // Under the mutex so that no thread destroys its allocator meanwhile.
    Mutex::AutoLock lock(RegistryMutex());
    uint64_t total = 0;
    for (const std::atomic<ThreadAllocator*>& slot : m_Registry)
        if (const ThreadAllocator* allocator = slot.load(std::memory_order_acquire))
            total += allocator->GetBookkeepingBytes();
    return total;
}

template <class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::ThreadInitialize(BaseAllocator* threadAllocator)
{
    ThreadAllocator* allocator = static_cast<ThreadAllocator*>(threadAllocator);
    SetThreadSlot(allocator);
    if (!allocator)
        return;
    Mutex::AutoLock lock(RegistryMutex());
    for (std::atomic<ThreadAllocator*>& slot : m_Registry)
    {
        if (slot.load(std::memory_order_relaxed))
            continue;
        slot.store(allocator, std::memory_order_release);
        allocator->SetInlineService(m_InlineService);
        return;
    }
    // All slots taken: the thread is still served (through the full path),
    // just not counted.
}

template <class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::ThreadCleanup()
{
    ThreadAllocator* allocator = GetThreadAllocator();
    if (!allocator)
        return;
    SetThreadSlot(nullptr);
    {
        Mutex::AutoLock lock(RegistryMutex());
        for (std::atomic<ThreadAllocator*>& slot : m_Registry)
        {
            if (slot.load(std::memory_order_relaxed) != allocator)
                continue;
            slot.store(nullptr, std::memory_order_release);
            break;
        }
    }
    ThreadAllocator::Destroy(allocator);
}

template <class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::FrameMaintenance(bool cleanup)
{
    if (ThreadAllocator* allocator = GetThreadAllocator())
        allocator->FrameMaintenance(cleanup);
}

template <class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::SetInlineService(bool serve)
{
    Mutex::AutoLock lock(RegistryMutex());
    m_InlineService = serve;
    for (std::atomic<ThreadAllocator*>& slot : m_Registry)
        if (ThreadAllocator* allocator = slot.load(std::memory_order_acquire))
            allocator->SetInlineService(serve);
}

template <class ThreadAllocator>
int TLSAllocator<ThreadAllocator>::GetRegisteredCount() const
{
    int count = 0;
    for (const std::atomic<ThreadAllocator*>& slot : m_Registry)
        count += slot.load(std::memory_order_acquire) ? 1 : 0;
    return count;
}

template <class ThreadAllocator>
bool TLSAllocator<ThreadAllocator>::IsInAnyThreadBlock(const void* ptr) const
{
    Mutex::AutoLock lock(RegistryMutex());
    for (const std::atomic<ThreadAllocator*>& slot : m_Registry)
    {
        const ThreadAllocator* allocator = slot.load(std::memory_order_acquire);
        if (allocator && allocator->IsInBlock(ptr))
            return true;
    }
    return false;
}

template class TLSAllocator<StackAllocator>;
