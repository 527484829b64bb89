/*
 * Builds, serializes and uploads a block of CPU pixels laid out as cubes of six faces, each face a
 * whole mip chain. One byte size per face, m_FaceDataSize, links the methods: creation computes it
 * from the shape, reading derives it from the stored bytes, and mip rebuilding and upload step
 * through the block with it. Zero means there are no faces to work on, which is the state
 * DropPixels leaves. The width stands for both sides of a face throughout, and m_Depth counts
 * cubes, not faces.
 */
#include "Runtime/Graphics/CubemapArray.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageMipChain.h"
#include "Runtime/Graphics/LayeredTextureTransfer.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/CubemapArray.cpp";
Type gCubemapArrayType;
// 2^31 bytes; a block of exactly this size is already refused.
constexpr uint64_t kMaxCubeArrayBytes = uint64_t(1) << 31;
constexpr uint8_t kNewCubeArrayPixelValue = 0xFF;
// Data up to version 1 names a TextureFormat.
constexpr int32_t kLastCubeArrayFormatVersion = 1;
// Stored shapes past these are not read.
constexpr int32_t kMaxStoredCubemapSize = 16384;
// Counted in faces, so at most 2730 cubes are accepted: 2730 * 6 is 16380, while 2731 * 6 is
// 16386.
constexpr int32_t kMaxStoredFaces = 16384;
} // namespace

CubemapArray::CubemapArray(MemLabelId label, ObjectCreationMode mode) : LayeredTexture(label, mode)
{
}

QUARN_IMPLEMENT_CLASS(CubemapArray, Texture, 188)

bool CubemapArray::InitializeStorage(int32_t width, int32_t height, int32_t cubemapCount, uint32_t format, uint32_t creationFlags,
                                     int32_t mipCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Only the width sizes the faces; the height is checked all the same.
    if (!CheckArraySupportAndFormat("TextureCubeArray", caps.hasCubeArrayTextures, format) ||
        !CheckArraySide("TextureCubeArray", "width", width, caps.maxTextureSize) ||
        !CheckArraySide("TextureCubeArray", "height", height, caps.maxTextureSize) ||
        !CheckArraySide("TextureCubeArray", "cubemap count", cubemapCount, caps.maxTextureArraySlices / kFacesPerCube))
        return false;
    // Without the mip chain flag the full chain is a single level, whatever mipCount asks for.
    const int32_t fullChain = (creationFlags & kTextureCreationMipChain) ? GetMipLevelCount(width, width, 1) : 1;
    // A mipCount outside 1 to fullChain - 1 means the full chain. At width 256 with the flag the
    // chain has 9 levels: asking for 4 keeps 4, asking for 0 or 20 gives 9.
    const int32_t mips = mipCount > 0 && mipCount < fullChain ? mipCount : fullChain;
    const uint64_t faceSize = ComputeMipChainSize(width, width, 1, format, mips);
    // Multiplied in 64 bits, so the limit below sees the true size. With 4 MiB faces, 85 cubes
    // take 2040 MiB and pass, while 86 cubes take 2064 MiB and are refused.
    const uint64_t total = faceSize * uint64_t(cubemapCount) * kFacesPerCube;
    if (total >= kMaxCubeArrayBytes)
    {
        LogError("TextureCubeArray is too large; only support up to 2GB sizes", kSourceFile, __LINE__);
        return false;
    }
    // The width goes in as the height too, so the stored shape is square even when the caller's
    // height differed.
    if (!StoreNewShape(width, width, cubemapCount, format, mips, total, 0, kNewCubeArrayPixelValue))
        return false;
    // Set only once the new block is stored; a failed call leaves the former face size in place.
    m_FaceDataSize = faceSize;
    return true;
}

void CubemapArray::RegenerateMipLevels()
{
    if (m_MipCount <= 1 || !m_Data)
        return;
    if (IsCompressedFormat(m_Format))
    {
        LogError("Rebuilding mipmaps of compressed CubemapArray textures is not supported", kSourceFile, __LINE__);
        return;
    }
    // The second condition stops at the last face that lies wholly inside the data, so a block
    // shorter than the shape promises is not overrun. The offsets are widened to 64 bits before
    // they are multiplied.
    for (int32_t face = 0; face < GetImageCount() && uint64_t(face + 1) * m_FaceDataSize <= m_DataSize; ++face)
        BuildMipChain(m_Data + uint64_t(face) * m_FaceDataSize, m_Width, m_Width, 1, m_MipCount, GetTextureFormat());
}

