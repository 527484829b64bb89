/*
 * Answers device calls without drawing, noting them as a kind and one number. Methods that hold
 * state update it before they call Record, so a listener that queries the device sees the new
 * value. Render surfaces are real objects that only lack storage, and they are created and freed
 * here.
 */
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A new call kind needs its own case here; a value without one gives "?".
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
        case GfxDeviceCallKind::kHandleInvalidState: return "HandleInvalidState";
        case GfxDeviceCallKind::kSetSRGBWrite: return "SetSRGBWrite";
        case GfxDeviceCallKind::kBeginFrame: return "BeginFrame";
        case GfxDeviceCallKind::kEndFrame: return "EndFrame";
        case GfxDeviceCallKind::kResetFrameStats: return "ResetFrameStats";
        case GfxDeviceCallKind::kSetActiveDisplay: return "SetActiveDisplay";
        case GfxDeviceCallKind::kSetStereoActiveEye: return "SetStereoActiveEye";
        case GfxDeviceCallKind::kPresentFrame: return "PresentFrame";
        case GfxDeviceCallKind::kFlushPresentIfTiming: return "FlushPresentIfTiming";
        case GfxDeviceCallKind::kSetBackBufferActive: return "SetBackBufferActive";
        case GfxDeviceCallKind::kCreateRenderSurface: return "CreateRenderSurface";
        case GfxDeviceCallKind::kDestroyRenderSurface: return "DestroyRenderSurface";
        case GfxDeviceCallKind::kDeleteTexture: return "DeleteTexture";
        case GfxDeviceCallKind::kSetRenderTargets: return "SetRenderTargets";
    }
    return "?";
}

GfxDeviceNull::GfxDeviceNull() : GfxDevice(kGfxRendererNull), m_Calls(kMemGfxDevice) {}

// The list is extended before the listener runs, so with recording on the listener finds its call
// as the last entry. It is handed the local copy, which stays valid even if it clears the list.
// The list grows until ClearRecordedCalls.
void GfxDeviceNull::Record(GfxDeviceCallKind kind, uint64_t value)
{
    const GfxDeviceCall call{kind, value};
    if (m_Recording)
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
    // The base class holds the colour space, so it is set there before the call is recorded.
    GfxDevice::SetColorSpaceLinear(linear);
    Record(GfxDeviceCallKind::kSetColorSpaceLinear, linear ? 1 : 0);
}

void GfxDeviceNull::InsertPluginEvent(GfxPluginEventFunction callback, uint64_t value)
{
    // A null callback is dropped without a record.
    if (!callback)
        return;
    // Recorded before the callback runs, so device calls made inside the callback follow this
    // entry in the list.
    Record(GfxDeviceCallKind::kInsertPluginEvent, value);
    callback(value, 0);
}

// A recoverable device becomes valid again; any other keeps its state, so a valid one still
// returns true and an invalid one false. The recorded value is the state after the attempt.
bool GfxDeviceNull::HandleInvalidState()
{
    if (m_Recoverable)
        m_Valid = true;
    Record(GfxDeviceCallKind::kHandleInvalidState, m_Valid ? 1 : 0);
    return m_Valid;
}

void GfxDeviceNull::SetSRGBWrite(bool enabled)
{
    m_SRGBWrite = enabled;
    Record(GfxDeviceCallKind::kSetSRGBWrite, enabled ? 1 : 0);
}

void GfxDeviceNull::BeginFrame()
{
    m_InsideFrame = true;
    Record(GfxDeviceCallKind::kBeginFrame);
}

void GfxDeviceNull::EndFrame()
{
    m_InsideFrame = false;
    Record(GfxDeviceCallKind::kEndFrame);
}

void GfxDeviceNull::ResetFrameStats() { Record(GfxDeviceCallKind::kResetFrameStats); }

void GfxDeviceNull::SetActiveDisplay(int32_t displayIndex)
{
    m_ActiveDisplay = displayIndex;
    // The conversion extends the sign, so display -1 is recorded as 0xFFFFFFFFFFFFFFFF.
    Record(GfxDeviceCallKind::kSetActiveDisplay, static_cast<uint64_t>(displayIndex));
}

void GfxDeviceNull::SetStereoActiveEye(int32_t eye)
{
    m_Eye = eye;
    // A negative eye is extended in the same way as a negative display.
    Record(GfxDeviceCallKind::kSetStereoActiveEye, static_cast<uint64_t>(eye));
}

void GfxDeviceNull::PresentFrame()
{
    // The count is kept apart from the call list, so it still advances with recording off and
    // survives ClearRecordedCalls.
    ++m_Presents;
    Record(GfxDeviceCallKind::kPresentFrame);
}

// The null device's present timing is "after the frame's end" (1): timing 0 presents nothing.
void GfxDeviceNull::FlushPresentIfTiming(int32_t timing)
{
    // Whatever the timing, this leaves m_Presents alone; only PresentFrame raises it.
    Record(GfxDeviceCallKind::kFlushPresentIfTiming, static_cast<uint64_t>(timing));
}

void GfxDeviceNull::SetBackBufferActive() { Record(GfxDeviceCallKind::kSetBackBufferActive); }

// Makes a surface that has its size, sample count and flags but no storage behind it. The caller
// owns it and must return it through DestroyRenderSurface.
RenderSurfaceBase* GfxDeviceNull::CreateRenderSurfaceWithoutStorage(bool color, const RenderSurfaceDesc& desc)
{
    void* memory = AllocateMemory(sizeof(RenderSurfaceBase), alignof(RenderSurfaceBase), kMemGfxDevice, 0,
                                  "Runtime/GfxDevice/GfxDeviceNull", __LINE__);
    RenderSurfaceBase* surface = new (memory) RenderSurfaceBase();
    surface->colorSurface = color;
    // Sizes are kept in 16 bits, so width and height must not exceed 65535. The scaled size starts
    // equal to the full size.
    surface->width = surface->scaledWidth = static_cast<uint16_t>(desc.width);
    surface->height = surface->scaledHeight = static_cast<uint16_t>(desc.height);
    // A sample count of 0 or less becomes 1, so the surface has at least one sample.
    surface->samples = static_cast<uint8_t>(desc.samples < 1 ? 1 : desc.samples);
    // The no-storage flag is added to the caller's flags, which are kept.
    surface->flags = desc.flags | kSurfaceNoStorage;
    Record(GfxDeviceCallKind::kCreateRenderSurface, color ? 1 : 0);
    return surface;
}

// Null is ignored and leaves no record.
void GfxDeviceNull::DestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    Record(GfxDeviceCallKind::kDestroyRenderSurface);
    // The object was built by placement new in allocated memory, so the destructor is called by
    // hand and the block is freed under the label it was allocated with.
    surface->~RenderSurfaceBase();
    FreeMemory(surface, kMemGfxDevice);
}

void GfxDeviceNull::DeleteTexture(TextureID id)
{
    Record(GfxDeviceCallKind::kDeleteTexture, id);
}

void GfxDeviceNull::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Keeps the set-up for GetLastRenderTargets, since the record holds only the number of colour
    // surfaces.
    m_LastRenderTargets = setup;
    Record(GfxDeviceCallKind::kSetRenderTargets, static_cast<uint64_t>(setup.colorCount));
}
