/*
 * Copies texture contents on the device and, where both textures keep readable pixels, in CPU
 * memory as well. The copy functions validate their arguments first, and a failed check logs an
 * error and returns false. Validation also creates render textures that do not exist yet, so it
 * has to run before sizes, mip counts or device IDs are read. An element copy is a loop over the
 * single-level copy; the level and region copies find their CPU pixels through
 * GetReadableImageData, update them, and then issue the device copy.
 */
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/WebCamTexture.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstring>

namespace
{
const char* const kSourceFile = "Runtime/Graphics/TextureCopy.cpp";

void LogCopy(const core::string& message, const Texture* owner, int32_t line, bool warning = false)
{
    LogEntry entry = MakeLogEntry(message.c_str(), warning ? kLogModeWarningWithFileLine : kLogModeError, kSourceFile, line);
    if (owner)
        entry.instanceID = owner->GetInstanceID();
    SubmitLogEntry(entry);
}

// Halves the size once per level and never goes below 1: 256 at mip 2 is 64, 5 at mip 1 is 2, and
// 4 at mip 5 is 1. The test against 31 keeps the shift count below the width of the type, beyond
// which a shift is undefined.
int32_t MipSize(int32_t size, int32_t mip)
{
    const int32_t shifted = mip < 31 ? size >> mip : 0;
    return shifted > 0 ? shifted : 1;
}

// A volume takes its element as z, so the device sees element 0.
int32_t DeviceElement(const Texture& texture, int32_t element)
{
    return texture.GetTextureDimension() == kTexDim3D ? 0 : element;
}

// One level of a readable element seen as an image: the data width and height.
ImageReference LevelImage(const Texture& texture, uint8_t* element, uint32_t format, int32_t mip)
{
    const int32_t width = MipSize(texture.GetDataWidth(), mip);
    const int32_t height = MipSize(texture.GetDataHeight(), mip);
    // Levels lie one after another from the largest down, so a level starts where the chain before
    // it ends. For 8x8 at 4 bytes a pixel, mip 1 starts at byte 256 and mip 2 at 256 + 64 = 320.
    uint8_t* level = element + ComputeMipChainSize3D(texture.GetDataWidth(), texture.GetDataHeight(), 1, format, mip);
    return ImageReference(width, height, int32_t(GetRowPitch(uint32_t(width), format)), GetTextureFormat(format), level);
}

// The bytes the whole copy compares and copies: a 2D kind's image with its
// chain (a cubemap's first face), a layered kind's whole block.
struct WholeData
{
    uint8_t* bytes = nullptr;
    uint64_t size = 0;
};

// Null bytes mean there is nothing to copy on the CPU; callers have to test the pointer and not
// the size. The pointer belongs to the texture and is not to be freed.
WholeData GetWholeData(Texture& texture)
{
    if (texture.Is<Texture2D>())
    {
        SharedTextureData* data = static_cast<Texture2D&>(texture).GetPrivatePixelData();
        if (!data || data->data.empty())
            return {};
        // The size is capped at what the buffer holds, so a copy of that many bytes stays inside
        // it even when imageSize is larger.
        return {data->data.data(), std::min<uint64_t>(data->imageSize, data->data.size())};
    }
    if (texture.Is<Texture2DArray>() || texture.Is<Texture3D>())
    {
        // The cast relies on both of these kinds deriving from LayeredTexture.
        LayeredTexture& layered = static_cast<LayeredTexture&>(texture);
        return {layered.GetPixelDataForWrite(), layered.GetDataSize()};
    }
    return {};
}

// The raw bytes can only be matched up between textures of one kind, since each kind lays out its
// block in its own way. A pair that fails this test is not an error: it is copied on the device
// alone.
bool SameKindForWholeData(const Texture& src, const Texture& dst)
{
    if (src.Is<Texture2D>() && dst.Is<Texture2D>())
        return true;
    return (src.Is<Texture2DArray>() && dst.Is<Texture2DArray>()) || (src.Is<Texture3D>() && dst.Is<Texture3D>());
}

// Logs the warning for a compressed side of a CPU level copy; true when one was.
bool WarnCompressedReadable(const Texture& src, uint32_t srcFormat, const Texture& dst, uint32_t dstFormat, int32_t line)
{
    // The source is tested first, so when both sides are compressed a single warning is logged,
    // and it names the source.
    if (IsCompressedFormat(srcFormat))
    {
        LogCopy(Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source texture format %i)",
                       int32_t(srcFormat)),
                &src, line, true);
        return true;
    }
    if (IsCompressedFormat(dstFormat))
    {
        LogCopy(Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (destination texture format "
                       "%i)",
                       int32_t(dstFormat)),
                &dst, line, true);
        return true;
    }
    return false;
}
} // namespace

