/*
 * Creates, mips, uploads and serializes a stack of equal-sized 2D slices kept in one CPU block.
 * m_SliceSize, the byte stride from one slice to the next, ties the methods together:
 * InitializeStorage sets it once the new shape is stored, Transfer derives it again after a read,
 * and mip rebuilding and both upload paths use it. A shape from a caller is checked against the
 * device's limits, one from stored data against the fixed limits in ShapeByteSize.
 */
#include "Runtime/Graphics/Texture2DArray.h"
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/ImageMipChain.h"
#include "Runtime/Graphics/LayeredTextureTransfer.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Texture2DArray.cpp";
Type gTexture2DArrayType;
constexpr uint64_t kMaxArrayBytes = uint64_t(1) << 31;
constexpr uint8_t kNewArrayPixelValue = 0xFF;
constexpr uint32_t kGraphicsFormatYUV2 = 141;
// Only version 1 data names a TextureFormat.
constexpr int32_t kLastArrayFormatVersion = 1;
// Stored shapes past these are not read.
constexpr int32_t kMaxStoredSize = 16384;
constexpr int32_t kMaxStoredSlices = 16384;
} // namespace

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode) : LayeredTexture(label, mode)
{
}

QUARN_IMPLEMENT_CLASS(Texture2DArray, Texture, 187)

bool Texture2DArray::InitializeStorage(int32_t width, int32_t height, int32_t depth, uint32_t format, uint32_t creationFlags,
                                       int32_t mipCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!CheckArraySupportAndFormat("Texture2DArray", caps.hasTextureArrays, format))
        return false;
    if (format == kGraphicsFormatYUV2 && IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == kGfxRendererMetal)
    {
        LogError("Metal does not support YUV2 texture format for Texture2DArray", kSourceFile, __LINE__);
        return false;
    }
    if (!CheckArraySide("Texture2DArray", "width", width, caps.maxTextureSize) ||
        !CheckArraySide("Texture2DArray", "height", height, caps.maxTextureSize) ||
        !CheckArraySide("Texture2DArray", "depth", depth, caps.maxTextureArraySlices))
        return false;
    // Depth goes in as 1 because the slice count does not shrink from level to level. Without the
    // mip chain flag the full chain is 1 and mipCount has no effect. With a full chain of 9, a
    // request of 4 gives 4, while 0, -1 or 12 give 9.
    const int32_t fullChain = (creationFlags & kTextureCreationMipChain) ? GetMipLevelCount(width, height, 1) : 1;
    const int32_t mips = mipCount > 0 && mipCount < fullChain ? mipCount : fullChain;
    const uint64_t sliceSize = ComputeMipChainSize(width, height, 1, format, mips);
    const uint64_t total = sliceSize * uint64_t(depth);
    // Exactly 2 GB fails too: a 2048x2048 slice of 4-byte texels without mips takes 16 MB, so 127
    // slices stay below the limit and 128 reach it.
    if (total >= kMaxArrayBytes)
    {
        LogError("Texture2DArray is too large; only support up to 2GB sizes", kSourceFile, __LINE__);
        return false;
    }
    if (!StoreNewShape(width, height, depth, format, mips, total, 0, kNewArrayPixelValue))
        return false;
    m_SliceSize = sliceSize;
    return true;
}

void Texture2DArray::RegenerateMipLevels()
{
    if (m_MipCount <= 1 || !m_Data)
        return;
    if (IsCompressedFormat(m_Format))
    {
        LogError("Rebuilding mipmaps of compressed 2DArray textures is not supported", kSourceFile, __LINE__);
        return;
    }
    // Only slices that lie whole within m_DataSize are rebuilt: with 1024-byte slices and 3500
    // bytes, slices 0 to 2 are done, but slice 3 would end at 4096 and is left out.
    for (int32_t slice = 0; slice < m_Depth && uint64_t(slice + 1) * m_SliceSize <= m_DataSize; ++slice)
        BuildMipChain(m_Data + uint64_t(slice) * m_SliceSize, m_Width, m_Height, 1, m_MipCount, GetTextureFormat());
}

