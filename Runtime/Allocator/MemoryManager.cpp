#include "Runtime/Allocator/MemoryManager.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <unistd.h>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/MemoryLabelUsage.h"
#include "Runtime/Allocator/OutOfMemoryReport.h"
#include "Runtime/Allocator/QuarnDefaultAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/SystemHeap.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Platform/Device/DeviceInfo.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Allocator/MemoryManager";
constexpr int32_t kOutOfMemoryLogMode = 0x8011;
constexpr size_t kReportBufferSize = 32768;
constexpr size_t kReportStackBufferSize = 512;
// glibc gives each thread that allocates an arena of its own, up to eight
// per core, and each arena reserves 64 MiB of address space: with the job
// workers, the loading threads and the driver's rasteriser threads that came
// to gigabytes reserved for a few megabytes used. The engine's allocators
// keep their own per-thread caches; four arenas keep the main, render and
// loading threads mostly apart.
constexpr int kSystemHeapArenas = 4;

// Cleared by the program once it has started (SetStartingUp).
std::atomic<bool> gStartingUp{true};
// The report a thread is giving while it gives it: logging the report
// allocates too, and a failure there is the same lack of memory.
constinit thread_local const char* tOutOfMemoryReport = nullptr;

using DefaultAllocator = QuarnDefaultAllocator<SystemLowLevelAllocator>;
using TempAllocator = TLSAllocator<StackAllocator>;

constexpr size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// Everything the manager ever creates, with worst-case alignment padding.
constexpr size_t kStaticRegionNeed = AlignUp(sizeof(MemoryManager), 64) + 2 * AlignUp(sizeof(IphoneNewLabelAllocator), 64) +
                                     3 * AlignUp(sizeof(DefaultAllocator), 64) + 4 * AlignUp(sizeof(ThreadsafeLinearAllocator), 64) +
                                     AlignUp(sizeof(TempAllocator), 64);
static_assert(kStaticRegionNeed <= MemoryManager::kStaticRegionSize, "the allocators no longer fit the static region");
// Under "debugallocator" the debug allocator takes the default allocators' place.
static_assert(AlignUp(sizeof(MemoryManager), 64) + AlignUp(sizeof(IphoneNewLabelAllocator), 64) + AlignUp(sizeof(DebugAllocator), 64) +
                      AlignUp(sizeof(TempAllocator), 64) <=
                  MemoryManager::kStaticRegionSize,
              "the debug allocator no longer fits the static region");

// Handed out front to back and never returned; the objects in it are never destroyed.
alignas(64) unsigned char gStaticRegion[MemoryManager::kStaticRegionSize];
size_t gStaticRegionUsed = 0;

void* TakeFromStaticRegion(size_t size, size_t alignment)
{
    const size_t offset = AlignUp(gStaticRegionUsed, alignment < 64 ? 64 : alignment);
    if (offset + size > MemoryManager::kStaticRegionSize)
        __builtin_trap();
    gStaticRegionUsed = offset + size;
    return gStaticRegion + offset;
}

template <class T, class... Args>
T* NewInStaticRegion(Args... args)
{
    return new (TakeFromStaticRegion(sizeof(T), alignof(T))) T(args...);
}

MemoryManager* gMemoryManager = nullptr;

inline size_t RoundAlignment(size_t alignment) { return alignment <= 16 ? 16 : ((alignment - 1) | 15) + 1; }

// size + alignment + 65536 must fit in 64 bits.
inline bool Overflows(size_t size, size_t alignment)
{
    size_t total = 0;
    return __builtin_add_overflow(size, alignment, &total) || __builtin_add_overflow(total, size_t(65536), &total);
}

void LogOverflow(uint32_t options, int errorLine, int warningLine)
{
    if (options & kAllocateOptionReturnNullIfOutOfMemory)
        SubmitLogEntry(MakeLogEntry("Overflow in memory allocator.", kLogModeWarningWithFileLine, kSourceFile, warningLine));
    else
        SubmitLogEntry(MakeLogEntry("Overflow in memory allocator.", kLogModeError | kLogModeFatal, kSourceFile, errorLine));
}

