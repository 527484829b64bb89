#pragma once
// Jobs that hook the audio output: a table of job slots filled and emptied
// by commands queued from the main thread, with the allocations a job makes
// recorded in its slot so that whatever it leaks is reported and freed when
// it is disposed of. Flushing removes every job; the engine flushes at fixed
// events. Nothing in the player queues a job today.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include "Runtime/Utilities/dynamic_array.h"

struct AudioOutputJobFunctions
{
    void (*initialize)(void* data);
    void (*dispose)(void* data);
};

// A pooled handle; its holder keeps the version it was given, and the handle
// is valid while the two versions match.
struct AudioOutputJobHandle
{
    int32_t slotIndex = -1;
    int32_t version = 0;
};

struct AudioOutputJobReference
{
    AudioOutputJobHandle* handle = nullptr;
    int32_t version = 0;
};

// The payload of an add command: the job data (kMemAudio, freed with the job) and its functions.
struct AudioOutputAddJobCommand
{
    AudioOutputJobReference job;
    void* data = nullptr;
    const AudioOutputJobFunctions* functions = nullptr;
};

enum AudioOutputJobCommandKind : int32_t
{
    kAudioOutputAddJob = 0,
    kAudioOutputRemoveJob = 1,
    kAudioOutputRemoveAllJobs = 2
};

class AudioOutputHookManager
{
public:
    static constexpr int32_t kHandleCount = 128;

    AudioOutputHookManager();
    ~AudioOutputHookManager();
    AudioOutputHookManager(const AudioOutputHookManager&) = delete;
    AudioOutputHookManager& operator=(const AudioOutputHookManager&) = delete;

    // A free handle with the version its holder keeps; a null handle when all are taken.
    AudioOutputJobReference AcquireHandle();
    // The command's payload: an AudioOutputAddJobCommand for an add, an
    // AudioOutputJobReference for a remove, nothing for remove-all.
    void QueueCommand(int32_t kind, void* payload);
    // Runs the queued commands in order.
    void ExecuteCommands();
    // Removes every job and disposes of it.
    void Flush();
    // Disposes of the jobs removed from the table.
    void DisposeFinishedJobs();
    // True once for each remove-all that has run.
    bool TryTakeRemoveAllDone() { return m_RemoveAllDone.try_acquire(); }
    size_t GetJobCount() const;

    // Allocations of the running job, recorded in its slot; elsewhere plain kMemAudio blocks.
    static void* AllocateForRunningJob(size_t size);
    static void FreeForRunningJob(void* pointer);

private:
    struct JobSlot
    {
        void* data = nullptr;
        const AudioOutputJobFunctions* functions = nullptr;
        dynamic_array<void*>* allocations = nullptr;
    };
    struct CommandNode
    {
        int32_t kind;
        void* payload;
    };
    bool IsValid(const AudioOutputJobReference& job) const;
    void AddJobInternal(const AudioOutputAddJobCommand& command);
    void RemoveJobInternal(const AudioOutputJobReference& job);
    void MoveSlotToFinished(JobSlot& slot);
    void ReleaseHandle(AudioOutputJobHandle* handle);

    dynamic_array<JobSlot> m_Jobs;
    std::mutex m_QueueMutex;
    dynamic_array<CommandNode> m_Commands;
    dynamic_array<JobSlot> m_Finished;
    AudioOutputJobHandle m_Handles[kHandleCount];
    dynamic_array<AudioOutputJobHandle*> m_FreeHandles;
    std::counting_semaphore<> m_RemoveAllDone{0};
    bool m_Synchronous = true;
};

// The process's manager, made at the DSP graph module's start-up; null before and after.
AudioOutputHookManager* GetAudioOutputHookManager();
void SetAudioOutputHookManager(AudioOutputHookManager* manager);
