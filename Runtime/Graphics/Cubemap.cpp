/*
 * Implements a six-face texture on top of the 2D texture class. Storage setup checks the shape
 * before the base class sets anything up. Pixels then reach the device either through a filled-in
 * streaming request or through a direct upload from memory; both routes force clamped wrapping and
 * mark the texture as uploaded. Faces lie one after another in the pixel data, each with its own
 * mip chain, except in crunched data, where one stream holds them together.
 */
#include "Runtime/Graphics/Cubemap.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/CrunchCompression.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/ImageMipChain.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Cubemap.cpp";
Type gCubemapType;
constexpr int32_t kCubeNPOTFull = 2;
constexpr int32_t kNativeTextureCube = 4;
} // namespace

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(label)
{
    // The list has an entry for each face from the start, so the faces can be indexed before
    // anything is assigned.
    m_SourceTextures.resize_filled(kFaceCount, PPtr<Texture2D>());
}

QUARN_IMPLEMENT_CLASS(Cubemap, Texture2D, 89)

bool Cubemap::InitializeStorage(int32_t width, int32_t height, uint32_t graphicsFormat, uint32_t creationFlags, int32_t mipCount,
                                intptr_t nativeTexture)
{
    // Only mipped cubes need full support for odd sizes: 100x100 with one mip passes on any
    // device, while with 7 mips it needs the value 2.
    if ((!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height)) && mipCount > 1 && GetGraphicsCaps().npotSupport != kCubeNPOTFull)
    {
        LogTextureError("NPOT Cubemaps are not supported", kSourceFile, __LINE__);
        return false;
    }
    if (width != height)
    {
        LogTextureError("Cubemap faces must be square", kSourceFile, __LINE__);
        return false;
    }
    if (!Texture2D::InitializeStorage(width, height, ::GetTextureFormat(graphicsFormat), creationFlags, kFaceCount, mipCount, nativeTexture,
                                      kNativeTextureCube))
        return false;
    // The base class was given a plain texture format, which does not carry the sRGB choice. It is
    // stored separately here, and UploadPixelsToDevice uses it to rebuild the graphics format.
    SetStoredColorSpace(IsSRGBFormat(graphicsFormat) ? 1 : 0);
    return true;
}

void Cubemap::ClampWraps()
{
    m_TextureSettings.wrapU = m_TextureSettings.wrapV = m_TextureSettings.wrapW = kTexWrapClamp;
}

// Describes the streamed file range and the target texture; it reads no pixels itself. The skip
// argument is ignored, so the request covers the complete data.
void Cubemap::FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t /*skipMipLevels*/)
{
    // Crunched data is recognised by either the format or the creation flag, since a texture may
    // carry only one of the two.
    const bool crunched = IsCrunchedTextureFormat(m_TextureFormat) || (m_CreationFlags & kTextureCreationCrunched) != 0;
    request.format = m_TextureFormat;
    VirtualFileSystem* fileSystem = GetFileSystem();
    request.path = fileSystem ? fileSystem->ToLocalPath(m_StreamData.path.c_str()) : m_StreamData.path;
    request.fileOffset = m_StreamData.offset;
    // The crunched bytes hold every face.
    request.faceSize = crunched ? 0 : uint64_t(std::max(m_CompleteImageSize, 0));
    // Uncrunched, a face size of 1000 bytes and six images give 6000. Negative counts are raised
    // to 0 first, or the unsigned product would be enormous.
    request.imageSize = crunched ? m_StreamData.size : request.faceSize * uint64_t(std::max(m_ImageCount, 0));
    request.imageCount = 1;
    request.width = request.dataWidth = m_Width;
    request.height = request.dataHeight = m_Height;
    ClampWraps();
    const uint32_t wrapBits = 0x3u << kUploadPackedWrapUShift | 0x3u << kUploadPackedWrapVShift | 0x3u << kUploadPackedWrapWShift;
    // Each two-bit wrap field is emptied before 1 is written. Without that, an old value of 2
    // would combine with it to 3. The other packed bits stay.
    request.packed = (request.packed & ~wrapBits) | 1u << kUploadPackedWrapUShift | 1u << kUploadPackedWrapVShift | 1u << kUploadPackedWrapWShift;
    // Clears leftovers from an earlier use of the request while keeping unrelated flags; the mip
    // flag comes back only if this texture has mips.
    request.flags &= uint8_t(~(kUploadFlagConvertOnCpu | kUploadFlagHasSecondary | kUploadFlagHasMips | kUploadFlagCreateOnJob |
                               kUploadFlagUpdateOnJob));
    if (HasMipLevels())
        request.flags |= kUploadFlagHasMips;
    request.secondaryTextureID = 0;
    request.swapTextureIDs[0] = m_TextureID;
    request.swapTextureIDs[1] = 0;
    // Set once the request is filled in, not when the device has received the pixels.
    m_IsUploaded = true;
}