// A render texture answers with its own graphics format. Other kinds go through their
// TextureFormat, and the colour space then selects the graphics format, so the same TextureFormat
// can give two results. Zero means that no format is known, and callers have to expect it.
uint32_t GetTextureGraphicsFormat(const Texture& texture)
{
    if (texture.IsRenderTexture())
        return uint32_t(static_cast<const RenderTexture&>(texture).GetGraphicsFormat());
    int32_t textureFormat = kTextureFormatUnset;
    if (texture.Is<Texture2D>())
        textureFormat = static_cast<const Texture2D&>(texture).GetStoredFormat();
    else if (texture.Is<Texture3D>() || texture.Is<Texture2DArray>() || texture.Is<CubemapArray>())
        textureFormat = GetTextureFormat(static_cast<const LayeredTexture&>(texture).GetGraphicsFormat());
    if (textureFormat <= 0)
        return 0; // never initialised, or a stored format without a TextureFormat
    return GetGraphicsFormat(textureFormat, texture.GetColorSpace() == 1);
}

namespace TextureCopyImageData
{
// Null means the element has no CPU pixels. The byte count is meaningful only beside a non-null
// result, which is why GetReadableImageData reports 0 otherwise.
uint8_t* FindReadableImageData(Texture& texture, int32_t element, uint64_t& bytes)
{
    if (texture.Is<Texture2D>())
    {
        SharedTextureData* data = static_cast<Texture2D&>(texture).GetPrivatePixelData();
        if (!data || data->imageSize == 0)
            return nullptr;
        // Elements are stored back to back, each imageSize bytes with its mip chain. With an
        // imageSize of 1000, element 2 starts at 2000 and needs a buffer of at least 3000 bytes.
        // The product is taken in 64 bits so that large textures do not overflow it.
        const uint64_t offset = uint64_t(element) * data->imageSize;
        if (offset + data->imageSize > data->data.size())
            return nullptr;
        bytes = data->imageSize;
        return data->data.data() + offset;
    }
    if (texture.Is<Texture2DArray>())
    {
        Texture2DArray& array = static_cast<Texture2DArray&>(texture);
        const uint64_t offset = uint64_t(element) * array.GetSliceSize();
        if (!array.GetPixelDataForWrite() || offset + array.GetSliceSize() > array.GetDataSize())
            return nullptr;
        bytes = array.GetSliceSize();
        return array.GetPixelDataForWrite() + offset;
    }
    if (texture.Is<Texture3D>())
    {
        // A volume comes back as its whole block whatever the element, and the count covers that
        // whole block.
        bytes = static_cast<Texture3D&>(texture).GetDataSize();
        return static_cast<Texture3D&>(texture).GetPixelDataForWrite();
    }
    return nullptr;
}
} // namespace TextureCopyImageData
// The format is filled in even when the result is null. A negative element is turned away before
// the lookup, where the conversion to unsigned would make it a huge offset. The size is optional
// and becomes 0 when there are no pixels.
uint8_t* GetReadableImageData(Texture& texture, int32_t element, uint32_t& format, uint64_t* size)
{
    format = GetTextureGraphicsFormat(texture);
    uint64_t bytes = 0;
    uint8_t* data = element >= 0 ? TextureCopyImageData::FindReadableImageData(texture, element, bytes) : nullptr;
    if (size != nullptr)
        *size = data != nullptr ? bytes : 0;
    return data;
}

// The size decides: when it is 0 the result is null and the image pointer is not asked for.
const uint8_t* GetReadableImageData(const WebCamTexture& webcam, uint64_t& size)
{
    size = webcam.GetImageDataSize();
    return size != 0 ? webcam.GetImageData() : nullptr;
}

