/*
 * Runs managed jobs through a compiled entry when compiled code is enabled and present, else
 * through their script method, and brings a thread back when compiled code aborts.
 * ExecuteJobWithRecovery claims a recovery slot, stamps it into the job data, publishes it in a
 * thread-local value and makes the call; TarnelAbortHook reads that value and jumps back through
 * the slot. A second part keeps the registry of reflection records, which is emptied before the
 * domain unloads. InitializeJobRecovery has to run before the first job, as it links the free
 * slots.
 */
#include "Runtime/Scripting/ManagedJobs.h"
#include <atomic>
#include <csetjmp>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/Tarnel/Tarnel.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/ThreadLocal.h"
#include "Runtime/Threads/YieldProcessor.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Jobs/ManagedJobs";
constexpr int32_t kNoFreeSlot = -1;
constexpr int32_t kHeadBusy = -2;
constexpr uint32_t kSlotFlags = kJobSlotCompiledCode | kJobSlotScriptMethod;

struct RecoverySlot
{
    // Index of the next free slot, or kNoFreeSlot at the end of the list and while the slot is
    // claimed.
    int32_t next;
    jmp_buf jump;
};

RecoverySlot gRecoverySlots[kJobRecoverySlotCount];
std::atomic<int32_t> gFreeHead{0};
ThreadLocalKeyHolder gSlotValue;

ReadWriteSpinLock gRegistryLock;
// Guarded by gRegistryLock; null until the first record is registered and again after
// CleanupJobRecovery.
dynamic_array<JobReflectionData*>* gRegistry = nullptr;

void SetSlotValue(uint32_t value)
{
    gSlotValue.SetValue(reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

int32_t ClaimRecoverySlot()
{
    for (;;)
    {
        int32_t head = gFreeHead.load();
        // Negative means empty or busy. Either way the thread spins, so a job waits here while all
        // slots are in use.
        if (head < 0)
        {
            YieldProcessor();
            continue;
        }
        // Swapping the head for kHeadBusy gives this thread sole hold of the list while it reads
        // the link. Exchanging the head for its next index directly could install a stale link if
        // other threads had claimed and released the same head in between.
        if (!gFreeHead.compare_exchange_weak(head, kHeadBusy))
            continue;
        gFreeHead.store(gRecoverySlots[head].next);
        gRecoverySlots[head].next = kNoFreeSlot;
        return head;
    }
}

void ReleaseSlot(int32_t slot)
{
    for (;;)
    {
        int32_t head = gFreeHead.load();
        if (head == kHeadBusy)
        {
            YieldProcessor();
            continue;
        }
        // The link is written before the exchange publishes the slot. A failed exchange means the
        // head may have moved, so the loop writes the link again.
        gRecoverySlots[slot].next = head;
        if (gFreeHead.compare_exchange_weak(head, slot))
            return;
    }
}

void PrepareJobData(const ManagedJobItem& item, int32_t slot)
{
    char* const data = static_cast<char*>(item.jobData);
    const JobReflectionData& reflection = *item.reflection;
    // Slot 0 is stamped as 1, so a stamped field is never 0.
    const int32_t slotNumber = slot + 1;
    for (uint32_t i = 0; i < reflection.safetySlotOffsetCount; ++i)
        memcpy(data + reflection.safetySlotOffsets[i], &slotNumber, sizeof(slotNumber));
    for (uint32_t i = 0; i < reflection.indirectionOffsetCount; ++i)
    {
        char* const field = data + reflection.indirectionOffsets[i];
        uint64_t value;
        memcpy(&value, field, sizeof(value));
        // The low bit marks a pointer to the content: a value of 0x1001 makes the 12 bytes at
        // 0x1000 replace the start of the field. With the bit clear the field stays as it is.
        if ((value & 1) == 0)
            continue;
        const char* const target = reinterpret_cast<const char*>(static_cast<uintptr_t>(value & ~static_cast<uint64_t>(1)));
        memcpy(field, target, 12);
    }
}

// Only plain values live in this frame and in the entry's: the abort hook's
// jump skips no destructor.
void CallCompiledEntry(int32_t slot, void* entry, const ManagedJobItem* items, int count, void* argumentA, void* argumentB)
{
    // setjmp gives 0 on the way in and 1 when TarnelAbortHook jumps back. The function then
    // returns as if the entry had ended, and the caller clears the slot value and releases the
    // slot.
    if (setjmp(gRecoverySlots[slot].jump) != 0)
        return;
    switch (count)
    {
    case 1:
        reinterpret_cast<CompiledJobEntry1>(entry)(items[0].jobData, argumentA, argumentB, nullptr, -1);
        break;
    case 2:
        reinterpret_cast<CompiledJobEntry2>(entry)(items[0].jobData, items[1].jobData, argumentA, argumentB, nullptr, -1);
        break;
    default:
        reinterpret_cast<CompiledJobEntry3>(entry)(items[0].jobData, items[1].jobData, items[2].jobData, argumentA, argumentB,
                                                  nullptr, -1);
        break;
    }
}

void RunScriptMethod(const ManagedJobItem* items, int count, int methodIndex, void* argumentA, void* argumentB)
{
    const JobReflectionData& reflection = *items[0].reflection;
    const JobMethodEntry& method = reflection.methods[methodIndex];
    ScriptingThreadAttachScope attach;
    attach.Enter(reflection.threadAttachValue);
    ScriptingObjectPtr target = nullptr;
    if (method.kind == JobMethodEntry::kDirectObject)
        target = method.directObject;
    else if (method.handle.m_Handle != ScriptingGCHandle::kNoHandle)
        target = Scripting::GCHandleGetTarget(method.handle.m_Handle);
    ScriptingInvocation invocation(target, reflection.scriptMethods[methodIndex]);
    ScriptingArguments& arguments = invocation.Arguments();
    // The arguments keep the order of the compiled entries: job data, argumentA, argumentB, then
    // an empty struct where those take null, and -1.
    for (int i = 0; i < count; ++i)
        arguments.AddPointer(items[i].jobData);
    arguments.AddPointer(argumentA);
    arguments.AddPointer(argumentB);
    static const uint64_t kEmptyStruct[2] = {0, 0};
    arguments.AddStruct(kEmptyStruct);
    arguments.AddInt(-1);
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);
}

void LogCompiledJobException(const char* message, const char* detail)
{
    core::string text(kMemTempAlloc);
    text.append(message ? message : "");
    text.append(": ");
    text.append(detail ? detail : "");
    text.append("\nThis Exception was thrown from a job compiled with Tarnel, which has limited exception support. Turn off "
                "tarnel (Jobs -> Enable Tarnel Compiler) to inspect full exceptions & stacktraces.");
    SubmitLogEntry(MakeLogEntry(text.c_str(), kLogModeException, "", -1));
}

void CleanupRegistryCallback()
{
    ClearJobReflectionDataRegistry();
}
}

