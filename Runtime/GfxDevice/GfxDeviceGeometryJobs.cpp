// The device's geometry-job operations: every back end shares them, and the
// threaded client forwards them so that they run on the real device's thread.
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"

void GfxDevice::ScheduleGeometryJobs(JobFunc job, const GeometryJobInstruction* instructions, int32_t count, const JobFence* dependsOn)
{
    GetGeometryJobTasks().ScheduleGeometryJobs(*this, job, instructions, count, dependsOn);
}

// No device is passed on here, unlike in the other two scheduling calls.
void GfxDevice::ScheduleGeometryMemoryJobs(JobFunc job, GeometryJobFenceCallback fenceCallback,
                                           const GeometryJobMemoryInstruction* instructions, int32_t count)
{
    GetGeometryJobTasks().ScheduleGeometryMemoryJobs(job, fenceCallback, instructions, count);
}

// The result is 0 in every case and tells nothing about the jobs; the caller waits through the
// fence it passed in.
int32_t GfxDevice::ScheduleDynamicVBOGeometryJobs(GeometryJobFence fence, JobForEachFunc itemJob, JobFunc combine,
                                                  GeometryJobFenceCallback fenceCallback, void* userData, uint32_t itemCount,
                                                  const GeometryBufferHandle& vertexChunk, const GeometryBufferHandle& indexChunk)
{
    GetGeometryJobTasks().ScheduleDynamicVBOGeometryJobs(*this, fence, itemJob, combine, fenceCallback, userData, itemCount, vertexChunk,
                                                         indexChunk);
    return 0;
}

// Completes the fence's jobs and resets the caller's variable, so putting the same variable again
// returns at once. DrawDynamicBuffers calls this before it uses its chunks.
void GfxDevice::PutGeometryJobFence(GeometryJobFence& fence)
{
    if (fence == kNoGeometryJobFence)
        return;
    GetGeometryJobTasks().CompleteFence(*this, fence);
    fence = kNoGeometryJobFence;
}

// Works by a count of fences, not by a handle, so it resets no caller's fence variable as
// PutGeometryJobFence does.
void GfxDevice::EndGeometryJobFrame(uint32_t fenceCount)
{
    GetGeometryJobTasks().CompleteFences(*this, fenceCount);
}