void Texture2DArray::UploadPixelsToDevice()
{
    if (!GetGraphicsCaps().hasTextureArrays || !m_Data || m_SliceSize == 0 || !IsGfxDeviceCreated())
        return;
    // After a read the stride is a rounded-down quotient, so stride times depth stays within
    // m_DataSize.
    GetGfxDevice().UploadTexture2DArray(m_TextureID, m_Data, size_t(m_SliceSize * uint64_t(m_Depth)), m_Width, m_Height, m_Depth,
                                        GraphicsFormat(m_Format), m_MipCount, 0);
    CompleteUpload();
}

void Texture2DArray::FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t /*skipMipLevels*/)
{
    // The total uses the request's own mip count, not m_MipCount, while sliceSize below stays the
    // stride of the CPU block. The clamp keeps a negative depth from becoming a huge unsigned
    // factor.
    const uint64_t chain = ComputeMipChainSize(m_Width, m_Height, 1, m_Format, request.GetPackedMipCount());
    FillLayeredUploadRequest(request, chain * uint64_t(std::max(m_Depth, 0)), 1);
    request.sliceSize = m_SliceSize;
}

uint64_t Texture2DArray::ShapeByteSize(bool& valid) const
{
    // The sizes are bounded before a mip count is derived from them. The bounds also keep the byte
    // product within 64 bits: 16384 x 16384 x 16384 is 2^42 texels, and at 16 bytes each that is
    // 2^46.
    valid = m_Format != 0 && IsValidGraphicsFormat(m_Format) && m_Width >= 1 && m_Width <= kMaxStoredSize && m_Height >= 1 &&
            m_Height <= kMaxStoredSize && m_Depth >= 1 && m_Depth <= kMaxStoredSlices && m_MipCount >= 1 &&
            m_MipCount <= GetMipLevelCount(m_Width, m_Height, 1);
    const uint64_t bytes = valid ? ComputeMipChainSize(m_Width, m_Height, 1, m_Format, m_MipCount) * uint64_t(m_Depth) : 0;
    valid = valid && bytes > 0;
    return bytes;
}

template <class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    Texture::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapping())
        return;
    TransferColorSpaceAndFormat(transfer, kLastArrayFormatVersion);
    transfer.Transfer(m_Width, "m_Width", kLayeredTextureFieldMeta);
    transfer.Transfer(m_Height, "m_Height", kLayeredTextureFieldMeta);
    transfer.Transfer(m_Depth, "m_Depth", kLayeredTextureFieldMeta);
    transfer.Transfer(m_MipCount, "m_MipCount", kLayeredTextureFieldMeta);
    // The stored count has 32 bits, so a larger block is written as UINT32_MAX instead of wrapping
    // to a small number. A read replaces this local, which then goes to TransferPixels.
    uint32_t dataSize = uint32_t(std::min<uint64_t>(m_DataSize, UINT32_MAX));
    transfer.Transfer(dataSize, "m_DataSize", kLayeredTextureFieldMeta);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    bool shapeValid = false;
    // Must follow the field transfers above, since on a read the shape is made of the values they
    // just filled in.
    const uint64_t shapeBytes = ShapeByteSize(shapeValid);
    TransferPixels(transfer, dataSize, shapeBytes, shapeValid);
    if constexpr (TransferFunction::IsReading())
    {
        // The stride is not a stored field, so it is derived once the pixels are through: 6144
        // bytes in 6 slices give 1024. No depth or no data gives 0, which UploadPixelsToDevice
        // takes as nothing to upload.
        m_SliceSize = m_Depth > 0 && m_DataSize > 0 ? m_DataSize / uint64_t(m_Depth) : 0;
        m_TexelSize = GetDataTexelSize();
    }
}

IMPLEMENT_OBJECT_TRANSFER(Texture2DArray)