// More than a test: a render texture that has not been created yet is created here, the source
// before the destination. Later code can then rely on both pointers being non-null and on the
// render textures existing.
bool ValidateCopyTextureTargets(Texture* src, Texture* dst)
{
    if (!src)
    {
        LogCopy("Graphics.CopyTexture called with null source texture", nullptr, __LINE__);
        return false;
    }
    if (!dst)
    {
        LogCopy("Graphics.CopyTexture called with null destination texture", nullptr, __LINE__);
        return false;
    }
    if (src->IsRenderTexture() && !RenderTexture::CreateIfNeeded(static_cast<RenderTexture*>(src)))
    {
        LogCopy("Graphics.CopyTexture source render texture could not be created.", nullptr, __LINE__);
        return false;
    }
    if (dst->IsRenderTexture() && !RenderTexture::CreateIfNeeded(static_cast<RenderTexture*>(dst)))
    {
        LogCopy("Graphics.CopyTexture destination render texture could not be created.", nullptr, __LINE__);
        return false;
    }
    return true;
}

// Checks one source and one destination level, starting with the targets, so callers need not run
// ValidateCopyTextureTargets themselves. Valid indices run from 0 to the count minus 1: a texture
// with 9 mips accepts 0 to 8.
bool ValidateCopyTextureSubresources(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement, int32_t dstMip)
{
    if (!ValidateCopyTextureTargets(src, dst))
        return false;
    if (srcMip < 0 || srcMip >= src->GetStoredMipCount())
    {
        LogCopy(Format("Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)", srcMip, src->GetStoredMipCount()), src,
                __LINE__);
        return false;
    }
    if (dstMip < 0 || dstMip >= dst->GetStoredMipCount())
    {
        LogCopy(Format("Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)", dstMip, dst->GetStoredMipCount()),
                dst, __LINE__);
        return false;
    }
    if (srcElement < 0 || srcElement >= src->GetImageCount())
    {
        LogCopy(Format("Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)", srcElement,
                       src->GetImageCount()),
                src, __LINE__);
        return false;
    }
    if (dstElement < 0 || dstElement >= dst->GetImageCount())
    {
        LogCopy(Format("Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)", dstElement,
                       dst->GetImageCount()),
                dst, __LINE__);
        return false;
    }
    // Textures are compared by device ID, not by pointer. Copying within one texture is allowed as
    // long as the mip or the element differs, for instance mip 0 of element 0 to mip 0 of element
    // 1.
    if (srcMip == dstMip && srcElement == dstElement && src->GetTextureID() == dst->GetTextureID())
    {
        LogCopy(Format("Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip %i, dstElement %i, "
                       "dstMip %i).",
                       srcElement, srcMip, dstElement, dstMip),
                src, __LINE__);
        return false;
    }
    return true;
}

// Copies everything at once, so the two textures must agree in dimension, size, image count and
// mip count. The checks run before any data is written, which means a refused call leaves the
// destination untouched.
bool CopyTexture(Texture* src, Texture* dst)
{
    if (!ValidateCopyTextureTargets(src, dst))
        return false;
    if (src->GetTextureDimension() != dst->GetTextureDimension())
    {
        LogCopy(Format("Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)", src->GetTextureDimension(),
                       dst->GetTextureDimension()),
                src, __LINE__);
        return false;
    }
    if (src->GetDeviceWidth() != dst->GetDeviceWidth() || src->GetDeviceHeight() != dst->GetDeviceHeight() ||
        src->GetImageCount() != dst->GetImageCount())
    {
        LogCopy(Format("Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)", src->GetDeviceWidth(),
                       src->GetDeviceHeight(), src->GetImageCount(), dst->GetDeviceWidth(), dst->GetDeviceHeight(), dst->GetImageCount()),
                src, __LINE__);
        return false;
    }
    if (src->GetStoredMipCount() != dst->GetStoredMipCount())
    {
        LogCopy(Format("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", src->GetStoredMipCount(), dst->GetStoredMipCount()),
                src, __LINE__);
        return false;
    }
    if (src->GetTextureID() == dst->GetTextureID())
    {
        LogCopy("Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", src, __LINE__);
        return false;
    }
    if (SameKindForWholeData(*src, *dst))
    {
        const WholeData from = GetWholeData(*src);
        const WholeData to = GetWholeData(*dst);
        // If either side lacks CPU bytes, the destination's CPU pixels stay as they are and only
        // its device texture changes.
        if (from.bytes && to.bytes)
        {
            // Equal sizes are what keeps the memcpy inside both buffers. The mismatch also stops
            // the device copy: two 64x64 textures without mips, one at 4 bytes a pixel and one at
            // 3, give 16384 against 12288 and are refused.
            if (from.size != to.size)
            {
                LogCopy(Format("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? (srcsize=%i "
                               "dstsize=%i)",
                               int32_t(from.size), int32_t(to.size)),
                        src, __LINE__);
                return false;
            }
            std::memcpy(to.bytes, from.bytes, size_t(from.size));
        }
    }
    GetGfxDevice().CopyTexture(src->GetTextureID(), dst->GetTextureID());
    return true;
}

