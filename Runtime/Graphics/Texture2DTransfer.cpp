// The serialized form of Texture2D (version 2). Reading takes the stored byte
// count apart from the stored shape: pixels whose bytes cannot hold the
// shape that uploads walk are dropped with one error, so that nothing past
// the data is ever read.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Texture2DTransfer.cpp";
// Type-tree meta flags of the size and count fields and of format and dimension.
constexpr uint32_t kSizeFieldMeta = 0x10;
constexpr uint32_t kFormatFieldMeta = 1;

// Data of the other byte order: packed 16-bit pixels and 32-bit floats per unit.
void SwapPixelUnits(dynamic_array<uint8_t>& bytes, uint64_t count, int32_t format)
{
    size_t unit = 0;
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
        unit = 2;
    else if (format == kTexFormatARGBFloat)
        unit = 4;
    if (unit == 0)
        return;
    const size_t end = size_t(std::min<uint64_t>(count, bytes.size())) / unit * unit;
    for (size_t i = 0; i < end; i += unit)
        std::reverse(bytes.data() + i, bytes.data() + i + unit);
}
} // namespace

uint64_t Texture2D::ShapeByteSize(bool& valid) const
{
    // Images of at least one byte: the bytes then bound the image count too.
    valid = IsValidTextureFormat(m_TextureFormat) && m_Width >= 1 && m_Width <= kMaxTexture2DSize && m_Height >= 1 &&
            m_Height <= kMaxTexture2DSize && HoldsImageCount(m_ImageCount) && m_CompleteImageSize >= 1 && m_MipCount >= 1 &&
            m_MipCount <= std::max(GetMipLevelCount(m_DeviceWidth, m_DeviceHeight), 1);
    // Uploads walk every level of every image: each image holds its chain.
    if (valid && !IsCrunchedTextureFormat(m_TextureFormat))
    {
        const uint64_t chain = GetMipChainByteSize(m_Width, m_Height, m_TextureFormat, m_MipCount);
        valid = chain > 0 && uint64_t(m_CompleteImageSize) >= chain;
    }
    return uint64_t(std::max(m_CompleteImageSize, 0)) * uint64_t(std::max(m_ImageCount, 0));
}

void Texture2D::LogDroppedPixels(uint64_t needed, uint64_t available, bool shapeValid) const
{
    const core::string message =
        shapeValid ? Format("Texture '%s' needs %llu bytes of pixel data but holds %llu; its pixels are dropped.", GetName(),
                            static_cast<unsigned long long>(needed), static_cast<unsigned long long>(available))
                   : Format("Texture '%s' has an invalid shape (%dx%d, format %d, %d mips, %d images of %d bytes); its pixels are dropped.",
                            GetName(), m_Width, m_Height, m_TextureFormat, m_MipCount, m_ImageCount, m_CompleteImageSize);
    LogTextureError(message.c_str(), kSourceFile, __LINE__);
}

