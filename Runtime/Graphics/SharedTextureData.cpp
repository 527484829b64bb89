/*
 * Holds a texture's pixels in one reference-counted block: all images one after another, each with
 * its own mip chain. LevelPixels turns an image and mip into a checked address, and the views,
 * extraction and copies are built on it. ExtractImage brings any stored format to plain pixels
 * first, decrunching into a temporary block or decoding into scratch memory, and then blits.
 * CopyImageTo fills one level of another block, either by copying compressed blocks or through
 * ExtractImage.
 */
#include "Runtime/Graphics/SharedTextureData.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/DecompressedTextureFormat.h"
#include "Runtime/GfxDevice/CrunchCompression.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Adding 3 and clearing the low two bits rounds up to a multiple of four: 5 becomes 8, while 8
// stays 8.
int32_t RoundUpToFour(int32_t v)
{
    return (v + 3) & ~3;
}
} // namespace

SharedTextureData::SharedTextureData(MemLabelId memLabel) : ThreadSharedObject(memLabel), label(memLabel), data(memLabel)
{
}

SharedTextureData::SharedTextureData(MemLabelId memLabel, int32_t width_, int32_t height_, int32_t format_,
                                     uint64_t imageSize_, int32_t imageCount_, int32_t mipCount_, bool fill,
                                     bool allocate)
    : ThreadSharedObject(memLabel), label(memLabel), data(memLabel), width(width_), height(height_), format(format_), imageSize(imageSize_),
      imageCount(imageCount_), mipCount(mipCount_)
{
    // Without allocation the block only describes a texture; its data is empty and LevelPixels
    // returns null for every level.
    if (!allocate)
        return;
    const uint64_t bytes = PixelByteCount();
    if (data.capacity() < bytes)
        data.reserve(bytes, true);
    data.resize(bytes);
    // The pattern covers the padding too, as the byte count includes it.
    if (fill)
        std::memset(data.data(), 0xCD, bytes);
}

SharedTextureData* SharedTextureData::Create(MemLabelId memLabel, int32_t width, int32_t height, int32_t format, uint64_t imageSize,
                                             int32_t imageCount, int32_t mipCount, bool fill, bool allocate)
{
    void* memory = AllocateMemory(sizeof(SharedTextureData), alignof(SharedTextureData), memLabel, 0, __FILE__, __LINE__);
    return new (memory) SharedTextureData(memLabel, width, height, format, imageSize, imageCount, mipCount, fill, allocate);
}

// Builds the description alone and then tries the large pixel allocation by itself, so that
// running out of memory there yields null. The pixels start out uninitialised, and the caller has
// to write them.
SharedTextureData* SharedTextureData::TryCreate(MemLabelId memLabel, int32_t width, int32_t height, int32_t format, uint64_t imageSize,
                                                int32_t imageCount, int32_t mipCount)
{
    SharedTextureData* texture = Create(memLabel, width, height, format, imageSize, imageCount, mipCount, false, false);
    const uint64_t bytes = texture->PixelByteCount();
    if (!texture->data.try_reserve(bytes))
    {
        // Drops the only reference, which destroys the block just made.
        texture->Release();
        return nullptr;
    }
    texture->data.resize_uninitialized(bytes);
    return texture;
}

// Formats that are not compressed get one extra pixel at the end. Six images of 64 bytes at 4
// bytes a pixel take 6 * 64 + 4 = 388 bytes, so the stored size is not a plain multiple of the
// image size. A negative image count is taken as 0.
uint64_t SharedTextureData::PixelByteCount() const
{
    const uint64_t padding = IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
    return uint64_t(std::max(imageCount, 0)) * imageSize + padding;
}

SharedTextureData* SharedTextureData::Clone(MemLabelId memLabel) const
{
    SharedTextureData* copy = Create(memLabel, width, height, format, imageSize, imageCount, mipCount, false, false);
    // Sized from the source's actual data, not from the description, so padding is kept and a
    // block without pixels gives a clone without pixels.
    copy->data.resize_uninitialized(data.size(), true);
    if (!data.empty())
        std::memcpy(copy->data.data(), data.data(), data.size());
    return copy;
}

