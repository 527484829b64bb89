#pragma once
// Jobs whose body is a method of a script type or code produced by the job
// compiler. The executor isolates a failing compiled job: its abort hook logs
// the exception and jumps back, so the exception ends only that job.
#include <cstdint>
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Core/ScriptingTypes.h"

constexpr int kJobRecoverySlotCount = 128;
constexpr uint32_t kJobSlotCompiledCode = 0x40000000;
constexpr uint32_t kJobSlotScriptMethod = 0x20000000;
constexpr int kJobExecuteMethodCount = 3;

struct JobMethodEntry
{
    static constexpr int32_t kDirectObject = 2;

    ScriptingGCHandle handle;
    int32_t kind; // kDirectObject: use the direct object
    ScriptingObjectPtr directObject;
};

// Compiled entries for one, two and three data items.
using CompiledJobEntry1 = void (*)(void* data0, void* argumentA, void* argumentB, void* reserved, int32_t index);
using CompiledJobEntry2 = void (*)(void* data0, void* data1, void* argumentA, void* argumentB, void* reserved, int32_t index);
using CompiledJobEntry3 = void (*)(void* data0, void* data1, void* data2, void* argumentA, void* argumentB, void* reserved,
                                   int32_t index);

// What the executor reads of a script-defined job. Made by CreateJobReflectionData
// in one block (label "NativeArray") with its offset lists behind it.
struct JobReflectionData
{
    JobMethodEntry methods[kJobExecuteMethodCount];
    ScriptingMethodPtr scriptMethods[kJobExecuteMethodCount];
    void* compiledEntries[kJobExecuteMethodCount];
    int32_t threadAttachValue;
    // Byte offsets in the job data where the safety slot number is written.
    uint32_t* safetySlotOffsets;
    uint32_t safetySlotOffsetCount;
    // Byte offsets of fields that may hold a tagged (bit 0) pointer to a 12-byte value.
    uint32_t* indirectionOffsets;
    uint32_t indirectionOffsetCount;
};

JobReflectionData* CreateJobReflectionData(uint32_t safetySlotOffsetCount, uint32_t indirectionOffsetCount);
// The registry frees its records when the scripting domain unloads.
void RegisterJobReflectionData(JobReflectionData* data);
uint64_t GetRegisteredJobReflectionDataCount();
// The clean-up that runs on "before domain unload".
void ClearJobReflectionDataRegistry();

struct ManagedJobItem
{
    void* jobData;
    const JobReflectionData* reflection;
};

// Runs execute method methodIndex of one to three script-defined jobs.
void ExecuteJobWithRecovery(const ManagedJobItem* items, int count, int methodIndex, void* argumentA, void* argumentB);

// The hook compiled code calls when it throws: logs the exception and jumps
// back to the executor of the calling thread. Registered with the job compiler
// as "tarnel_abort".
void TarnelAbortHook(const char* message, const char* detail);

// The job-compiler glue's process-wide switch for running compiled entries (on by default).
void SetCompiledJobCodeEnabled(bool enabled);
bool IsCompiledJobCodeEnabled();

// The calling thread's slot value: slot | flag while a job runs, else 0.
uint32_t GetCurrentJobRecoverySlotValue();
// Free recovery slots (tests).
int CountFreeJobRecoverySlots();
// Back to the start-up state: every slot free, registry empty (tests).
void InitializeJobRecovery();
void CleanupJobRecovery();