void CubemapArray::UploadPixelsToDevice()
{
    if (!GetGraphicsCaps().hasCubeArrayTextures || !m_Data || m_FaceDataSize == 0 || !IsGfxDeviceCreated())
        return;
    // The byte count comes from the face size times six per cube, and m_Depth is handed over as
    // the number of cubes.
    GetGfxDevice().UploadTextureCubeArray(m_TextureID, m_Data, size_t(m_FaceDataSize * uint64_t(GetImageCount())), m_Width, m_Depth,
                                          GraphicsFormat(m_Format), m_MipCount, 0);
    CompleteUpload();
}

void CubemapArray::DropPixels()
{
    ReplacePixels(nullptr, 0);
    // Cleared together with the pixels, so GetFaceDataSize does not report faces that are gone.
    m_FaceDataSize = 0;
}

void CubemapArray::FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t /*skipMipLevels*/)
{
    // Sized for the mip count of the request rather than with m_FaceDataSize, since the request
    // carries its own count and the stride between faces must agree with it.
    const uint64_t face = ComputeMipChainSize(m_Width, m_Width, 1, m_Format, request.GetPackedMipCount());
    FillLayeredUploadRequest(request, face, GetImageCount());
    request.faceSize = face;
}

int32_t CubemapArray::GetImageCount() const
{
    // Widened before multiplying: a stored count of 400000000 would give 2400000000 faces and is
    // held at INT32_MAX, and a negative count gives 0.
    return int32_t(std::clamp<int64_t>(int64_t(m_Depth) * kFacesPerCube, 0, INT32_MAX));
}

uint64_t CubemapArray::ShapeByteSize(bool& valid) const
{
    // The format is tested first and the mip count last, because the chain length is only worked
    // out for a width already known to lie in range.
    valid = m_Format != 0 && IsValidGraphicsFormat(m_Format) && m_Width >= 1 && m_Width <= kMaxStoredCubemapSize && m_Depth >= 1 &&
            int64_t(m_Depth) * kFacesPerCube <= kMaxStoredFaces && m_MipCount >= 1 && m_MipCount <= GetMipLevelCount(m_Width, m_Width, 1);
    // The size is computed for a valid shape only; otherwise it is 0. The limits above also keep
    // the face count far from the clamp in GetImageCount.
    const uint64_t bytes = valid ? ComputeMipChainSize(m_Width, m_Width, 1, m_Format, m_MipCount) * uint64_t(GetImageCount()) : 0;
    // A shape whose size comes out as 0 is turned down as well, so valid implies a non-zero byte
    // count.
    valid = valid && bytes > 0;
    return bytes;
}

template <class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    Texture::Transfer(transfer);
    // A remapping pass ends after the base fields; nothing below is visited by it.
    if constexpr (TransferFunction::IsRemapping())
        return;
    TransferColorSpaceAndFormat(transfer, kLastCubeArrayFormatVersion);
    transfer.Transfer(m_Width, "m_Width", kLayeredTextureFieldMeta);
    transfer.Transfer(m_Depth, "m_CubemapCount", kLayeredTextureFieldMeta);
    transfer.Transfer(m_MipCount, "m_MipCount", kLayeredTextureFieldMeta);
    // The stored field has 32 bits, so a larger size is held at UINT32_MAX instead of wrapping to
    // a small number.
    uint32_t dataSize = uint32_t(std::min<uint64_t>(m_DataSize, UINT32_MAX));
    transfer.Transfer(dataSize, "m_DataSize", kLayeredTextureFieldMeta);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    // The height is not stored. Reading restores it from the width, which keeps the faces square.
    if constexpr (TransferFunction::IsReading())
        m_Height = m_Width;
    bool shapeValid = false;
    // Must follow the format, width, count and mip fields: when reading, these have just been
    // filled from the data and are checked here before the pixels are taken in.
    const uint64_t shapeBytes = ShapeByteSize(shapeValid);
    TransferPixels(transfer, dataSize, shapeBytes, shapeValid);
    if constexpr (TransferFunction::IsReading())
    {
        const uint64_t faces = uint64_t(std::max(GetImageCount(), 0));
        // Taken from the bytes actually held, after TransferPixels: 2 cubes with 12 MiB give 1 MiB
        // for each of 12 faces. No faces or no data gives 0, which also avoids dividing by zero.
        m_FaceDataSize = faces > 0 && m_DataSize > 0 ? m_DataSize / faces : 0;
        m_TexelSize = GetDataTexelSize();
    }
}

IMPLEMENT_OBJECT_TRANSFER(CubemapArray)
