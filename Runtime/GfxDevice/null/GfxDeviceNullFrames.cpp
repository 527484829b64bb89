// The null device's frame operations: the frame's begin, end and present, its
// screenshots and reads, the render targets, the colour space and the displays.
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceErrors.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/Format.h"

void GfxDeviceNull::BeginFrame()
{
    m_Flags.insideFrame = true;
    m_Flags.stateDirty = true;
    Log(Line(GfxDeviceOp::kBeginFrame));
}

void GfxDeviceNull::EndFrame()
{
    m_Flags.insideFrame = false;
    m_Flags.stateDirty = true;
    Log(Line(GfxDeviceOp::kEndFrame));
}

// Closes the frame in a fixed order: the counters rise, the present is logged, the log's frame
// ends, and then the fence pool is updated if there is one.
void GfxDeviceNull::PresentFrame()
{
    ++m_Presents;
    // Fences inserted before this present keep the old number and later ones get the next: with
    // the counter at 7, those before carry 7 and those after carry 8.
    ++m_FenceSubmitting;
    Log(Line(GfxDeviceOp::kPresentFrame));
    // Comes after the present's own line, so that line is still folded into the hash of the frame
    // it ends.
    m_Log.EndFrame();
    if (GPUFencePool* fences = GetGPUFencePool())
        fences->Update(*this);
}

bool GfxDeviceNull::HandleInvalidState()
{
    // A device not marked recoverable keeps its state: it returns false if it was invalid, and
    // true if it was valid all along.
    if (m_Recoverable)
        m_Valid = true;
    Log(Line(GfxDeviceOp::kHandleInvalidState).Bool(m_Valid));
    return m_Valid;
}

void GfxDeviceNull::FinishRendering()
{
    Log(Line(GfxDeviceOp::kFinishRendering));
}

// Fills the caller's buffer with zeros, four bytes a pixel, so it must hold width * height * 4
// bytes: 640 by 480 clears 1228800. The call is logged before its arguments are tested, so a
// refused one leaves a line too.
bool GfxDeviceNull::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    Log(Line(GfxDeviceOp::kCaptureScreenshot).Int(left).Int(bottom).Int(width).Int(height).Pointer(rgba32));
    if (!rgba32 || width <= 0 || height <= 0)
        return false;
    // Widened before multiplying: 32768 * 16384 * 4 is 2147483648, one more than an int32_t can
    // hold.
    std::memset(rgba32, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return true;
}

// The render target reads as zeros: the rectangle of the image they land in
// is cleared.
bool GfxDeviceNull::ReadPixels(ImageReference& dst, int32_t left, int32_t bottom, int32_t width, int32_t height, int32_t destX,
                               int32_t destY)
{
    Log(Line(GfxDeviceOp::kReadPixels).Int(left).Int(bottom).Int(width).Int(height).Int(destX).Int(destY));
    ImageReference area = dst.SubRect(destX, destY, width, height);
    if (!area.GetPixels())
        return false;
    // The extent comes from the sub-rectangle itself rather than from the requested width and
    // height. An area 10 pixels wide at 4 bytes a pixel clears 40 bytes in each row.
    const size_t rowBytes = size_t(area.GetWidth()) * GetBytesPerPixel(area.GetFormat());
    // Rows are stepped by the whole image's row size but cleared just for the area's width, so the
    // pixels to its left and right keep their values. One memset over the block would wipe them.
    for (int32_t row = 0; row < area.GetHeight(); ++row)
        std::memset(area.GetPixels() + size_t(row) * size_t(dst.GetRowBytes()), 0, rowBytes);
    return true;
}

// Logs both surfaces and the rectangle; no pixels are copied.
void GfxDeviceNull::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                                          int32_t height)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kGrabIntoRenderTexture);
    Surface(line, color.object);
    Surface(line, depth.object);
    Log(line.Int(x).Int(y).Int(width).Int(height));
}

void GfxDeviceNull::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    Log(Line(GfxDeviceOp::kResetFrameStats));
}

void GfxDeviceNull::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    Log(Line(GfxDeviceOp::kSetGlobalDepthBias).Float(bias).Float(slopeBias));
}

// Runs the callback at once with (value, 0): the null device has no command queue.
void GfxDeviceNull::InsertCustomMarkerCallback(GfxPluginEventFunction callback, uint64_t value)
{
    // A null callback leaves no line either.
    if (!callback)
        return;
    // Logged before the callback runs, so lines caused by the callback follow the marker's.
    Log(Line(GfxDeviceOp::kInsertCustomMarkerCallback).Uint(value));
    callback(value, 0);
}

void GfxDeviceNull::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    // The setup is kept whole, while the loop below stops at kMaxColorAttachments even if
    // colorCount is larger.
    m_Targets = setup;
    GfxNullLogLine line = Line(GfxDeviceOp::kSetRenderTargetsImpl);
    line.Int(setup.colorCount);
    for (int32_t i = 0; i < setup.colorCount && i < kMaxColorAttachments; ++i)
        Surface(line, setup.color[i]).Uint(setup.colorLoad[i]).Uint(setup.colorStore[i]);
    Surface(line, setup.depth).Uint(setup.depthLoad).Uint(setup.depthStore);
    Log(line.Int(setup.mipLevel).Int(setup.cubemapFace).Int(setup.depthSlice));
}

void GfxDeviceNull::SetColorSpaceLinear(bool linear)
{
    GfxDevice::SetColorSpaceLinear(linear);
    Log(Line(GfxDeviceOp::kSetColorSpaceLinear).Bool(linear));
}

// The interval is logged and has no other effect. PresentFrame then adds its own line and ends the
// frame, so one call leaves two lines in the same frame's hash.
void GfxDeviceNull::PresentFrameWithInterval(int32_t interval)
{
    Log(Line(GfxDeviceOp::kPresentFrameWithInterval).Int(interval));
    PresentFrame();
}

// Reports false for every display, since nothing is recreated.
bool GfxDeviceNull::RecreateBackBuffer(int32_t displayIndex)
{
    Log(Line(GfxDeviceOp::kRecreateBackBuffer).Int(displayIndex));
    return false;
}

void GfxDeviceNull::SetActiveDisplay(int32_t displayIndex)
{
    m_ActiveDisplay = displayIndex;
    Log(Line(GfxDeviceOp::kSetActiveDisplay).Int(displayIndex));
}

void GfxDeviceNull::SetStereoActiveEye(int32_t eye)
{
    m_Eye = eye;
    Log(Line(GfxDeviceOp::kSetStereoActiveEye).Int(eye));
}

int32_t GfxDeviceNull::FlushPresentIfTiming(int32_t timing)
{
    Log(Line(GfxDeviceOp::kFlushPresentIfTiming).Int(timing));
    return GfxDevice::FlushPresentIfTiming(timing);
}

void GfxDeviceNull::SetBackBufferActive()
{
    Log(Line(GfxDeviceOp::kSetBackBufferActive));
}
