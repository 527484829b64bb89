/*
 * Acts on each requested bit independently, so one call can do several kinds of reload and a call
 * with none of the known bits does nothing. Each render-texture reload also appends an entry to a
 * static list, which grows until the clear function empties it.
 */
#include "Runtime/GfxDevice/GraphicsResourceReload.h"
#include "Runtime/GfxDevice/DeviceContentLostCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
dynamic_array<GraphicsResourceReloadCall>& RecordedReloadCalls()
{
    static dynamic_array<GraphicsResourceReloadCall> sCalls(kMemGfxDevice);
    return sCalls;
}
} // namespace

void ReloadGraphicsResources(uint32_t flags)
{
    if (flags & kReloadTextures)
        Texture::ReuploadAll(true, true, false);
    if (flags & kReloadShaders)
        SubmitLogEntry(MakeLogEntry("Cannot reload shaders on this platform", kLogModeLog, __FILE__, __LINE__));
    if (flags & kReloadRenderTextures)
    {
        // Without a device only this step is skipped; the entry is still recorded and the
        // listeners are still called.
        if (IsGfxDeviceCreated())
            GetGfxDevice().SetBackBufferActive();
        RecordedReloadCalls().push_back(GraphicsResourceReloadCall::kRecreateAllRenderTextures);
        GetDeviceContentLostCallbacks().Invoke();
    }
}

const dynamic_array<GraphicsResourceReloadCall>& GetRecordedGraphicsResourceReloadCalls()
{
    return RecordedReloadCalls();
}

void ClearRecordedGraphicsResourceReloadCalls()
{
    RecordedReloadCalls().clear();
}
