#pragma once
// The operations the preload manager runs: each is performed once on the
// loading thread, integrated on the main thread in time slices (also while it
// is still being performed) and then in one main-thread step, and completes
// once. Shared between the threads by its reference count; its state is
// published with a full barrier after the fields it covers.
#include <atomic>
#include <cstdint>
#include "Runtime/Scripting/AsyncOperation.h"
#include "Runtime/PreloadManager/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Utilities/dynamic_array.h"

class TimeSlice;

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State : int32_t
    {
        kOperationQueued = 0,
        kOperationPerformed = 1,
        kOperationDone = 2,
    };

    explicit PreloadManagerOperation(MemLabelId label) : AsyncOperation(label) {}

    // (perform, this integration, time-sliced integration, perform start to now), in milliseconds.
    virtual void ReportTimings(float performMs, float integrationMs, float timeSlicedMs, float totalMs) = 0;
    // Loading thread.
    virtual void Perform() = 0;
    // Main thread; true once nothing is left for the time slices.
    virtual bool IntegrateTimeSliced(int32_t budgetMs) = 0;
    virtual void IntegrateMainThread() = 0;
    // The main-thread integration spread over time slices: goes on while the
    // slice lasts and answers true once it is complete. Operations whose
    // integration is one piece integrate whole in the first slice.
    virtual bool IntegrateMainThreadInSlice(TimeSlice& slice);
    // True makes the next frame wait for every queued operation.
    virtual bool MustCompleteNextFrame() = 0;
    // False keeps the loading thread from the next operation until this one is integrated.
    virtual bool CanPerformWhileObjectsLoading() = 0;
    virtual const char* GetDebugName() = 0;

    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_acquire)); }
    void SetState(State state) { m_State.store(state, std::memory_order_seq_cst); }

    // Timings, in ticks.
    uint64_t GetPerformStart() const { return m_PerformStart; }
    uint64_t GetPerformTime() const { return m_PerformTime; }
    uint64_t GetTimeSlicedTime() const { return m_TimeSlicedTime; }
    void SetPerformStart(uint64_t ticks) { m_PerformStart = ticks; }
    void SetPerformTime(uint64_t ticks) { m_PerformTime = ticks; }
    void AddTimeSlicedTime(uint64_t ticks) { m_TimeSlicedTime += ticks; }

protected:
    std::atomic<int32_t> m_State{kOperationQueued};
    uint64_t m_PerformStart = 0;
    uint64_t m_TimeSlicedTime = 0;
    uint64_t m_PerformTime = 0;
    int32_t m_Priority = 0;
    std::atomic<float> m_Progress{0.0f};
};

// The general load: an object list read on the loading thread and
// integrated through the time slices.
class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation(MemLabelId label, MemLabelId listLabel);
    ~LoadOperation() override;

    bool IsDone() override;
    float GetProgress() override;
    int GetPriority() override;
    void SetPriority(int priority) override;
    bool GetAllowSceneActivation() override { return true; }
    void SetAllowSceneActivation(bool) override {}

    void ReportTimings(float, float, float, float) override {}
    // Loads the listed objects (progress to 0.9), hands them to the time
    // slices, empties the list; progress 1.
    void Perform() override;
    // The queues, then, once the operation has performed, the objects their
    // full queue could not take.
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    // Frees the time-slice queues.
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return false; }
    bool CanPerformWhileObjectsLoading() override { return true; }
    const char* GetDebugName() override { return ""; }

    dynamic_array<int32_t>& GetInstanceIDsToLoad() { return m_InstanceIDs; }
    TimeSliceAwakeFromLoadQueue& GetTimeSliceQueue() { return m_TimeSliceQueue; }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

protected:
    // Moves every read object that awaits integration into the instance-id
    // queue; those it refuses wait in the dropped list.
    void QueueLoadedObjectsForTimeSlices();

    dynamic_array<int32_t> m_InstanceIDs;
    TimeSliceAwakeFromLoadQueue m_TimeSliceQueue;
    // Handed out by the sweep, so no later sweep finds them again: written
    // by the loading thread while it performs, integrated by the main thread
    // after the queues once the operation has performed.
    dynamic_array<int32_t> m_DroppedInstanceIDs;
    uint64_t m_DroppedIntegrated = 0;
};
