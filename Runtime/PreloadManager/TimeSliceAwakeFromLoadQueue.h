#pragma once
// The objects a load operation's loading thread has read and the main thread
// still has to integrate in small time slices: the upload queue (objects whose
// data is still on its way to the GPU; each waits until its upload is done) and
// the queue of instance ids. One producer (the loading thread) and one
// consumer (the main thread).
#include <cstdint>
#include "Runtime/Graphics/AsyncUploadTypes.h"
#include "Runtime/PreloadManager/SingleProducerBlockQueue.h"

struct AsyncUploadRecord
{
    AsyncUploadHandle upload;
    int32_t instanceID = 0;
};

class TimeSliceAwakeFromLoadQueue
{
public:
    // Each queue holds at most maxCapacity entries (its blocks start at 1024
    // entries and double).
    explicit TimeSliceAwakeFromLoadQueue(uint64_t maxCapacity = SingleProducerBlockQueue<int32_t>::kDefaultMaxCapacity);

    // Producer. False when the entry was dropped (the queue is full or out of memory).
    bool AddUpload(const AsyncUploadHandle& upload, int32_t instanceID);
    bool AddInstanceID(int32_t instanceID);

    // Consumer: integrates queued objects (removed from the persistent manager's
    // loading set, then awoken with mode 3) while the rounded milliseconds since
    // the call stay below the budget; uploads first. Stops early at an upload
    // that is not done or when the loading set is busy. True when both
    // queues are empty.
    bool IntegrateTimeSliced(int32_t budgetMs);
    bool IsEmpty();
    void Free();

    SingleProducerBlockQueue<AsyncUploadRecord>& GetUploadQueue() { return m_Uploads; }
    SingleProducerBlockQueue<int32_t>& GetInstanceIDQueue() { return m_InstanceIDs; }

private:
    SingleProducerBlockQueue<AsyncUploadRecord> m_Uploads;
    SingleProducerBlockQueue<int32_t> m_InstanceIDs;
};

// Rounded milliseconds between two tick readings.
int32_t ElapsedMillisecondsRounded(uint64_t startTicks, uint64_t nowTicks);
float TicksToMilliseconds(uint64_t ticks);
