/*
 * Validates, builds, reads back, uploads and serializes a volume's texels, kept in one block with
 * the mip levels one after another, largest first. The same chain-size function gives the size of
 * the whole block and, for a smaller count, the offset of a level. InitializeStorage only stores a
 * shape after its checks pass, while a shape read from stored data is judged by ShapeByteSize
 * before its pixels are transferred. Upload hands the whole block to the device in one call.
 */
#include "Runtime/Graphics/Texture3D.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageMipChain.h"
#include "Runtime/Graphics/LayeredTextureTransfer.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Math/Color.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Texture3D.cpp";
Type gTexture3DType;
// The limit itself is refused: one level of 1024×1024×512 with 4 bytes per texel is exactly 2^31
// bytes and fails.
constexpr uint64_t kMaxVolumeBytes = uint64_t(1) << 31;
constexpr uint8_t kNewVolumePixelValue = 0xCD;
constexpr int32_t kVolumeNPOTFull = 2;
// Stored data before version 3 names a TextureFormat.
constexpr int32_t kLastVolumeFormatVersion = 2;
} // namespace

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode) : LayeredTexture(label, mode)
{
}

QUARN_IMPLEMENT_CLASS(Texture3D, Texture, 117)

bool Texture3D::InitializeStorage(int32_t width, int32_t height, int32_t depth, uint32_t format, uint32_t creationFlags, int32_t mipCount)
{
    const bool wantsChain = (creationFlags & kTextureCreationMipChain) != 0;
    // Only a mip chain needs the device's support here, so 100×64×32 without a chain passes this
    // check on any device.
    if ((!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height) || !IsPowerOfTwoSize(depth)) && wantsChain &&
        GetGraphicsCaps().npotSupport != kVolumeNPOTFull)
    {
        LogError(Format("NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth).c_str(), kSourceFile, __LINE__);
        return false;
    }
    if (!IsValidGraphicsFormat(format))
    {
        LogError(Format("Invalid texture format (%d) for Texture3D", int32_t(format)).c_str(), kSourceFile, __LINE__);
        return false;
    }
    if (IsCompressedFormat(format))
    {
        LogError(Format("Texture3D does not support compressed formats (format %d)", int32_t(format)).c_str(), kSourceFile, __LINE__);
        return false;
    }
    // The unsigned casts reject negative sizes with the same comparison, as -1 becomes 4294967295.
    // Bounding the sizes first also keeps the chain size below from overflowing.
    if (uint32_t(width) > uint32_t(kMaxSize) || uint32_t(height) > uint32_t(kMaxSize) || uint32_t(depth) > uint32_t(kMaxSize))
    {
        LogError(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height, depth, kMaxSize).c_str(),
                 kSourceFile, __LINE__);
        return false;
    }
    const int32_t fullChain = wantsChain ? GetMipLevelCount(width, height, depth) : 1;
    // A count of 0, a negative one or one beyond the full chain gives the full chain. For 64×32×16
    // with a chain that is 7 levels; asking for 3 keeps 3, asking for 9 gives 7.
    const int32_t mips = mipCount > 0 && mipCount < fullChain ? mipCount : fullChain;
    const uint64_t size = ComputeMipChainSize(width, height, depth, format, mips);
    if (size >= kMaxVolumeBytes)
    {
        LogError(Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth).c_str(), kSourceFile, __LINE__);
        return false;
    }
    return StoreNewShape(width, height, depth, format, mips, size, GetBlockSize(format), kNewVolumePixelValue);
}

void Texture3D::RegenerateMipLevels()
{
    // Level 0 is the source of the others, so a single level leaves nothing to build.
    if (m_MipCount <= 1 || !m_Data)
        return;
    // InitializeStorage refuses compressed formats, but ShapeByteSize does not, so stored data can
    // still bring one here.
    if (IsCompressedFormat(m_Format))
    {
        LogError("Rebuilding mipmaps of compressed textures is not supported", kSourceFile, __LINE__);
        return;
    }
    BuildMipChain(m_Data, m_Width, m_Height, m_Depth, m_MipCount, GetTextureFormat());
}

void Texture3D::UploadPixelsToDevice()
{
    if (!GetGraphicsCaps().has3DTexture || !m_Data || !IsGfxDeviceCreated())
        return;
    GetGfxDevice().UploadTexture3D(m_TextureID, m_Data, size_t(m_DataSize), m_Width, m_Height, m_Depth, GraphicsFormat(m_Format), m_MipCount, 0);
    CompleteUpload();
}

