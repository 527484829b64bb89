/*
 * Measures a camera frame and copies it, converted, into a caller's buffer. Both paths size rows
 * through RowBytes and read the frame through the virtual queries, so a back end that overrides
 * those gets both.
 */
#include "Runtime/Graphics/WebCamTexture.h"
#include <limits>
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Utilities/LogAssert.h"

namespace WebCamTextureRead
{
// Row bytes in 64 bits: a wide frame of a wide format passes 32 bits.
uint64_t RowBytes(int32_t width, int32_t format)
{
    // The cast comes before the multiplication to keep the product in 64 bits. A width of 0 or
    // less gives 0, which GetPixelsToBuffer turns into a failure.
    return width > 0 ? uint64_t(width) * GetBytesPerPixel(format) : 0;
}

void LogWebCamError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, __FILE__, line));
}
} // namespace WebCamTextureRead

uint64_t WebCamTexture::GetImageDataSize() const
{
    if (GetImageData() == nullptr || GetDataHeight() < 1)
        return 0;
    return uint64_t(GetDataHeight()) * WebCamTextureRead::RowBytes(GetDataWidth(), GetDataFormat());
}

bool WebCamTexture::GetPixelsToBuffer(int32_t destinationFormat, uint8_t* buffer, size_t bufferBytes) const
{
    using namespace WebCamTextureRead;
    if (!IsPlaying())
    {
        LogWebCamError("Cannot get pixels when webcam is not running", __LINE__);
        return false;
    }
    const int32_t width = GetDataWidth(), height = GetDataHeight();
    const uint64_t rowBytes = RowBytes(width, destinationFormat);
    const uint64_t sourceRowBytes = RowBytes(width, GetDataFormat());
    // Dividing avoids a product that could overflow: 10 rows into 1005 bytes allow 100 bytes each,
    // so 101 is refused. The height test guards the division.
    if (height > 0 && rowBytes > uint64_t(bufferBytes) / uint64_t(height))
    {
        LogWebCamError("Buffer is too small to get image data", __LINE__);
        return false;
    }
    // Views address rows with 32-bit pitches.
    constexpr uint64_t kMaxRowBytes = uint64_t(std::numeric_limits<int32_t>::max());
    const uint8_t* frame = GetImageData();
    // These cases fail without a log entry.
    if (frame == nullptr || buffer == nullptr || height < 1 || rowBytes == 0 || rowBytes > kMaxRowBytes ||
        sourceRowBytes > kMaxRowBytes)
        return false;
    const ImageReference source(width, height, int32_t(sourceRowBytes), GetDataFormat(), const_cast<uint8_t*>(frame));
    ImageReference destination(width, height, int32_t(rowBytes), destinationFormat, buffer);
    // Both images have the same size, so only the format changes.
    destination.BlitImage(source, kScaleNone);
    return true;
}