inline bool IsValidLabel(MemLabelId label) { return label.identifier >= 0 && label.identifier < kMemLabelCount; }
}

__attribute__((noinline, cold)) MemoryManager* CreateMemoryManager()
{
    gMemoryManager = new (TakeFromStaticRegion(sizeof(MemoryManager), alignof(MemoryManager))) MemoryManager();
    return gMemoryManager;
}

MemoryManager* GetMemoryManager()
{
    if (__builtin_expect(gMemoryManager != nullptr, 1))
        return gMemoryManager;
    return CreateMemoryManager();
}

MemoryManager::MemoryManager()
    : m_Labels(), m_Allocators(), m_AllocatorCount(0), m_Retired(), m_RetiredCount(0), m_Bootstrap(nullptr), m_TempAllocator(nullptr),
      m_DefaultAllocator(nullptr), m_JobAllocators(), m_ThreadTempAllocator(nullptr), m_NewDeleteAllocator(nullptr), m_GameObjectAllocator(nullptr), m_GfxAllocator(nullptr), m_MainThread(0),
      m_Initialized(false), m_Active(false), m_DebugAllocatorInstalled(false)
{
    mallopt(M_ARENA_MAX, kSystemHeapArenas);
    m_Bootstrap = NewInStaticRegion<IphoneNewLabelAllocator>("IOS new_delete");
    PointAllLabelsAt(m_Bootstrap);
    // Mesh data shared beyond a temporary scope lives on under TempJobAlloc.
    m_Labels[kMemTempAllocId].remapLabel = kMemTempJobAllocId;
}

void MemoryManager::PointAllLabelsAt(BaseAllocator* allocator)
{
    for (LabelEntry& entry : m_Labels)
        entry.allocator = allocator;
}

void MemoryManager::AddAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount >= kMaxAllocators)
        __builtin_trap();
    m_Allocators[m_AllocatorCount++] = allocator;
}

void MemoryManager::SetTempAllocator(TLSAllocator<StackAllocator>* allocator)
{
    // Label 1 is placed inline only while this manager serves it from the stacks.
    if (m_TempAllocator && m_TempAllocator != allocator)
        m_TempAllocator->SetInlineService(false);
    m_TempAllocator = allocator;
    if (allocator)
        allocator->SetInlineService(true);
}

bool MemoryManager::IsMainThread() const { return static_cast<unsigned long>(pthread_self()) == m_MainThread; }

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (size == 0)
        size = 1;
    alignment = RoundAlignment(alignment);
    if (Overflows(size, alignment))
    {
        LogOverflow(options, 1277, 1281);
        return nullptr;
    }
    if (!m_Active)
    {
        // Static initialisation and the start before the allocators exist.
        void* ptr = m_Bootstrap->Allocate(size, alignment);
        if (!ptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, alignment, label, line, file);
        return ptr;
    }
    if (label.identifier == m_CountedLabel.load(std::memory_order_relaxed))
        m_CountedAllocations.fetch_add(1, std::memory_order_relaxed);
    if (label.identifier == kMemTempAllocId)
    {
        // The calling thread's stack; without one (or when even its fallback
        // failed) temporary memory is served under label 2.
        if (m_TempAllocator)
            if (void* ptr = m_TempAllocator->Allocate(size, alignment))
                return ptr;
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (!allocator)
    {
        SubmitLogEntry(MakeLogEntry("Allocation with an invalid memory label.", kLogModeError, kSourceFile, 1300));
        return nullptr;
    }
    void* ptr = allocator->Allocate(size, alignment);
    if (!ptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, label, line, file);
    if (ptr && IsMemoryLabelUsageCounted())
        CountMemoryLabelUsage(label, static_cast<int64_t>(allocator->GetPtrSize(ptr)));
    return ptr;
}