template <class TransferFunction>
void Texture2D::ReadImageData(TransferFunction& transfer)
{
    uint32_t stored = 0;
    transfer.TransferTypelessDataSize(stored, "image data");
    if (IsCrunchedTextureFormat(m_TextureFormat))
        m_CreationFlags |= kTextureCreationCrunched;
    else
        m_CreationFlags &= ~kTextureCreationCrunched;
    DropPixelData();
    ComputeDeviceSize(m_TextureFormat, m_MipCount > 1);
    bool shapeValid = false;
    const uint64_t needed = ShapeByteSize(shapeValid);

    // The storage: the inline bytes when they cover the shape, else (unless
    // the texture may do without) a block the streamed bytes are read into.
    const MemLabelId label = GetMemoryLabel().identifier == kMemTextureCacheId ? GetMemoryLabel() : kMemTexture;
    const uint64_t padding = IsCompressedTextureFormat(m_TextureFormat) ? 0 : GetBytesPerPixel(m_TextureFormat);
    SharedTextureData* data = nullptr;
    const bool inlineFits = stored > 0 && shapeValid && stored >= needed;
    if (inlineFits || (stored == 0 && shapeValid && !CanSkipImageData(transfer)))
        data = SharedTextureData::Create(label, m_Width, m_Height, m_TextureFormat, uint64_t(std::max(m_CompleteImageSize, 0)),
                                         std::max(m_ImageCount, 0), m_MipCount, false, false);
    if (inlineFits)
    {
        // The count was checked against the bytes left: the block is no larger
        // than the data, and the reader fills what it cannot read with zeros.
        data->data.resize_uninitialized(stored + padding, true);
        std::memset(data->data.data() + stored, 0, padding);
        transfer.TransferTypelessDataBytes(stored, data->data.data());
    }
    else
    {
        transfer.TransferTypelessDataBytes(stored, nullptr);
    }
    dynamic_array<uint8_t>* destination = data && stored == 0 ? &data->data : nullptr;
    transfer.TransferStreamingInfo(m_StreamData, "m_StreamData", destination);

    const bool streamed = !m_StreamData.path.empty();
    const bool hasBytes = stored > 0 || streamed;
    const uint64_t available = stored > 0 ? stored : (streamed ? m_StreamData.size : 0);
    // A streamed read that failed has said why.
    const bool streamReadFailed = destination && streamed && destination->size() != m_StreamData.size;
    // Only a valid shape keeps storage; a shape without bytes is no error.
    const bool tooFew = hasBytes ? available < needed : data && needed > 0;
    if (!shapeValid || tooFew || streamReadFailed)
    {
        if (!streamReadFailed && (hasBytes || (shapeValid && tooFew)))
            LogDroppedPixels(needed, available, shapeValid);
        if (data)
            data->Release();
        m_StreamData = StreamingInfo();
        return;
    }
    if (destination && !destination->empty())
    {
        const size_t size = destination->size();
        destination->resize_uninitialized(size + padding, true);
        std::memset(destination->data() + size, 0, padding);
    }
    if (data && transfer.SwapsEndianness())
        SwapPixelUnits(data->data, needed, m_TextureFormat);
    m_TexData = data;
}

template <class TransferFunction>
void Texture2D::WriteImageData(TransferFunction& transfer)
{
    uint64_t bytes = 0;
    if (m_TexData)
        bytes = std::min<uint64_t>(m_TexData->imageSize * uint64_t(std::max(m_TexData->imageCount, 0)), m_TexData->data.size());
    uint32_t size = uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
    transfer.TransferTypelessDataSize(size, "image data");
    transfer.TransferTypelessDataBytes(size, m_TexData ? m_TexData->data.data() : nullptr);
    transfer.TransferStreamingInfo(m_StreamData, "m_StreamData");
}

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    MakePixelDataPrivate();
    Texture::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapping())
        return;
    transfer.Transfer(m_Width, "m_Width", kSizeFieldMeta);
    transfer.Transfer(m_Height, "m_Height", kSizeFieldMeta);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kSizeFieldMeta);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kFormatFieldMeta);
    bool storedMipFlag = false;
    bool fullMipChain = false;
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Version 1 stored whether there is a chain, not its length.
        if (transfer.IsVersionAtMost(1))
        {
            transfer.Transfer(fullMipChain, "m_MipMap");
            storedMipFlag = true;
        }
    }
    if (!storedMipFlag)
        transfer.Transfer(m_MipCount, "m_MipCount", kSizeFieldMeta);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_StreamingMipmaps, "m_StreamingMipmaps");
    transfer.Align();
    transfer.Transfer(m_StreamingMipmapsPriority, "m_StreamingMipmapsPriority");
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kSizeFieldMeta);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kFormatFieldMeta);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    if constexpr (TransferFunction::IsReading())
    {
        m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
        m_TextureFormat = CanonicalTextureFormat(m_TextureFormat);
        if (storedMipFlag)
        {
            m_MipCount = 1;
            if (fullMipChain)
            {
                ComputeDeviceSize(m_TextureFormat, true);
                m_MipCount = std::max(GetMipLevelCount(m_DeviceWidth, m_DeviceHeight), 1);
            }
        }
        ReadImageData(transfer);
    }
    else
    {
        WriteImageData(transfer);
    }
}

IMPLEMENT_OBJECT_TRANSFER(Texture2D)
