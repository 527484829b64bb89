/*
 * Runs queued add, remove and remove-all commands against a table of output jobs, and disposes of
 * removed jobs in a separate step. QueueCommand only appends under a mutex; ExecuteCommands takes
 * the whole batch and changes the table, and DisposeFinishedJobs later frees what removal set
 * aside. While a job's initialize or dispose runs, a thread-local pointer names that job's
 * allocation list, which is how the static allocation calls find the job they belong to. Flush
 * chains the three steps and is also what the destructor does.
 */
#include "Modules/DSPGraph/Public/AudioOutputHookManager.h"
#include <algorithm>
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
AudioOutputHookManager* gAudioOutputHookManager = nullptr;
// The allocation list of the output job whose entry is running on this thread.
thread_local dynamic_array<void*>* tRunningOutputJobAllocations = nullptr;

void LogOutputHookError(const char* message)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, __FILE__, __LINE__));
}

dynamic_array<void*>* NewOutputJobAllocationList()
{
    void* memory = AllocateMemory(sizeof(dynamic_array<void*>), alignof(dynamic_array<void*>), kMemAudio, 0, __FILE__, __LINE__);
    return new (memory) dynamic_array<void*>(kMemAudio);
}

void DeleteOutputJobAllocationList(dynamic_array<void*>* list)
{
    list->~dynamic_array<void*>();
    FreeMemory(list, kMemAudio);
}
} // namespace

AudioOutputHookManager* GetAudioOutputHookManager()
{
    return gAudioOutputHookManager;
}

void SetAudioOutputHookManager(AudioOutputHookManager* manager)
{
    gAudioOutputHookManager = manager;
}

AudioOutputHookManager::AudioOutputHookManager()
    : m_Jobs(kMemAudio), m_Commands(kMemAudio), m_Finished(kMemAudio), m_FreeHandles(kMemAudio)
{
    // Pushed from last to first, so the back of the list, where AcquireHandle takes from, starts
    // out as m_Handles[0].
    for (int32_t i = kHandleCount - 1; i >= 0; --i)
        m_FreeHandles.push_back(&m_Handles[i]);
}

AudioOutputHookManager::~AudioOutputHookManager()
{
    // Whatever is still queued or held goes the way a flush sends it.
    Flush();
}

AudioOutputJobReference AudioOutputHookManager::AcquireHandle()
{
    if (m_FreeHandles.empty())
        return {};
    AudioOutputJobHandle* handle = m_FreeHandles.back();
    m_FreeHandles.pop_back();
    return {handle, handle->version};
}

void AudioOutputHookManager::ReleaseHandle(AudioOutputJobHandle* handle)
{
    handle->slotIndex = -1;
    // Raising the version makes the references given out for this use stale: one holding version 0
    // no longer matches once the handle is at 1, even after the handle is acquired again.
    ++handle->version;
    m_FreeHandles.push_back(handle);
}

bool AudioOutputHookManager::IsValid(const AudioOutputJobReference& job) const
{
    return job.handle && job.handle->version == job.version;
}

// Stores the payload pointer as it is, so the payload must stay alive until ExecuteCommands has
// run the command.
void AudioOutputHookManager::QueueCommand(int32_t kind, void* payload)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Commands.push_back({kind, payload});
}

void AudioOutputHookManager::ExecuteCommands()
{
    dynamic_array<CommandNode> commands(kMemAudio);
    {
        // The batch is taken out under the lock but run without it, so a job's initialize can
        // queue further commands without deadlock; those wait for the next ExecuteCommands.
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        commands = std::move(m_Commands);
        m_Commands.clear();
    }
    for (const CommandNode& command : commands)
    {
        switch (command.kind)
        {
            case kAudioOutputAddJob:
                AddJobInternal(*static_cast<const AudioOutputAddJobCommand*>(command.payload));
                break;
            case kAudioOutputRemoveJob:
                RemoveJobInternal(*static_cast<const AudioOutputJobReference*>(command.payload));
                break;
            case kAudioOutputRemoveAllJobs:
                for (JobSlot& slot : m_Jobs)
                    if (slot.data)
                        MoveSlotToFinished(slot);
                m_RemoveAllDone.release();
                break;
            default:
                LogOutputHookError(Format("Unknown job command %d", command.kind).c_str());
                break;
        }
    }
}