void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    if (!ptr)
        return;
    if (!m_Active)
        return DeallocateAny(ptr);
    if (label.identifier == kMemTempAllocId)
    {
        if (m_TempAllocator && m_TempAllocator->TryDeallocate(ptr))
            return;
        label = kMemTempOverflow;
    }
    // Every allocator here records its blocks exactly, so the ownership test
    // is part of the free and a block of another allocator still finds home.
    BaseAllocator* allocator = GetAllocator(label);
    if (IsMemoryLabelUsageCounted())
    {
        BaseAllocator* owner = allocator && allocator->Contains(ptr) ? allocator : GetAllocatorContainingPtr(ptr);
        if (owner && owner != m_TempAllocator)
            CountMemoryLabelUsage(label, -static_cast<int64_t>(owner->GetPtrSize(ptr)));
    }
    if (allocator && allocator->TryDeallocate(ptr))
        return;
    DeallocateAny(ptr);
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (!ptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    alignment = RoundAlignment(alignment);
    if (Overflows(size, alignment))
    {
        LogOverflow(options, 1400, 1404);
        return nullptr;
    }
    if (!m_Active)
    {
        if (m_Bootstrap->Contains(ptr))
            return m_Bootstrap->Reallocate(ptr, size, alignment);
        return MoveToAllocator(m_Bootstrap, ptr, size, alignment, label, options, file, line);
    }
    if (label.identifier == m_CountedLabel.load(std::memory_order_relaxed))
        m_CountedAllocations.fetch_add(1, std::memory_order_relaxed);
    if (label.identifier == kMemTempAllocId)
    {
        if (m_TempAllocator && m_TempAllocator->IsAssigned())
            return ReallocateTemp(ptr, size, alignment, options, file, line);
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (!allocator)
    {
        SubmitLogEntry(MakeLogEntry("Reallocation with an invalid memory label.", kLogModeError, kSourceFile, 1410));
        return nullptr;
    }
    if (!allocator->Contains(ptr))
        return MoveToAllocator(allocator, ptr, size, alignment, label, options, file, line);
    const size_t oldSize = IsMemoryLabelUsageCounted() ? allocator->GetPtrSize(ptr) : 0;
    void* moved = allocator->Reallocate(ptr, size, alignment);
    if (!moved && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, label, line, file);
    if (moved && IsMemoryLabelUsageCounted())
        CountMemoryLabelUsage(label, static_cast<int64_t>(allocator->GetPtrSize(moved)) - static_cast<int64_t>(oldSize));
    return moved;
}

void* MemoryManager::ReallocateTemp(void* ptr, size_t size, size_t alignment, uint32_t options, const char* file, int line)
{
    // A block that neither the thread's stack nor its fallback knows (made
    // before the stack existed, or under label 2) moves onto the stack.
    void* moved = m_TempAllocator->Contains(ptr) ? m_TempAllocator->Reallocate(ptr, size, alignment)
                                                 : MoveToAllocator(m_TempAllocator, ptr, size, alignment, kMemTempAlloc, options | kAllocateOptionReturnNullIfOutOfMemory, file, line);
    if (!moved && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, kMemTempAlloc, line, file);
    return moved;
}

void* MemoryManager::MoveToAllocator(BaseAllocator* target, void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    if (!owner)
    {
        // Its size is unknown, so nothing can be copied safely.
        SubmitLogEntry(MakeLogEntry("Reallocating a block that no allocator owns; it is left untouched.", kLogModeError, kSourceFile, 1430));
        return nullptr;
    }
    void* moved = target->Allocate(size, alignment);
    if (!moved)
    {
        if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, alignment, label, line, file);
        return nullptr;
    }
    const size_t oldSize = owner->GetPtrSize(ptr);
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    if (IsMemoryLabelUsageCounted() && m_Active && target != m_TempAllocator)
        CountMemoryLabelUsage(label, static_cast<int64_t>(target->GetPtrSize(moved)) - (owner == m_TempAllocator ? 0 : static_cast<int64_t>(oldSize)));
    owner->Deallocate(ptr);
    return moved;
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelId label) const
{
    if (!IsValidLabel(label))
        return nullptr;
    if (m_DebugAllocatorInstalled)
        return m_DebugAllocator;
    return m_Labels[label.identifier].allocator;
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr) const
{
    if (!ptr)
        return nullptr;
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsAssigned() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_Bootstrap->Contains(ptr))
        return m_Bootstrap;
    if (m_TempAllocator && m_TempAllocator->Contains(ptr))
        return m_TempAllocator;
    if (m_Active)
        return nullptr;
    for (int i = 0; i < m_RetiredCount; ++i)
        if (m_Retired[i]->Contains(ptr))
            return m_Retired[i];
    return nullptr;
}