bool Texture3D::GetPixels(ColorRGBAf* out, int32_t mip) const
{
    if (!out)
        return false;
    if (!m_Data)
    {
        LogError("Texture has no data", kSourceFile, __LINE__);
        return false;
    }
    if (mip < 0 || mip >= m_MipCount)
    {
        LogError("Invalid mip level", kSourceFile, __LINE__);
        return false;
    }
    // The levels before this one add up to its offset: for 4×4×4 with 4 bytes per texel, level 1
    // starts at 256.
    const uint64_t offset = ComputeMipChainSize(m_Width, m_Height, m_Depth, m_Format, mip);
    const int32_t width = std::max(m_Width >> mip, 1);
    // The slices lie one below another, so rows are height times depth. Level 1 of an 8×8×4 volume
    // is 4 wide and 4 × 2 = 8 rows high, and out must have room for 32 colours.
    const int32_t height = std::max(m_Height >> mip, 1) * std::max(m_Depth >> mip, 1);
    // A block shorter than the shape calls for returns false instead of being read past its end.
    if (offset + ComputeImageSize(width, height, m_Format) > m_DataSize)
        return false;
    return ReadImageRect(m_Data + offset, width, height, GetTextureFormat(), 0, 0, width, height, out);
}

void Texture3D::FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t /*skipMipLevels*/)
{
    // The chain length comes from the request rather than from m_MipCount, so the size matches the
    // levels that request covers.
    FillLayeredUploadRequest(request, ComputeMipChainSize(m_Width, m_Height, m_Depth, m_Format, request.GetPackedMipCount()), 1);
}

uint64_t Texture3D::ShapeByteSize(bool& valid) const
{
    const uint64_t bytes = ComputeMipChainSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount);
    // The byte count is returned even when this is false, so a caller must check the flag before
    // relying on it.
    valid = m_Format != 0 && IsValidGraphicsFormat(m_Format) && m_Width >= 1 && m_Width <= kMaxSize && m_Height >= 1 &&
            m_Height <= kMaxSize && m_Depth >= 1 && m_Depth <= kMaxSize && m_MipCount >= 1 &&
            m_MipCount <= GetMipLevelCount(m_Width, m_Height, m_Depth) && bytes > 0;
    return bytes;
}

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    Texture::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapping())
        return;
    TransferColorSpaceAndFormat(transfer, kLastVolumeFormatVersion);
    transfer.Transfer(m_Width, "m_Width", kLayeredTextureFieldMeta);
    transfer.Transfer(m_Height, "m_Height", kLayeredTextureFieldMeta);
    transfer.Transfer(m_Depth, "m_Depth", kLayeredTextureFieldMeta);
    bool storedMipFlag = false;
    bool fullMipChain = false;
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Version 1 stored whether there is a chain, not its length.
        if (transfer.IsVersionAtMost(1))
        {
            // Version 1 data has no m_MipCount field, so this flag skips reading it below. The
            // count is worked out from the three sizes, which must therefore be read first.
            storedMipFlag = true;
            transfer.Transfer(fullMipChain, "m_MipMap");
            m_MipCount = fullMipChain ? GetMipLevelCount(m_Width, m_Height, m_Depth) : 1;
        }
    }
    if (!storedMipFlag)
        transfer.Transfer(m_MipCount, "m_MipCount", kLayeredTextureFieldMeta);
    transfer.Align();
    // The stored field has 32 bits, so a larger size is written as the maximum instead of wrapping
    // round.
    uint32_t dataSize = uint32_t(std::min<uint64_t>(m_DataSize, UINT32_MAX));
    transfer.Transfer(dataSize, "m_DataSize", kLayeredTextureFieldMeta);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    bool shapeValid = false;
    // The shape is measured only after all its fields have been transferred, so that the pixel
    // step checks the values just read.
    const uint64_t shapeBytes = ShapeByteSize(shapeValid);
    TransferPixels(transfer, dataSize, shapeBytes, shapeValid);
    // The texel size is not stored, so after reading it is derived again from the data size.
    if constexpr (TransferFunction::IsReading())
        m_TexelSize = GetDataTexelSize();
}

IMPLEMENT_OBJECT_TRANSFER(Texture3D)