JobReflectionData* CreateJobReflectionData(uint32_t safetySlotOffsetCount, uint32_t indirectionOffsetCount)
{
    // The record and both offset arrays share one block, so one FreeMemory releases them. With 2
    // safety and 3 indirection offsets, 20 bytes follow the record and the indirection part begins
    // at index 2. The offsets start at zero, for the creator to fill in.
    const size_t size = sizeof(JobReflectionData) + sizeof(uint32_t) * (safetySlotOffsetCount + indirectionOffsetCount);
    void* const memory = AllocateScriptingRecord(size, alignof(JobReflectionData), kMemNativeArray, kSourceFile, __LINE__);
    JobReflectionData* const data = new (memory) JobReflectionData();
    uint32_t* const offsets = reinterpret_cast<uint32_t*>(data + 1);
    data->safetySlotOffsets = offsets;
    data->safetySlotOffsetCount = safetySlotOffsetCount;
    data->indirectionOffsets = offsets + safetySlotOffsetCount;
    data->indirectionOffsetCount = indirectionOffsetCount;
    memset(offsets, 0, sizeof(uint32_t) * (safetySlotOffsetCount + indirectionOffsetCount));
    return data;
}

void RegisterJobReflectionData(JobReflectionData* data)
{
    ReadWriteSpinLock::AutoWriteLock lock(gRegistryLock);
    if (!gRegistry)
    {
        void* const memory = AllocateScriptingRecord(sizeof(dynamic_array<JobReflectionData*>), alignof(dynamic_array<JobReflectionData*>), kMemDynamicArray, kSourceFile, __LINE__);
        gRegistry = new (memory) dynamic_array<JobReflectionData*>(kMemDynamicArray);
    }
    // From here the registry owns the record; ClearJobReflectionDataRegistry destroys and frees
    // it.
    gRegistry->push_back(data);
}

uint64_t GetRegisteredJobReflectionDataCount()
{
    ReadWriteSpinLock::AutoReadLock lock(gRegistryLock);
    return gRegistry ? gRegistry->size() : 0;
}

