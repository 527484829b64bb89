// The visual-effects manager's unit: its markers, event names, shader
// property slots and default buffer descriptions.
#include "Modules/VFX/VFXStub.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr uint16_t kVFXCategory = 28;
constexpr uint16_t kVFXMarkerFlags = 8;
}

// Shared with the particle-system unit, which appends its markers.
extern ProfilerMarker gVFXParticleMarkers[kVFXMarkerCount - 9];

namespace
{
ProfilerMarker gVFXManagerMarkers[9] = {
    {kVFXCategory, "VFX.Update", kVFXMarkerFlags},
    {kVFXCategory, "VFX.ProcessCamera", kVFXMarkerFlags},
    {kVFXCategory, "VFX.FillIndirectRenderArgs", kVFXMarkerFlags},
    {kVFXCategory, "VFX.CopyBuffer", kVFXMarkerFlags},
    {kVFXCategory, "VFX.InitializeDeadListBuffer", kVFXMarkerFlags},
    {kVFXCategory, "VFX.ZeroInitializeBuffer", kVFXMarkerFlags},
    {kVFXCategory, "VFX.SortBuffer", kVFXMarkerFlags},
    {kVFXCategory, "VFX.NotifyModifiedAsset", kVFXMarkerFlags},
    {kVFXCategory, "VFX.NotifyDeletedAsset", kVFXMarkerFlags},
};

FastPropertyName gVFXPlayEvent;
FastPropertyName gVFXStopEvent;
// Shader properties the manager would bind; never resolved here.
[[maybe_unused]] FastPropertyName gVFXManagerProperties[4];

// A second record of three arrays, kept as the first.
struct VFXGPUBufferDesc : VFXBufferDesc
{
    VFXGPUBufferDesc() : counters(kMemDefault), strides(kMemDefault) {}
    dynamic_array<uint32_t> counters;
    dynamic_array<uint32_t> strides;
};
const VFXGPUBufferDesc kDefaultVFXGPUBufferDesc;
const core::string kVFXEmptyNames[10];

void InternVFXEventNames(void*)
{
    gVFXPlayEvent.Init("OnPlay");
    gVFXStopEvent.Init("OnStop");
}
} // namespace

const VFXCPUBufferDesc kDefaultVFXCPUBufferDesc;

const ProfilerMarker& GetVFXMarker(size_t index)
{
    if (index < 9)
        return gVFXManagerMarkers[index];
    return gVFXParticleMarkers[index < kVFXMarkerCount ? index - 9 : 0];
}

const FastPropertyName& GetVFXPlayEventName()
{
    return gVFXPlayEvent;
}

const FastPropertyName& GetVFXStopEventName()
{
    return gVFXStopEvent;
}

// After the property-name table (order 0).
static StaticInitCleanupEntry gVFXEventNamesStaticInit(&InternVFXEventNames, nullptr, 1);