void Cubemap::UploadPixelsToDevice(int32_t /*mipsToSkip*/)
{
    const bool sixFaces = m_TexData && m_TexData->imageCount == kFaceCount;
    if (GetDeviceWidth() != GetDeviceHeight() || !sixFaces)
        SubmitLogEntry(MakeLogEntry("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", kLogModeError, kSourceFile, __LINE__));
    // Fewer faces than six would be read past their end.
    if (!sixFaces || !IsGfxDeviceCreated())
        return;
    // Runs before the reference below is taken, so data names the object the texture holds after
    // this call.
    MakePixelDataPrivate();
    SharedTextureData& data = *m_TexData;
    const int32_t format = data.format;
    const bool crunched = IsCrunchedTextureFormat(format) || (m_CreationFlags & kTextureCreationCrunched) != 0;
    // The device holds this reference until it has read the faces.
    data.Retain();
    uint64_t faceSize = data.imageSize;
    // For crunched data imageSize is the length of the whole stream, so it is not multiplied by
    // six. DecompressCrunch takes this value as its input length and replaces it with the unpacked
    // size.
    uint64_t totalSize = crunched ? data.imageSize : faceSize * kFaceCount;
    const uint8_t* bytes = data.data.data();
    int32_t uploadFormat = format;
    uint32_t flags = crunched ? kUploadFlagUpload | kUploadFlagCrunched : kUploadFlagUpload;
    uint8_t* decrunched = nullptr;
    if (crunched)
    {
        decrunched = DecompressCrunch(bytes, totalSize, uploadFormat, GetStoredMipCount(), GetDeviceWidth(), GetDeviceHeight(), kFaceCount,
                                      kMemTempAlloc, 0);
        if (!decrunched)
        {
            // No upload was issued, so the reference taken above is given back directly instead of
            // through the device.
            data.Release();
            LogTextureError("Decrunching failed.", kSourceFile, __LINE__);
            return;
        }
        bytes = decrunched;
        faceSize = totalSize / kFaceCount;
        // The unpacked bytes live in a temporary buffer that is freed right after the upload call,
        // unlike the texture's own pixels, which the retained reference keeps alive.
        flags &= ~kUploadFlagUpload;
    }
    GfxDevice& device = GetGfxDevice();
    // Must use uploadFormat, not the stored format: after decrunching it names the block format
    // the bytes are really in.
    const uint32_t graphicsFormat = ::GetGraphicsFormat(uploadFormat, m_ColorSpace == 1);
    device.UploadTextureCube(m_TextureID, bytes, size_t(totalSize), GetDeviceWidth(), GraphicsFormat(graphicsFormat), GetStoredMipCount(), flags);
    if (decrunched)
        FreeMemory(decrunched, kMemTempAlloc);
    device.DropPixelDataReference(&data);
    RegisterTextureID(m_TextureID);
    // Clamping comes before the sampler settings are applied, so the device gets the clamped
    // modes.
    ClampWraps();
    ApplySamplerSettings();
    m_IsUploaded = true;
    device.SetTextureName(m_TextureID, GetName());
    // Comes last because the pixels and data may be gone afterwards; a readable texture keeps its
    // copy.
    if (!m_IsReadable)
        ReleasePixelData();
}

// Rebuilds the lower mips of each face in the CPU copy only; nothing is uploaded here. A texture
// without mips returns quietly, while compressed data or a wrong face count is logged.
void Cubemap::RegenerateMipLevels()
{
    if (!HasMipLevels())
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        LogTextureError("Rebuilding mipmaps of compressed textures is not supported", kSourceFile, __LINE__);
        return;
    }
    if (!m_TexData || m_TexData->imageCount != kFaceCount)
    {
        LogTextureError("Cubemap must have 6 faces", kSourceFile, __LINE__);
        return;
    }
    MakePixelDataPrivate();
    SharedTextureData& data = *m_TexData;
    // Stops at the last face that fits whole: with 100 bytes per face and 350 bytes of data, faces
    // 0 to 2 are rebuilt and face 3, which would need 400, is not. The width serves as the height
    // too, as faces are square.
    for (int32_t face = 0; face < kFaceCount && (uint64_t(face) + 1) * data.imageSize <= data.data.size(); ++face)
        BuildMipChain(data.data.data() + uint64_t(face) * data.imageSize, data.width, data.width, 1, GetStoredMipCount(), data.format);
}

template <class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    // The base class fields come first, then the source textures. This order is the layout of
    // sequentially stored data, so changing it would misread existing files.
    Texture2D::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(Cubemap)
