#include "Modules/XR/Stats/XRStats.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<XRStats> gXRStats(kMemVR, "XR", "XRStats", RuntimeStaticCreation::kOnFirstUse);
}

XRStats& GetXRStats()
{
    return *gXRStats;
}
