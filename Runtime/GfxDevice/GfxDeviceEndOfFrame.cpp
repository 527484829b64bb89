// The graphics work of the end of each frame, run at the device's present
// timing point after the pending jobs are synced.
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
// Named for the profiler even where nothing of the device layer opens them.
ProfilerMarker gRenderLoopDeviceIdleMarker(kProfilerCategoryRender, "RenderLoopDevice.Idle");
ProfilerMarker gWaitForRenderJobsMarker(kProfilerCategoryRender, "WaitForRenderJobs");
ProfilerMarker gEndGraphicsJobsMarker(kProfilerCategoryRender, "EndGraphicsJobs");
ProfilerMarker gEndDynamicVBOFrameMarker(kProfilerCategoryRender, "EndDynamicVBOFrame");
ProfilerMarker gWaitForAsyncUploadMarker(kProfilerCategoryLoading, "Texture.WaitForAsyncUpload");
}

void GfxDevice::EndOfFrameGraphicsWork(GfxDevice& device)
{
    // The per-thread dynamic buffers persist across frames; the frame's
    // temporary geometry buffers go back when its geometry jobs are complete.
    GeometryJobTasks& tasks = GetGeometryJobTasks();
    tasks.EndFrame(device);
    device.InvokeDeviceCallbacks();
    tasks.InsertCPUFence(device);
}