void AudioOutputHookManager::AddJobInternal(const AudioOutputAddJobCommand& command)
{
    if (!IsValid(command.job) || !command.data || !command.functions)
    {
        LogOutputHookError("Invalid handle passed to AudioOutputHookManager::AddJobInternal");
        return;
    }
    auto empty = std::find_if(m_Jobs.begin(), m_Jobs.end(), [](const JobSlot& slot) { return slot.data == nullptr; });
    size_t index = static_cast<size_t>(empty - m_Jobs.begin());
    // A full table grows by four: with 4 slots in use the search ends at index 4, the table
    // becomes 8 slots and slot 4 is taken. The slot reference is formed only after the resize,
    // which may move the elements.
    if (empty == m_Jobs.end())
        m_Jobs.resize(m_Jobs.size() + 4);
    JobSlot& slot = m_Jobs[index];
    command.job.handle->slotIndex = static_cast<int32_t>(index);
    slot.data = command.data;
    slot.functions = command.functions;
    slot.allocations = NewOutputJobAllocationList();
    tRunningOutputJobAllocations = slot.allocations;
    if (slot.functions->initialize)
        slot.functions->initialize(slot.data);
    tRunningOutputJobAllocations = nullptr;
}

void AudioOutputHookManager::RemoveJobInternal(const AudioOutputJobReference& job)
{
    // A second remove with the same reference stops here, because the first one raised the
    // handle's version. The index test catches a handle that was acquired but never added, whose
    // slotIndex is still -1.
    const bool refersToSlot = IsValid(job) && job.handle->slotIndex >= 0 && static_cast<size_t>(job.handle->slotIndex) < m_Jobs.size() &&
                              m_Jobs[static_cast<size_t>(job.handle->slotIndex)].data != nullptr;
    if (!refersToSlot)
    {
        LogOutputHookError("Invalid handle passed to AudioOutputHookManager::RemoveJobInternal");
        return;
    }
    // The slot is moved first because ReleaseHandle resets the slotIndex used to find it.
    MoveSlotToFinished(m_Jobs[static_cast<size_t>(job.handle->slotIndex)]);
    ReleaseHandle(job.handle);
}

void AudioOutputHookManager::MoveSlotToFinished(JobSlot& slot)
{
    m_Finished.push_back(slot);
    slot = JobSlot();
}

void AudioOutputHookManager::DisposeFinishedJobs()
{
    dynamic_array<JobSlot> finished(std::move(m_Finished));
    m_Finished.clear();
    for (JobSlot& slot : finished)
    {
        // The job's list is current during dispose, so blocks freed there are struck off it;
        // whatever is left afterwards counts as leaked.
        tRunningOutputJobAllocations = slot.allocations;
        if (slot.functions->dispose)
            slot.functions->dispose(slot.data);
        tRunningOutputJobAllocations = nullptr;
        if (!slot.allocations->empty())
        {
            const core::string message = Format("%u leaked output job allocations", static_cast<unsigned>(slot.allocations->size()));
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, __FILE__, __LINE__));
            for (void* pointer : *slot.allocations)
                FreeMemory(pointer, kMemAudio);
        }
        DeleteOutputJobAllocationList(slot.allocations);
        FreeMemory(slot.data, kMemAudio);
    }
}

// Commands queued earlier still run first, so a job whose add is waiting is initialized, then
// removed and disposed of. In synchronous mode the caller runs the batch itself and takes one
// count back from the semaphore for its own remove-all; otherwise it blocks until another thread
// has executed the command.
void AudioOutputHookManager::Flush()
{
    QueueCommand(kAudioOutputRemoveAllJobs, nullptr);
    if (m_Synchronous)
    {
        ExecuteCommands();
        m_RemoveAllDone.try_acquire();
    }
    else
        m_RemoveAllDone.acquire();
    DisposeFinishedJobs();
}

size_t AudioOutputHookManager::GetJobCount() const
{
    return static_cast<size_t>(std::count_if(m_Jobs.begin(), m_Jobs.end(), [](const JobSlot& slot) { return slot.data != nullptr; }));
}

void* AudioOutputHookManager::AllocateForRunningJob(size_t size)
{
    void* pointer = AllocateMemory(size, 16, kMemAudio, 0, __FILE__, __LINE__);
    if (tRunningOutputJobAllocations)
        tRunningOutputJobAllocations->push_back(pointer);
    return pointer;
}

// A recorded block has to be freed while its job's entry runs on this thread, since only then is
// it struck off the list that disposal frees from. The last entry fills the gap, so the list's
// order is not kept.
void AudioOutputHookManager::FreeForRunningJob(void* pointer)
{
    if (dynamic_array<void*>* list = tRunningOutputJobAllocations)
    {
        auto found = std::find(list->begin(), list->end(), pointer);
        if (found != list->end())
        {
            *found = list->back();
            list->pop_back();
        }
    }
    FreeMemory(pointer, kMemAudio);
}