// Copies the full mip chain of one element. The first validation uses mip 0 only; the level copy
// validates again for its own mip.
bool CopyTextureElement(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement)
{
    if (!ValidateCopyTextureSubresources(src, srcElement, 0, dst, dstElement, 0))
        return false;
    if (src->GetStoredMipCount() != dst->GetStoredMipCount())
    {
        LogCopy(Format("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", src->GetStoredMipCount(), dst->GetStoredMipCount()),
                src, __LINE__);
        return false;
    }
    // The copy stops at the first level that fails, and the levels before it have already been
    // written by then.
    for (int32_t mip = 0; mip < src->GetStoredMipCount(); ++mip)
    {
        if (!CopyTextureElementMip(src, srcElement, mip, dst, dstElement, mip))
            return false;
    }
    return true;
}

// The two mips may differ as long as the level sizes match: mip 1 of a 256x256 texture can go into
// mip 0 of a 128x128 one.
bool CopyTextureElementMip(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement, int32_t dstMip)
{
    if (!ValidateCopyTextureSubresources(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    const int32_t srcWidth = MipSize(src->GetDeviceWidth(), srcMip), srcHeight = MipSize(src->GetDeviceHeight(), srcMip);
    const int32_t dstWidth = MipSize(dst->GetDeviceWidth(), dstMip), dstHeight = MipSize(dst->GetDeviceHeight(), dstMip);
    if (srcWidth != dstWidth || srcHeight != dstHeight)
    {
        LogCopy(Format("Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", srcWidth, srcHeight, dstWidth, dstHeight), src,
                __LINE__);
        return false;
    }
    uint32_t srcFormat = 0, dstFormat = 0;
    uint8_t* srcData = GetReadableImageData(*src, srcElement, srcFormat);
    uint8_t* dstData = GetReadableImageData(*dst, dstElement, dstFormat);
    if (srcData && dstData)
    {
        // Levels of equal byte length are copied raw, with no look at whether the formats agree.
        // Otherwise the level goes through an image blit: 64x64 at 4 bytes a pixel is 16384 bytes,
        // at 3 bytes 12288, so that pair is blitted.
        const uint64_t srcLength = ComputeMipLevelSize(src->GetDataWidth(), src->GetDataHeight(), srcFormat, srcMip);
        const uint64_t dstLength = ComputeMipLevelSize(dst->GetDataWidth(), dst->GetDataHeight(), dstFormat, dstMip);
        if (srcLength == dstLength)
        {
            const uint64_t srcOffset = ComputeMipChainSize3D(src->GetDataWidth(), src->GetDataHeight(), 1, srcFormat, srcMip);
            const uint64_t dstOffset = ComputeMipChainSize3D(dst->GetDataWidth(), dst->GetDataHeight(), 1, dstFormat, dstMip);
            // Both pointers can lie in the same buffer when one texture is source and destination,
            // so memmove is used, which permits overlap.
            std::memmove(dstData + dstOffset, srcData + srcOffset, size_t(srcLength));
        }
        else
        {
            // Image blits are not done for compressed formats. Here the call ends before the
            // device copy, unlike in CopyTextureRegion.
            if (WarnCompressedReadable(*src, srcFormat, *dst, dstFormat, __LINE__))
                return false;
            ImageReference to = LevelImage(*dst, dstData, dstFormat, dstMip);
            to.BlitImage(LevelImage(*src, srcData, srcFormat, srcMip), kScaleNone);
        }
    }
    // Comes last because the CPU step above can still refuse the call.
    GetGfxDevice().CopyTextureElement(src->GetTextureID(), DeviceElement(*src, srcElement), srcMip, dst->GetTextureID(),
                                      DeviceElement(*dst, dstElement), dstMip);
    return true;
}

// Copies a rectangle of one level without scaling, so the source width and height also serve as
// the destination's. Coordinates are in pixels of the chosen mip, not of the top level.
bool CopyTextureRegion(Texture* src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                       Texture* dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY)
{
    if (!ValidateCopyTextureSubresources(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    // Zero is accepted for width and height; only negative values are refused.
    if (srcX < 0 || srcY < 0 || srcWidth < 0 || srcHeight < 0 || dstX < 0 || dstY < 0)
    {
        LogCopy(Format("Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, srcHeight %i, dstX %i, "
                       "dstY %i)",
                       srcX, srcY, srcWidth, srcHeight, dstX, dstY),
                src, __LINE__);
        return false;
    }
    // The limits are those of the level: a 256 wide texture is 64 wide at mip 2, so srcX 40 fits
    // with a width of 24 but not with 25.
    const int32_t srcMipWidth = MipSize(src->GetDeviceWidth(), srcMip), srcMipHeight = MipSize(src->GetDeviceHeight(), srcMip);
    // 64-bit sums: a coordinate near the i32 limit must not wrap into range.
    if (int64_t(srcX) + srcWidth > srcMipWidth || int64_t(srcY) + srcHeight > srcMipHeight)
    {
        LogCopy(Format("Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth %i, srcHeight %i, srcMip "
                       "%i)",
                       srcX, srcY, srcWidth, srcHeight, srcMip),
                src, __LINE__);
        return false;
    }
    if (int64_t(dstX) + srcWidth > MipSize(dst->GetDeviceWidth(), dstMip) || int64_t(dstY) + srcHeight > MipSize(dst->GetDeviceHeight(), dstMip))
    {
        LogCopy(Format("Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, srcWidth %i, srcHeight %i, "
                       "dstMip %i)",
                       dstX, dstY, srcWidth, srcHeight, dstMip),
                dst, __LINE__);
        return false;
    }
    uint32_t srcFormat = 0, dstFormat = 0;
    uint8_t* srcData = GetReadableImageData(*src, srcElement, srcFormat);
    uint8_t* dstData = GetReadableImageData(*dst, dstElement, dstFormat);
    // The compressed check runs only when both sides have CPU pixels, so device-only textures log
    // no warning. A compressed side skips just the CPU blit; the device copy below still goes
    // ahead.
    if (srcData && dstData && !WarnCompressedReadable(*src, srcFormat, *dst, dstFormat, __LINE__))
    {
        // Both images are cut to the same width and height, so the blit maps pixel to pixel and
        // leaves the rest of the destination level as it was.
        ImageReference to = LevelImage(*dst, dstData, dstFormat, dstMip).SubRect(dstX, dstY, srcWidth, srcHeight);
        to.BlitImage(LevelImage(*src, srcData, srcFormat, srcMip).SubRect(srcX, srcY, srcWidth, srcHeight), kScaleNone);
    }
    // A depth source is copied by whole level instead of by region, so the rectangle has to cover
    // the full source level and land at 0,0. For a 64x64 level only a 64x64 region passes.
    if (src->IsDepthTexture())
    {
        if (srcWidth != srcMipWidth || srcHeight != srcMipHeight || dstX != 0 || dstY != 0)
        {
            LogCopy("Graphics.CopyTexture called with depth resource with region not fitting whole subresource", src, __LINE__);
            return false;
        }
        GetGfxDevice().CopyTextureElement(src->GetTextureID(), srcElement, srcMip, dst->GetTextureID(), dstElement, dstMip);
        return true;
    }
    // The device's element argument is its z: a volume's element is its depth slice.
    GetGfxDevice().CopyTextureRegion(src->GetTextureID(), srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, dst->GetTextureID(), dstElement,
                                     dstMip, dstX, dstY);
    return true;
}
