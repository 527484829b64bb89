/*
 * Sizes and allocates zero-filled picture memory by pixel format, and moves pixels between that
 * memory and an optional backing. Creation works out the row length and total size before the
 * constructor allocates. A lock pulls the backing's picture into the rows; changes go back only
 * through an unlock without the read-only flag.
 */
#include "Platform/Media/MediaPixelBuffer.h"

namespace
{
// Every row is padded to a multiple of 16 bytes.
uint32_t AlignedRow(uint64_t bytes)
{
    // Adds 15, then clears the low four bits: 20 bytes become 32, and 32 stay 32.
    return static_cast<uint32_t>((bytes + 15) & ~uint64_t(15));
}
} // namespace

MediaPixelBuffer* MediaPixelBuffer::Create(uint32_t width, uint32_t height, uint32_t pixelFormat)
{
    // Larger than any texture a device takes.
    constexpr uint32_t kMaxSide = 16384;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    uint32_t bytesPerRow = 0;
    size_t size = 0;
    switch (pixelFormat)
    {
    case kMediaPixelFormat32BGRA:
        bytesPerRow = AlignedRow(uint64_t(width) * 4);
        size = size_t(bytesPerRow) * height;
        break;
    case kMediaPixelFormatDepthFloat16:
        bytesPerRow = AlignedRow(uint64_t(width) * 2);
        size = size_t(bytesPerRow) * height;
        break;
    case kMediaPixelFormat420YpCbCr8BiPlanarVideoRange:
        // The luma plane, then the interleaved chroma plane at half height.
        bytesPerRow = AlignedRow(width);
        // An odd height rounds the chroma rows up: 5 × 3 gives 16-byte rows, 48 bytes of luma and
        // 2 × 16 of chroma, 80 in all.
        size = size_t(bytesPerRow) * height + size_t(bytesPerRow) * ((height + 1) / 2);
        break;
    default:
        return nullptr;
    }
    return new MediaPixelBuffer(width, height, pixelFormat, bytesPerRow, size);
}

MediaPixelBuffer::MediaPixelBuffer(uint32_t width, uint32_t height, uint32_t pixelFormat, uint32_t bytesPerRow, size_t size)
    : m_Width(width), m_Height(height), m_PixelFormat(pixelFormat), m_BytesPerRow(bytesPerRow), m_Bytes(size, 0)
{
}

void MediaPixelBuffer::LockBaseAddress(uint32_t)
{
    // Runs whatever the flags, so a writer that changes a few rows hands the rest back intact.
    if (m_Backing.read)
        m_Backing.read(m_Backing.context, *this);
}

void MediaPixelBuffer::UnlockBaseAddress(uint32_t flags)
{
    if (m_Backing.write && !(flags & kMediaPixelBufferLockReadOnly))
        m_Backing.write(m_Backing.context, *this);
}

MediaSampleBuffer::MediaSampleBuffer(MediaPixelBuffer* image, const MediaTime& presentationTime)
    : m_Image(MediaRetain(image)), m_PresentationTime(presentationTime)
{
}

MediaSampleBuffer::~MediaSampleBuffer()
{
    MediaRelease(m_Image);
}
