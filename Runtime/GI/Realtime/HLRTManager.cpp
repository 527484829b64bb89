/*
 * Turns engine settings into what the update manager is built from. The active tier's CPU usage
 * becomes a worker count, from which the caller makes a thread group; that group, the irradiance
 * format and the lightmaps mode then go into one property record.
 */
#include "Runtime/GI/Realtime/HLRTManager.h"
#include <algorithm>
#include "Platform/GI/GIAllocation.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/GIIrradianceFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"

namespace
{
// Solve type by lightmaps mode: directional (1) solves the directionality too.
constexpr int32_t kSolveTypeByLightmapsMode[] = {0, 1, 0, 0};
}

GISystemBase* HLRTManager::CreateSystem()
{
    return GINew<AtlasedSystem>("AtlasedSystem");
}

// The product is truncated, not rounded: 25 percent of 8 processors gives 2 threads, 25 percent of
// 6 gives 1.5 and so 1. Usage above 100 counts as 100, and zero processors still give one thread.
int32_t CalculateGIWorkerThreadCountFor(int32_t cpuUsagePercent, int32_t processorCount)
{
    const float share = std::clamp(float(cpuUsagePercent) / 100.0f, 0.0f, 1.0f);
    const int32_t count = std::min(int32_t(share * float(processorCount)), processorCount);
    return count < 2 ? 1 : count;
}

int32_t CalculateGIWorkerThreadCount(int32_t processorCount)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    const int32_t usage = settings ? settings->GetTierSettings(GetGraphicsCaps().activeTier).realtimeGICPUUsage : 0;
    return CalculateGIWorkerThreadCountFor(usage, processorCount);
}

GIUpdateManagerProperties MakeHLRTManagerProperties(int32_t irradianceFormat, int32_t lightmapsMode, GIThreadGroup* threadGroup)
{
    GIUpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat = irradianceFormat == kGIIrradianceFormatRGB9E5 ? kGIIrradianceOutputRGB9E5 : kGIIrradianceOutputRGBM;
    properties.m_CubemapOutputFormat = 0;
    properties.m_OutputFormatByteOrder = 1;
    // Checked on both sides because the mode indexes the table: -1 or 4 would read outside its
    // four entries, and gets solve type 0 instead.
    const bool knownMode = lightmapsMode >= 0 && lightmapsMode < int32_t(sizeof(kSolveTypeByLightmapsMode) / sizeof(kSolveTypeByLightmapsMode[0]));
    properties.m_SolveType = knownMode ? kSolveTypeByLightmapsMode[lightmapsMode] : 0;
    properties.reservedAfterSolveType = 4;
    properties.m_ThreadGroup = threadGroup;
    properties.m_WorkerThreadAffinity = ~uint64_t(0);
    return properties;
}
