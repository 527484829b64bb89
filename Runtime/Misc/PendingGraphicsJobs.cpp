#include "Runtime/Misc/PendingGraphicsJobs.h"

void FinishPendingGraphicsJobs()
{
    // No graphics device exists in this build, so no job fence is outstanding.
}