void MemoryManager::DeallocateAny(void* ptr)
{
    if (!ptr)
        return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(ptr))
        return owner->Deallocate(ptr);
    if (!m_Active)
        return;
    // Scratch memory of another thread's stack: handing it to the C heap would
    // corrupt it, and that stack is not ours to change. It stays where it is.
    if (m_TempAllocator && m_TempAllocator->IsInAnyThreadBlock(ptr))
        return SubmitLogEntry(MakeLogEntry("A TempAlloc block was freed on another thread than the one that allocated it; it is left in place.",
                                           kLogModeError | kLogModeFatal, kSourceFile, 1090));
    // Unclaimed: a block of the C heap that was never ours.
    free(ptr);
}

MemLabelId MemoryManager::RemapLabel(MemLabelId label) const
{
    if (!IsValidLabel(label))
        return label;
    const int32_t remap = m_Labels[label.identifier].remapLabel;
    return remap != 0 ? MemLabelId{remap} : label;
}

void MemoryManager::EnsureInitialized()
{
    if (!m_Initialized)
        ThreadInitialize(kMainThreadTempSize);
}

void MemoryManager::ThreadInitialize(size_t tempStackSize)
{
    if (!m_Initialized)
    {
        m_MainThread = static_cast<unsigned long>(pthread_self());
        InitializeMemory();
    }
    if (m_DebugAllocatorInstalled || !m_TempAllocator || m_TempAllocator->IsAssigned())
        return;
    const MemLabelId fallback = IsMainThread() ? kMemTempJobAlloc : kMemTempOverflow;
    StackAllocator* stack = StackAllocator::Create(tempStackSize, fallback, "ALLOC_TEMP_THREAD", kSourceFile, 984);
    if (stack)
        m_TempAllocator->ThreadInitialize(stack);
}

int32_t MemoryManager::GetJobTempBlockSize(uint32_t physicalMemoryMB) { return physicalMemoryMB < 2048 ? 262144 : 1048576; }

void MemoryManager::InitializeMemory()
{
    m_DebugAllocatorInstalled = HasCommandLineArgument("debugallocator");
    if (m_DebugAllocatorInstalled)
        InstallDebugAllocator(DebugAllocator::GuardModeFromArgument(GetFirstValueForCommandLineArgument("debugallocator")));
    else
        InstallDefaultAllocators();
    (void)HasCommandLineArgument("systemallocator");
    // Read before the first heap block is freed, so no block waits in a cache.
    SetHeapThreadCachesOn(!HasCommandLineArgument("noheapthreadcaches"));
    FixSystemHeapMappingThreshold();
    if (!m_ThreadTempAllocator)
        m_ThreadTempAllocator = NewInStaticRegion<TempAllocator>("ALLOC_TEMP_THREAD");
    SetTempAllocator(m_ThreadTempAllocator);
    m_Labels[kMemTempAllocId].allocator = m_TempAllocator;
    m_Labels[kMemTempAllocId].remapLabel = kMemTempJobAllocId;
    AddAllocator(m_TempAllocator);
    m_Initialized = true;
    m_Active = true;
}

