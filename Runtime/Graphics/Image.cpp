/*
 * Describes pixel rectangles by size, pitch, format and pointer, copies between them, and manages
 * the memory of those that own their pixels. ImageReference only borrows its pointer, while Image
 * allocates and frees it. The BlitImage methods, the copying Reshape and ConvertAndResize all go
 * through BlitImageFull, which picks a Blitter call or the filtered scaler from the offset and
 * mode. A null pixel pointer marks an image that cannot be used, even though its size and format
 * fields stay set, so code tests the pointer before touching pixels.
 */
#include "Runtime/GfxDevice/Image.h"
#include <algorithm>
#include <climits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/Graphics/ImageScaleFiltered.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
constexpr size_t kImageAlignment = 16;

// Rows wider than a 32-bit pitch can hold are not images (0).
int32_t TightRowBytes(int32_t width, int32_t format)
{
    // Computed in 64 bits so that the limit can be tested: 600,000,000 pixels of 4 bytes need
    // 2,400,000,000 bytes, above INT32_MAX, and give 0. CanOwnPixels then refuses the image.
    const int64_t bytes = width > 0 ? int64_t(width) * GetBytesPerPixel(format) : 0;
    return bytes <= INT32_MAX ? int32_t(bytes) : 0;
}

bool CanOwnPixels(int32_t width, int32_t height, int32_t format)
{
    return IsAddressableImage(width, height, format) && TightRowBytes(width, format) > 0;
}
} // namespace

bool IsAddressableImage(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0 || format <= 0)
        return false;
    // The ranges rely on the numeric order of the format constants, so renumbering them or adding
    // one inside a range changes what is accepted.
    return (format <= kTexFormatR16) || (format >= kTexFormatRGBA4444 && format <= kTexFormatRGBFloat) ||
           format == kTexFormatRG16 || format == kTexFormatR8 || format == kTexFormatABGR32 ||
           format == kTexFormatARGB1555;
}

void ImageReference::Init(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* pixels)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    // The other fields are kept even when the pixels are refused, so a valid width does not imply
    // a valid pointer.
    m_Pixels = IsAddressableImage(width, height, format) ? static_cast<uint8_t*>(pixels) : nullptr;
}

