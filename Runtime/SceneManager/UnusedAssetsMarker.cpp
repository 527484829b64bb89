/*
 * Forwards marked instance IDs to whichever collector was last set; the pointer is borrowed, and
 * null makes marking a no-op.
 */
#include "Runtime/BaseClasses/UnusedAssetsMarker.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

namespace
{
GenericSlowGarbageCollector* gCollector = nullptr;
}

void MarkInstanceIDAsUsed(int32_t instanceID)
{
    if (gCollector)
        gCollector->MarkInstanceIDAsUsed(instanceID);
}

void SetUnusedAssetsCollector(GenericSlowGarbageCollector* collector)
{
    gCollector = collector;
}
