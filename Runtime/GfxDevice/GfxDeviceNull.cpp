#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

const char* GetGfxDeviceCallName(GfxDeviceCallKind kind)
{
    switch (kind)
    {
        case GfxDeviceCallKind::kFinishPendingGraphicsJobs: return "FinishPendingGraphicsJobs";
        case GfxDeviceCallKind::kSyncRendering: return "SyncRendering";
        case GfxDeviceCallKind::kInvalidateState: return "InvalidateState";
        case GfxDeviceCallKind::kReleaseDeviceResources: return "ReleaseDeviceResources";
        case GfxDeviceCallKind::kSetColorSpaceLinear: return "SetColorSpaceLinear";
        case GfxDeviceCallKind::kInsertPluginEvent: return "InsertPluginEvent";
        case GfxDeviceCallKind::kBeforePluginRender: return "BeforePluginRender";
        case GfxDeviceCallKind::kAfterPluginRender: return "AfterPluginRender";
    }
    return "?";
}

GfxDeviceNull::GfxDeviceNull() : GfxDevice(kGfxRendererNull), m_Calls(kMemGfxDevice) {}

void GfxDeviceNull::Record(GfxDeviceCallKind kind, uint64_t value)
{
    const GfxDeviceCall call{kind, value};
    m_Calls.push_back(call);
    if (m_Listener)
        m_Listener(call);
}

void GfxDeviceNull::FinishPendingGraphicsJobs() { Record(GfxDeviceCallKind::kFinishPendingGraphicsJobs); }
void GfxDeviceNull::SyncRendering() { Record(GfxDeviceCallKind::kSyncRendering); }
void GfxDeviceNull::InvalidateState() { Record(GfxDeviceCallKind::kInvalidateState); }
void GfxDeviceNull::ReleaseDeviceResources() { Record(GfxDeviceCallKind::kReleaseDeviceResources); }
void GfxDeviceNull::BeforePluginRender() { Record(GfxDeviceCallKind::kBeforePluginRender); }
void GfxDeviceNull::AfterPluginRender() { Record(GfxDeviceCallKind::kAfterPluginRender); }

void GfxDeviceNull::SetColorSpaceLinear(bool linear)
{
    GfxDevice::SetColorSpaceLinear(linear);
    Record(GfxDeviceCallKind::kSetColorSpaceLinear, linear ? 1 : 0);
}

void GfxDeviceNull::InsertPluginEvent(GfxPluginEventFunction callback, uint64_t value)
{
    if (!callback)
        return;
    Record(GfxDeviceCallKind::kInsertPluginEvent, value);
    callback(value, 0);
}
