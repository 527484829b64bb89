// The client's render passes. Without native passes (the graphics caps) the
// base emulates them through render-target changes, which the client records;
// with them the pass itself goes to the real device.
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxRenderPassCommand.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
bool HasNativeRenderPasses()
{
    return GetGraphicsCaps().hasNativeRenderPass;
}
} // namespace

void GfxDeviceClient::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    if (!HasNativeRenderPasses())
        return GfxDevice::BeginRenderPassImpl(setup);
    if (Writes(kGfxCmd_BeginRenderPassImpl))
    {
        GfxCommandWriter writer(*m_CurrentStream);
        return WriteRenderPassCommand(writer, setup);
    }
    // The real device checks the pass as it would its own.
    RenderPassSetup real = setup;
    for (RenderPassAttachment& attachment : real.attachments)
    {
        RenderSurfaceBase* record = attachment.surface;
        attachment.surface = RealSurfaceOf(record);
        if (record && attachment.surface && record != attachment.surface)
            attachment.surface->resolveSurface = RealSurfaceOf(record->resolveSurface);
    }
    m_Real->BeginRenderPass(real);
}

void GfxDeviceClient::NextSubPassImpl()
{
    if (!HasNativeRenderPasses())
        return GfxDevice::NextSubPassImpl();
    if (!Writes(kGfxCmd_NextSubPassImpl))
        return m_Real->NextSubPass();
    WriteEmpty(kGfxCmd_NextSubPassImpl, true);
}

void GfxDeviceClient::EndRenderPassImpl()
{
    if (!HasNativeRenderPasses())
        return GfxDevice::EndRenderPassImpl();
    if (!Writes(kGfxCmd_EndRenderPassImpl))
        return m_Real->EndRenderPass();
    WriteEmpty(kGfxCmd_EndRenderPassImpl, true);
}