ImageReference ImageReference::SubRect(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (m_Pixels == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    // The origin is clamped into the image first, then the far edge, in 64 bits so that x0 + width
    // cannot overflow. In an image 10 wide, x 8 with width 5 gives x0 8 and w 2. The view keeps
    // the parent's pitch, since its rows lie in the parent's memory.
    const int64_t x0 = x < 0 ? 0 : std::min(x, m_Width);
    const int64_t y0 = y < 0 ? 0 : std::min(y, m_Height);
    const int32_t w = int32_t(std::max<int64_t>(0, std::min<int64_t>(x0 + width, m_Width) - x0));
    const int32_t h = int32_t(std::max<int64_t>(0, std::min<int64_t>(y0 + height, m_Height) - y0));
    return ImageReference(w, h, m_RowBytes, m_Format, m_Pixels + x0 * GetBytesPerPixel(m_Format) + y0 * m_RowBytes);
}

void ImageReference::BlitImage(const ImageReference& source, int32_t mode)
{
    BlitImageFull(*this, 0, 0, source, false, mode, false);
}

void ImageReference::BlitImage(int32_t x, int32_t y, const ImageReference& source)
{
    BlitImageFull(*this, x, y, source, false, kScaleNone, false);
}

void ImageReference::BlitImageBottomUp(int32_t x, int32_t y, const ImageReference& source)
{
    BlitImageFull(*this, x, y, source, false, kScaleNone, true);
}

void ImageReference::FlipRows()
{
    if (m_Pixels != nullptr)
        Blitter::FlipY(*this);
}

void ImageReference::FillColor(const ColorRGBA& color, int32_t clearMode)
{
    if (m_Pixels != nullptr)
        Blitter::Clear(*this, color, clearMode);
}

uint64_t ImageReference::GetByteCount() const
{
    return m_Height > 0 && m_RowBytes > 0 ? uint64_t(m_RowBytes) * uint64_t(m_Height) : 0;
}

void BlitImageFull(ImageReference& destination, int32_t x, int32_t y, const ImageReference& source, bool sRGB,
                   int32_t mode, bool flip)
{
    if (destination.GetPixels() == nullptr || source.GetPixels() == nullptr)
        return;
    // With an offset, mode and sRGB are ignored and the source is placed without scaling. An
    // offset of (0, 0) goes by mode instead, so kScaleNone must be passed there to avoid scaling.
    if (x != 0 || y != 0)
    {
        if (flip)
            Blitter::BlitRectFlipped(source, destination, x, y);
        else
            Blitter::BlitRect(source, destination, x, y);
        return;
    }
    if (mode < kScaleFiltered)
    {
        if (flip)
            Blitter::BlitFlipped(source, destination, mode);
        else
            Blitter::Blit(source, destination, mode);
        return;
    }
    // Unknown modes leave the destination unchanged, and flip is not applied either.
    if (mode > kScaleFiltered)
        return;
    // The filtered scaler has no flipped variant, so the finished result is flipped in place.
    BlitImageFiltered(destination, source, sRGB);
    if (flip)
        Blitter::FlipY(destination);
}

Image::Image(int32_t width, int32_t height, int32_t format)
{
    AllocatePixels(width, height, 0, format);
}

Image::~Image()
{
    FreePixels();
}

void Image::FreePixels()
{
    if (m_Pixels != nullptr)
        FreeMemory(m_Pixels, m_Label);
    // Cleared so that a later call, such as the one from the destructor, does not free the same
    // block twice.
    m_Pixels = nullptr;
}

uint8_t* Image::AllocateBuffer(uint64_t bytes) const
{
    return static_cast<uint8_t*>(AllocateMemory(size_t(bytes), kImageAlignment, m_Label, 0, __FILE__, __LINE__));
}

void Image::AllocatePixels(int32_t width, int32_t height, int32_t minimumRowBytes, int32_t format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    // The minimum can only widen a row: 3 pixels of 3 bytes take 9 bytes, and a minimum of 16
    // makes the pitch 16.
    m_RowBytes = std::max(TightRowBytes(width, format), minimumRowBytes);
    // GetByteCount reads the height and pitch, so they must be set first. The previous pointer is
    // overwritten without being freed, so the image must own no pixels here, as in the
    // constructor.
    m_Pixels = CanOwnPixels(width, height, format) ? AllocateBuffer(GetByteCount()) : nullptr;
}

void Image::Reshape(int32_t width, int32_t height, int32_t format, bool exactSize)
{
    // Must be taken before the fields change, because the byte count is derived from them and not
    // stored.
    const uint64_t oldSize = GetByteCount();
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = TightRowBytes(width, format);
    const uint64_t newSize = GetByteCount();
    // Going from 64x64 to 32x32 at 4 bytes per pixel compares 16384 with 4096: the buffer is
    // reused unless exactSize is set. A reused buffer keeps its old bytes, which are not converted
    // to the new shape. Its larger capacity is not remembered, so growing back to 64x64 allocates
    // again.
    const bool keep = exactSize ? oldSize == newSize : oldSize >= newSize;
    if (keep && m_Pixels != nullptr && CanOwnPixels(width, height, format))
        return;
    FreePixels();
    if (format != 0 && CanOwnPixels(width, height, format))
        m_Pixels = AllocateBuffer(newSize);
}

void Image::Reshape(const ImageReference& source, bool exactSize)
{
    // Reshaping from itself would have nothing to change, and the sizes match after the call
    // below, so that blit only copies or converts.
    if (&source == this)
        return;
    Reshape(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    if (m_Pixels != nullptr && source.GetPixels() != nullptr)
        BlitImageFull(*this, 0, 0, source, false, kScaleNone, false);
}

void Image::ConvertAndResize(int32_t width, int32_t height, int32_t format, int32_t mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ConvertAndResize(*this, width, height, format, mode);
}

void Image::ConvertAndResize(const ImageReference& source, int32_t width, int32_t height, int32_t format, int32_t mode)
{
    const int32_t rowBytes = TightRowBytes(width, format);
    uint8_t* buffer = CanOwnPixels(width, height, format) ? AllocateBuffer(uint64_t(rowBytes) * uint64_t(height)) : nullptr;
    ImageReference converted(width, height, rowBytes, format, buffer);
    // The source may be this very image, so its pixels and fields must stay intact until the blit
    // is done. If the target has no buffer, the blit returns at once and the image ends up without
    // pixels.
    BlitImageFull(converted, 0, 0, source, false, mode, false);
    FreePixels();
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    m_Pixels = buffer;
}

// Moves a negative origin to 0 and takes the cut-off part from the size: x -3 with width 10
// becomes x 0 with width 7. A rectangle wholly on the negative side ends with a size of zero or
// less, as x -12 with width 10 gives -2, so callers must allow for that.
void ClipRectToPositiveOrigin(int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
}