void ClearJobReflectionDataRegistry()
{
    if (GetRegisteredJobReflectionDataCount() == 0)
        return;
    // Jobs still in the global batch may use the records: send them out first.
    if (JobBatch* batch = GetGlobalJobBatch())
        batch->KickJobs();
    ReadWriteSpinLock::AutoWriteLock lock(gRegistryLock);
    for (JobReflectionData* data : *gRegistry)
    {
        // Handles are released while the record still holds them; once its memory is gone, nothing
        // here could release them.
        for (JobMethodEntry& method : data->methods)
            method.handle.ReleaseAndClear();
        data->~JobReflectionData();
        FreeMemory(data, kMemNativeArray);
    }
    gRegistry->clear_dealloc();
}

void ExecuteJobWithRecovery(const ManagedJobItem* items, int count, int methodIndex, void* argumentA, void* argumentB)
{
    if (count < 1 || count > 3 || methodIndex < 0 || methodIndex >= kJobExecuteMethodCount)
        return;
    const int32_t slot = ClaimRecoverySlot();
    for (int i = 0; i < count; ++i)
        PrepareJobData(items[i], slot);

    // The first item picks the compiled entry or script method for the whole group; the other
    // items contribute their job data and their own offsets.
    void* const entry = items[0].reflection->compiledEntries[methodIndex];
    if (IsCompiledJobCodeEnabled() && entry)
    {
        // Lives in this frame, which the abort jump returns to rather than skips, so its
        // destructor runs after an abort too.
        ManagedTempMemScope scope(true);
        // The flag keeps the value for slot 0 apart from plain 0, which stands for no running job.
        SetSlotValue(static_cast<uint32_t>(slot) | kJobSlotCompiledCode);
        CallCompiledEntry(slot, entry, items, count, argumentA, argumentB);
        SetSlotValue(0);
    }
    else
    {
        SetSlotValue(static_cast<uint32_t>(slot) | kJobSlotScriptMethod);
        RunScriptMethod(items, count, methodIndex, argumentA, argumentB);
        SetSlotValue(0);
    }
    ReleaseSlot(slot);
}

void TarnelAbortHook(const char* message, const char* detail)
{
    // The message is built in a separate call, so its string is destroyed before the jump leaves
    // this frame.
    LogCompiledJobException(message, detail);
    const uint32_t value = GetCurrentJobRecoverySlotValue();
    if ((value & kJobSlotCompiledCode) == 0)
        return; // not inside a compiled job: nothing to return to
    longjmp(gRecoverySlots[value & ~kSlotFlags].jump, 1);
}

void SetCompiledJobCodeEnabled(bool enabled)
{
    SetTarnelCompiledCodeEnabled(enabled);
}

bool IsCompiledJobCodeEnabled()
{
    return IsTarnelCompiledCodeEnabled();
}

uint32_t GetCurrentJobRecoverySlotValue()
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gSlotValue.GetValue()));
}

int CountFreeJobRecoverySlots()
{
    int count = 0;
    // Walks the list without claiming it: the count is exact while no thread takes or returns a
    // slot, and a busy head gives 0.
    for (int32_t slot = gFreeHead.load(); slot >= 0; slot = gRecoverySlots[slot].next)
        ++count;
    return count;
}

void InitializeJobRecovery()
{
    // Links slot 0 to 1, 1 to 2 and so on, and the last one ends the list. This marks all slots
    // free, so no job may be running.
    for (int i = 0; i < kJobRecoverySlotCount; ++i)
        gRecoverySlots[i].next = i + 1 < kJobRecoverySlotCount ? i + 1 : kNoFreeSlot;
    gFreeHead.store(0);
    CallbackArray<>& unload = GlobalCallbacks::Get().beforeDomainUnload;
    if (!unload.IsRegistered(&CleanupRegistryCallback))
        unload.Register(&CleanupRegistryCallback);
}

void CleanupJobRecovery()
{
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&CleanupRegistryCallback);
    // Takes gRegistryLock itself, so it is called before the lock below is taken.
    ClearJobReflectionDataRegistry();
    ReadWriteSpinLock::AutoWriteLock lock(gRegistryLock);
    if (gRegistry)
    {
        gRegistry->~dynamic_array<JobReflectionData*>();
        FreeMemory(gRegistry, kMemDynamicArray);
        gRegistry = nullptr;
    }
}