void MemoryManager::InstallDebugAllocator(int32_t guardMode)
{
    if (!m_DebugAllocator)
        m_DebugAllocator = NewInStaticRegion<DebugAllocator>("ALLOC_DEBUG");
    m_DebugAllocator->SetGuardMode(guardMode);
    m_AllocatorCount = 0;
    m_RetiredCount = 0;
    AddAllocator(m_DebugAllocator);
    PointAllLabelsAt(m_DebugAllocator);
}

void MemoryManager::InstallDefaultAllocators()
{
    if (!m_DefaultAllocator)
    {
        m_DefaultAllocator = NewInStaticRegion<DefaultAllocator>("ALLOC_DEFAULT");
        const int32_t blockSize = GetJobTempBlockSize(GetPhysicalMemoryMB());
        struct JobAllocatorConfig
        {
            int32_t frames;
            bool ageChecks;
            const char* name;
        };
        const JobAllocatorConfig configs[4] = {
            {1, true, "ALLOC_TEMP_JOB_1_FRAME"},
            {2, true, "ALLOC_TEMP_JOB_2_FRAMES"},
            {4, true, "ALLOC_TEMP_JOB_4_FRAMES"},
            {15, false, "ALLOC_TEMP_JOB_ASYNC"},
        };
        for (int i = 0; i < 4; ++i)
            m_JobAllocators[i] = NewInStaticRegion<ThreadsafeLinearAllocator>(blockSize, kJobTempMaxBlockCount, configs[i].frames, configs[i].ageChecks,
                                                                              configs[i].name, nullptr);
        m_NewDeleteAllocator = NewInStaticRegion<IphoneNewLabelAllocator>("IOS new_delete");
        m_GameObjectAllocator = NewInStaticRegion<DefaultAllocator>("ALLOC_GAMEOBJECT");
        m_GfxAllocator = NewInStaticRegion<DefaultAllocator>("ALLOC_GFX");
    }
    m_AllocatorCount = 0;
    m_RetiredCount = 0;
    AddAllocator(m_DefaultAllocator);
    for (ThreadsafeLinearAllocator* jobAllocator : m_JobAllocators)
        AddAllocator(jobAllocator);
    AddAllocator(m_NewDeleteAllocator);
    AddAllocator(m_GameObjectAllocator);
    AddAllocator(m_GfxAllocator);

    PointAllLabelsAt(m_DefaultAllocator);
    m_Labels[kMemTempJob1FrameId].allocator = m_JobAllocators[0];
    m_Labels[kMemTempJob2FrameId].allocator = m_JobAllocators[1];
    m_Labels[kMemTempJob4FrameId].allocator = m_JobAllocators[2];
    m_Labels[kMemTempJobAllocId].allocator = m_JobAllocators[2];
    m_Labels[kMemTempJobAsyncId].allocator = m_JobAllocators[3];
    m_Labels[kMemTempBackgroundJobAllocId].allocator = m_JobAllocators[3];
    m_Labels[kMemNewDeleteId].allocator = m_NewDeleteAllocator;
    m_Labels[kMemBaseObjectId].allocator = m_GameObjectAllocator;
    for (int label : {kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId, kMemGeometryId, kMemBatchedGeometryId, kMemTextureId})
        m_Labels[label].allocator = m_GfxAllocator;
    m_Labels[kMemBootstrapId].allocator = m_Bootstrap;
}

void MemoryManager::ThreadCleanup()
{
    // A thread that ends after the main thread's clean-up still hands its
    // stack allocator back through the retired list.
    BaseAllocator* const* allocators = m_Active ? m_Allocators : m_Retired;
    const int32_t count = m_Active ? m_AllocatorCount : m_RetiredCount;
    for (int i = 0; i < count; ++i)
        allocators[i]->ThreadCleanup();
    if (!m_Initialized || !IsMainThread())
        return;
    SetTempAllocator(nullptr);
    m_Active = false;
    m_Initialized = false;
    // The allocators stay alive in the static region; late frees of their
    // blocks still reach them.
    memcpy(m_Retired, m_Allocators, sizeof(m_Allocators));
    m_RetiredCount = m_AllocatorCount;
    m_AllocatorCount = 0;
    PointAllLabelsAt(m_Bootstrap);
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
    ReleaseCachedLargeSystemBlock();
}

