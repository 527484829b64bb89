/*
 * Syncs the real graphics device's pending jobs when a device exists.
 */
#include "Runtime/Misc/PendingGraphicsJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void FinishPendingGraphicsJobs()
{
    if (IsGfxDeviceCreated())
        GetRealGfxDevice().SyncPendingJobs();
}
