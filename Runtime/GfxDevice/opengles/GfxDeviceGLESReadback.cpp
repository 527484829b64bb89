// The OpenGL ES device's read-backs and grabs: the pending target is bound,
// then the frame buffer manager moves the pixels.
#include <cinttypes>
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kReadbackSourceFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";
constexpr int32_t kTextureFormatRGBA32 = 4;

// The rectangle's rows at the destination offset lie inside the image's pixels.
bool ImageHolds(const ImageReference& image, int32_t width, int32_t height, int32_t destX, int32_t destY)
{
    const uint64_t pixelBytes = GetBytesPerPixel(image.GetFormat());
    // These checks come before the casts below: a negative offset or stride would turn into a huge
    // unsigned number, and a height of 0 would underflow the row count.
    if (!image.GetPixels() || pixelBytes == 0 || width <= 0 || height <= 0 || destX < 0 || destY < 0 || image.GetRowBytes() <= 0)
        return false;
    const uint64_t rowBytes = static_cast<uint64_t>(image.GetRowBytes());
    const uint64_t rowEnd = (static_cast<uint64_t>(destX) + static_cast<uint64_t>(width)) * pixelBytes;
    // The last row needs only its used part, not a full stride. For 4 x 2 pixels of 4 bytes at (1,
    // 1) with 32 bytes a row, rowEnd is 20 and needed is (1 + 2 - 1) * 32 + 20 = 84. The sums are
    // 64-bit, so large sizes do not wrap.
    const uint64_t needed = (static_cast<uint64_t>(destY) + static_cast<uint64_t>(height) - 1) * rowBytes + rowEnd;
    // The first test keeps a row from running into the next one, which the total alone would not
    // notice.
    return rowEnd <= rowBytes && needed <= image.GetByteCount();
}
} // namespace

bool GfxDeviceGLES::ReadPixels(ImageReference& dst, int32_t left, int32_t bottom, int32_t width, int32_t height, int32_t destX,
                               int32_t destY)
{
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (!frameBuffer)
        return false;
    // Checked before any target is bound, so a refused read leaves the GL state alone.
    if (!ImageHolds(dst, width, height, destX, destY))
    {
        SubmitLogEntry(MakeLogEntry(Format("ReadPixels: %d x %d pixels at (%d, %d) do not fit the %d x %d image of %d bytes a row; nothing was read",
                                           width, height, destX, destY, dst.GetWidth(), dst.GetHeight(), dst.GetRowBytes())
                                        .c_str(),
                                    kLogModeError, kReadbackSourceFile, __LINE__));
        return false;
    }
    frameBuffer->PrepareForRender(false);
    return frameBuffer->ReadPixels(dst, left, bottom, width, height, destX, destY);
}

// Wraps the caller's memory as a tightly packed image. The buffer's size is not passed on, so the
// caller must supply width * height * 4 bytes: 640 x 480 needs 1228800.
bool GfxDeviceGLES::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    ImageReference image(width, height, width * 4, kTextureFormatRGBA32, rgba32);
    return ReadPixels(image, left, bottom, width, height, 0, 0);
}

// Only the colour surface is filled; the second handle is ignored. A missing surface or a back
// buffer as destination makes the call do nothing.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int32_t x, int32_t y, int32_t width, int32_t height)
{
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (!frameBuffer || !color.object || color.object->backBuffer)
        return;
    frameBuffer->PrepareForRender(false);
    frameBuffer->GrabIntoRenderTexture(*static_cast<RenderSurfaceGLES*>(color.object), x, y, width, height);
}