uint64_t MemoryManager::GetTotalAllocatedMemory() const
{
    uint64_t total = m_Bootstrap->GetUsedBytes();
    for (int i = 0; i < m_AllocatorCount; ++i)
        total += m_Allocators[i]->GetUsedBytes();
    return total;
}

uint64_t MemoryManager::GetTotalReservedMemory() const
{
    uint64_t total = m_Bootstrap->GetReservedBytes();
    for (int i = 0; i < m_AllocatorCount; ++i)
        total += m_Allocators[i]->GetReservedBytes();
    return total;
}

BaseAllocator* MemoryManager::GetAllocatorByIndex(int index) const
{
    if (index < 0 || index >= m_AllocatorCount)
        return nullptr;
    return m_Allocators[index];
}

void MemoryManager::OutOfMemoryError(size_t size, size_t alignment, MemLabelId label, int line, const char* file)
{
    // The report under way cannot be logged: it goes to the console alone,
    // and the run ends, as a log that cannot allocate would end it.
    if (const char* report = tOutOfMemoryReport)
    {
        ConsolePrintf("%s", report);
        EndFailedStartUp();
    }
    // Threads that run out at once while the program starts: the first one
    // tells and ends the process, the others wait for that end.
    static std::atomic<bool> sStartUpReportTaken{false};
    if (IsStartingUp() && sStartUpReportTaken.exchange(true))
        for (;;)
            pause();
    char* heapBuffer = static_cast<char*>(Allocate(kReportBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, 1141));
    char stackBuffer[kReportStackBufferSize];
    char* buffer = heapBuffer ? heapBuffer : stackBuffer;
    const size_t capacity = heapBuffer ? kReportBufferSize : sizeof(stackBuffer);

    const OutOfMemoryRequest request{size, alignment, label, line, file};
    // The log entry is printed on the console as well: a print of its own
    // would show the report twice.
    const bool formatted = FormatOutOfMemoryReport(buffer, capacity, request, m_Allocators, m_AllocatorCount, heapBuffer != nullptr);
    tOutOfMemoryReport = formatted ? buffer : kOutOfMemoryShortText;
    SubmitLogEntry(MakeLogEntry(tOutOfMemoryReport, kOutOfMemoryLogMode, kSourceFile, formatted ? 1175 : 1159));
    tOutOfMemoryReport = nullptr;
    if (heapBuffer)
        Deallocate(heapBuffer, kMemTempAlloc);
    // Start-up has nothing to fall back on: a caller given null would only
    // crash later without a word.
    if (IsStartingUp())
        EndFailedStartUp();
}

bool IsStartingUp()
{
    return gStartingUp.load(std::memory_order_relaxed);
}

void SetStartingUp(bool startingUp)
{
    gStartingUp.store(startingUp, std::memory_order_relaxed);
}

void EndFailedStartUp()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(1);
}

void* AllocateMemoryWithLabel(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    return GetMemoryManager()->Allocate(size, alignment, label, options, file, line);
}

void FreeMemoryWithLabel(void* ptr, MemLabelId label) { GetMemoryManager()->Deallocate(ptr, label); }

void* AllocateMemoryForLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return GetMemoryManager()->Allocate(size, alignment, label, 0, file, line);
}

void* AllocateMemoryZeroed(size_t count, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
    {
        LogOverflow(options, 1277, 1281);
        return nullptr;
    }
    void* ptr = GetMemoryManager()->Allocate(total, alignment, label, options, file, line);
    if (ptr)
        memset(ptr, 0, total);
    return ptr;
}

void* ReallocateMemory(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    return GetMemoryManager()->Reallocate(ptr, size, alignment, label, options, file, line);
}

void FreeMemoryNoThrow(void* ptr, MemLabelId label) { GetMemoryManager()->Deallocate(ptr, label); }
