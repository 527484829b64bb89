#include "Runtime/Allocator/TLSAllocator.h"
#include <cstddef>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadExitActions.h"
#include "Runtime/Utilities/LogAssert.h"

constinit thread_local void* gTLSAllocatorThreadSlot __attribute__((tls_model("initial-exec"))) = nullptr;
namespace
{
// What the inline paths see on a thread without a stack: no block, a null
// top and a limit that nothing fits, so they never write it.
alignas(16) constinit char gNoTempStackTop[16] = {};
constexpr TempStackState kNoTempStack{.inlineLimit = 0, .nextBlock = gNoTempStackTop + 16};
}

// A cache line of its own, so that the words every placing and freeing
// updates (next block, headroom) share its first 32 bytes: split across two
// halves, as the thread's storage happened to place them, both ran about a
// quarter slower.
static_assert(offsetof(TempStackState, nextBlock) < 32 && offsetof(TempStackState, headroom) + sizeof(uint64_t) <= 32);
alignas(64) constinit thread_local TempStackState gTempStack __attribute__((tls_model("initial-exec"))) = kNoTempStack;

namespace
{
constexpr const char* kSourceFile = "Runtime/Allocator/TLSAllocator";

Mutex& RegistryMutex();

// Set once the thread's exit has moved its stack's state home: the thread's
// own storage goes away soon, so nothing is moved there again.
constinit thread_local bool gTempStackRetired = false;

// Set once the thread's exit will run RetireTempStack.
constinit thread_local bool gTempStackExitArmed = false;

// Moves the thread's stack state home when the thread ends, so that a stack
// still registered then never refers to storage that is gone. The thread keeps
// its allocator, served through the full path from then on.
void RetireTempStack()
{
    Mutex::AutoLock lock(RegistryMutex());
    gTempStackRetired = true;
    if (StackAllocator* allocator = static_cast<StackAllocator*>(gTLSAllocatorThreadSlot); allocator && allocator->IsStateMoved())
        allocator->MoveStateHome();
    gTempStack = kNoTempStack;
}

// Makes the allocator the calling thread's, its state moved into gTempStack.
// Called with the registry mutex held, which readers of other threads' stacks hold too.
void SetThreadSlot(StackAllocator* allocator)
{
    if (StackAllocator* current = static_cast<StackAllocator*>(gTLSAllocatorThreadSlot); current && current->IsStateMoved())
        current->MoveStateHome();
    gTempStack = kNoTempStack;
    gTLSAllocatorThreadSlot = allocator;
    if (!allocator || gTempStackRetired)
        return;
    // A thread whose end could not move the state home keeps it at home: its
    // requests take the full path.
    if (!gTempStackExitArmed && !(gTempStackExitArmed = AddThreadExitAction(&RetireTempStack)))
        return;
    allocator->MoveStateTo(gTempStack);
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
    Mutex::AutoLock lock(RegistryMutex());
    SetThreadSlot(allocator);
    if (!allocator)
        return;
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
    {
        Mutex::AutoLock lock(RegistryMutex());
        SetThreadSlot(nullptr);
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