// Meant for a caller that holds a reference itself: a count of 1 is then its own, and nobody else
// is left to add another.
bool SharedTextureData::IsOnlyReference() const
{
    if (GetRefCount() != 1)
        return false;
    // Pairs with the release of the holder that dropped its reference: what it read is read.
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

// Compares the descriptions only; blocks with different pixels, or with none, can still match.
bool SharedTextureData::HasSameLayout(const SharedTextureData& other) const
{
    return width == other.width && height == other.height && format == other.format && imageSize == other.imageSize &&
           imageCount == other.imageCount && mipCount == other.mipCount;
}

const uint8_t* SharedTextureData::LevelPixels(int32_t image, int32_t mip) const
{
    // A mip count of 0 is treated as one level, so mip 0 stays reachable.
    if (data.empty() || image < 0 || image >= imageCount || mip < 0 || mip >= std::max(mipCount, 1))
        return nullptr;
    // Skips whole images, then the larger levels of this one. With a 4 by 4 image at 4 bytes a
    // pixel and three levels (64 + 16 + 4 = 84 bytes), image 1, mip 1 starts at 84 + 64 = 148.
    const uint64_t offset = uint64_t(image) * imageSize + GetMipChainByteSize(width, height, format, mip);
    const uint64_t bytes = GetImageByteSize(GetMipLevelSize(width, mip), GetMipLevelSize(height, mip), format);
    // The level must fit whole. With 100 bytes stored and an offset of 80, a level of 32 exceeds
    // the 20 left. Testing the offset first keeps the unsigned subtraction from wrapping.
    if (bytes == 0 || offset > data.size() || bytes > data.size() - offset)
        return nullptr;
    return data.data() + offset;
}

bool SharedTextureData::GetImageReference(int32_t image, int32_t mip, ImageReference& out) const
{
    // A view addresses pixels by row and pixel size, which block-compressed data does not have.
    if (IsCompressedTextureFormat(format))
        return false;
    const uint8_t* pixels = LevelPixels(image, mip);
    if (pixels == nullptr)
        return false;
    const int32_t w = GetMipLevelSize(width, mip), h = GetMipLevelSize(height, mip);
    // The view points into this block without holding a reference, so it must not outlive it. It
    // is writable although the method is const; writing through it changes the pixels for every
    // holder.
    out = ImageReference(w, h, int32_t(GetRowBytes(w, format)), format, const_cast<uint8_t*>(pixels));
    return true;
}

ImageReference SharedTextureData::GetImageReference(int32_t image, int32_t mip) const
{
    ImageReference view;
    // On failure the view stays default-constructed, and the caller gets no other sign of it.
    GetImageReference(image, mip, view);
    return view;
}

bool SharedTextureData::Decrunch(const SharedTextureData& source)
{
    format = source.format;
    width = source.width;
    height = source.height;
    mipCount = source.mipCount;
    imageCount = source.imageCount;
    // Goes in as the crunched byte count and comes out as the decoded one, which the steps below
    // rely on.
    uint64_t size = source.data.size();
    uint8_t* decoded = DecompressCrunch(source.data.data(), size, format, mipCount, width, height, imageCount,
                                        kMemTempAlloc, 0);
    // On failure the description has already been taken from the source while the old data is
    // still in place, so the block should not be used further.
    if (decoded == nullptr)
    {
        SubmitLogEntry(MakeLogEntry("Decrunching failed.", kLogModeError, "Runtime/Graphics/SharedTextureData", __LINE__));
        return false;
    }
    // The decoded bytes are shared evenly among the images: 2048 bytes for two images give 1024
    // each.
    imageSize = imageCount > 0 ? size / uint64_t(imageCount) : 0;
    // Scratch memory is not for keeping: the bytes move into the block's own.
    data.clear_dealloc();
    data.resize(size, true);
    std::memcpy(data.data(), decoded, size);
    FreeMemory(decoded, kMemTempAlloc);
    return true;
}

// Writes one image into dst, from mip 0 or, with pickBySize, from the level chosen for dst's size.
// False means there was no such level or it could not be decoded.
bool SharedTextureData::ExtractImage(ImageReference& dst, int32_t scaling, bool pickBySize, int32_t image) const
{
    if (IsCrunchedTextureFormat(format))
    {
        // The temporary block lives until the nested call has finished with its pixels; this block
        // is left as it is.
        SharedTextureData decrunched(kMemTempAlloc);
        return decrunched.Decrunch(*this) && decrunched.ExtractImage(dst, scaling, pickBySize, image);
    }
    int32_t mip = 0;
    // The clamp keeps the choice within the stored levels; a mip count of 0 gives an upper bound
    // of -1, which the outer max lifts to 0.
    if (pickBySize)
        mip = std::max(std::min(GetMipLevelForSize(width, height, dst.GetWidth(), dst.GetHeight()), mipCount - 1), 0);
    const uint8_t* pixels = LevelPixels(image, mip);
    if (pixels == nullptr)
        return false;
    const int32_t w = GetMipLevelSize(width, mip), h = GetMipLevelSize(height, mip);
    ImageReference source;
    uint8_t* scratch = nullptr;
    if (!IsCompressedTextureFormat(format))
        source = ImageReference(w, h, int32_t(w * GetBytesPerPixel(format)), format, const_cast<uint8_t*>(pixels));
    else
    {
        // Decoders write whole blocks: the scratch image is rounded up to them.
        const int32_t decodedFormat = GetDecompressedTextureFormat(format);
        const int32_t decodedWidth = RoundUpToFour(w), decodedHeight = RoundUpToFour(h);
        scratch = static_cast<uint8_t*>(AllocateMemory(GetImageByteSize(decodedWidth, decodedHeight, decodedFormat), 16,
                                                       kMemTempAlloc, 0, __FILE__, __LINE__));
        // Counts everything from this level to the end of the data, so it bounds the decoder's
        // reads by the block and not by the level.
        const size_t pixelBytes = size_t(data.data() + data.size() - pixels);
        if (!DecodeCompressedTextureData(format, decodedFormat, w, h, pixels, pixelBytes, decodedWidth, decodedHeight, scratch))
        {
            FreeMemory(scratch, kMemTempAlloc);
            return false;
        }
        // Crops the rounding away: a level 5 wide is decoded 8 wide, and without the crop a scaled
        // blit would draw the 3 extra columns in.
        source = ImageReference(decodedWidth, decodedHeight, int32_t(GetRowBytes(decodedWidth, decodedFormat)),
                                decodedFormat, scratch)
                     .SubRect(0, 0, w, h);
    }
    if (scaling != kScaleNone)
        dst.BlitImage(source, scaling);
    else
    {
        dst.BlitImage(source, kScaleNone);
        // Unscaled, a 5 by 5 level covers only that corner of an 8 by 8 target; the covered size
        // tells the edge extension where the real pixels end.
        ExtendImageEdges(dst, std::min(w, dst.GetWidth()), std::min(h, dst.GetHeight()));
    }
    // Freed only after the blit, because the source view points into it; it is null when the
    // stored pixels were used directly.
    if (scratch != nullptr)
        FreeMemory(scratch, kMemTempAlloc);
    return true;
}

// Fills one level of the destination from the same image here. The result is not reported: when a
// step finds nothing to copy, the destination level is left unwritten.
void SharedTextureData::CopyImageTo(SharedTextureData& destination, int32_t image, int32_t mip, bool allowBlockCopy,
                                    bool bilinear) const
{
    if (width == 0 || height == 0)
        return;
    // The address comes from the destination's own layout, which may differ from this block's in
    // size, format and mip count.
    uint8_t* level = const_cast<uint8_t*>(destination.LevelPixels(image, mip));
    if (level == nullptr)
        return;
    const int32_t w = GetMipLevelSize(destination.width, mip), h = GetMipLevelSize(destination.height, mip);
    if (allowBlockCopy && IsCompressedTextureFormat(destination.format))
    {
        // Blocks of another codec (or plain pixels) would be misread, and
        // read past the source when its blocks are smaller.
        if (format != destination.format)
            return;
        // The source level is chosen by the destination level's size, not by its mip index, since
        // the two chains may start at different sizes.
        const int32_t sourceMip =
            std::max(std::min(GetMipLevelForSize(width, height, w, h), mipCount - 1), 0);
        const uint8_t* sourceLevel = LevelPixels(image, sourceMip);
        if (sourceLevel != nullptr)
            CopyBlockImagePadded(destination.format, sourceLevel, GetMipLevelSize(width, sourceMip),
                                 GetMipLevelSize(height, sourceMip), level, w, h, true);
        return;
    }
    // The view writes straight into the destination's memory, so the extraction needs no copy
    // afterwards.
    ImageReference view(w, h, int32_t(GetRowBytes(w, destination.format)), destination.format, level);
    ExtractImage(view, bilinear ? kScaleBilinear : kScaleNone, true, image);
}
