// The device side of Texture2D: its CPU pixels uploaded, its streamed pixels
// requested, its device texture released and made again.
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/UploadMipSkipping.h"
#include "Runtime/Graphics/MipLevels.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Graphics/ImageSizes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Texture2DUpload.cpp";
constexpr int32_t kAwakeSkipsUpload = 0x20;
} // namespace

void Texture2D::AwakeFromLoad(int32_t mode)
{
    Texture::AwakeFromLoad(mode);
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    if (mode & kAwakeSkipsUpload)
        return;
    // Readable textures read their pixels at load, streamed ones included:
    // the CPU copy goes up; otherwise the streamed upload is completed.
    if (m_TexData)
        UploadPixelsToDevice(0);
    else if (UploadStreamedPixels())
    {
        m_IsUploaded = true;
        ApplySamplerSettings();
    }
}

void Texture2D::ApplySamplerSettings()
{
    m_TextureSettings.RestrictFilterToFormat(GetTextureFormat());
    const bool nonPowerOfTwo = !IsPowerOfTwoSize(m_Width) || !IsPowerOfTwoSize(m_Height);
    ApplySamplerSettingsTo(m_TextureID, nonPowerOfTwo);
    if (m_HasUnscaledCopy)
        ApplySamplerSettingsTo(m_UnscaledTextureID, nonPowerOfTwo);
}

void Texture2D::UploadPixelsToDevice(int32_t /*mipsToSkip*/)
{
    if (!m_TexData)
    {
        LogEntry entry = (m_CreationFlags & kTextureCreationNativeTexture)
                             ? MakeLogEntry("You are trying to upload data for texture created with external texture pointer",
                                            kLogModeWarningWithFileLine, kSourceFile, __LINE__)
                             : MakeLogEntry("No texture data available to upload", kLogModeError, kSourceFile, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        TextureUploadParams params;
        params.textureID = m_TextureID;
        params.data = m_TexData->data.data();
        params.dataSize = m_TexData->imageSize * uint64_t(std::max(m_TexData->imageCount, 0));
        params.width = m_TexData->width;
        params.height = m_TexData->height;
        params.mipCount = m_TexData->mipCount;
        params.format = m_TexData->format;
        params.forcedFallbackFormat = m_ForcedFallbackFormat;
        // The device copies the pixels: the CPU copy may go right after.
        params.uploadFlags = (m_IsReadable ? kUploadFlagReadable : 0) |
                             ((m_CreationFlags & kTextureCreationCrunched) ? kUploadFlagCrunched : 0) |
                             ((m_CreationFlags & kTextureCreationUploadFlag) ? kUploadFlagCreation : 0);
        params.lightmapFormat = m_LightmapFormat;
        params.colorSpace = GetActiveTextureColorSpace();
        params.mipsToSkip = IsExemptFromTextureQuality() ? 0 : GetTextureQuality();
        params.downscaleFallback = m_DownscaleFallback;
        UploadTexture2DPixels(device, params);
        RegisterTextureID(m_TextureID);
        m_IsUploaded = true;
        ApplySamplerSettings();
        device.SetTextureName(m_TextureID, GetName());
    }
    if (!m_IsReadable)
        ReleasePixelData();
}

void Texture2D::DeleteDeviceTextures()
{
    if (!IsGfxDeviceCreated())
    {
        m_IsUploaded = false;
        m_HasUnscaledCopy = false;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if ((m_CreationFlags & kTextureCreationNativeTexture) && m_TextureID != 0)
        device.UnregisterNativeTexture(m_TextureID);
    if (m_IsUploaded)
    {
        device.DeleteTexture(m_TextureID);
        m_IsUploaded = false;
    }
    if (m_HasUnscaledCopy)
    {
        device.DeleteTexture(m_UnscaledTextureID);
        m_HasUnscaledCopy = false;
    }
}

void Texture2D::ReleaseDeviceTexture(bool forceUnloadAll)
{
    if (m_DataDiscarded && !forceUnloadAll)
        return;
    DeleteDeviceTextures();
}

void Texture2D::RecreateDeviceTexture()
{
    if (m_DataDiscarded)
        return;
    if (TryReloadFromDisk(m_TexData, m_IsReadable))
        return;
    UploadPixelsToDevice(0);
}

void Texture2D::FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t skipMipLevels)
{
    int32_t mipCount = GetStoredMipCount();
    int32_t width = m_Width;
    int32_t height = m_Height;
    uint64_t fileOffset = m_StreamData.offset;
    const bool crunched = (m_CreationFlags & kTextureCreationCrunched) != 0;
    int32_t skipped = 0;
    if (skipMipLevels != 0 && m_TextureDimension != kTexDimCube && !crunched)
    {
        SkipMipsForUpload(skipMipLevels, m_TextureFormat, mipCount, fileOffset, width, height, skipped, false);
        mipCount -= skipped;
    }
    request.format = m_TextureFormat;
    VirtualFileSystem* fileSystem = GetFileSystem();
    request.path = fileSystem ? fileSystem->ToLocalPath(m_StreamData.path.c_str()) : m_StreamData.path;
    request.fileOffset = uint32_t(std::min<uint64_t>(fileOffset, UINT32_MAX));
    request.width = request.dataWidth = width;
    request.height = request.dataHeight = height;
    request.mipsToSkip = skipMipLevels;
    request.imageSize = crunched ? m_StreamData.size
                                 : (HasMipLevels() ? GetMipChainByteSize(width, height, m_TextureFormat, mipCount)
                                                   : GetImageByteSize(width, height, m_TextureFormat));
    request.imageCount = m_ImageCount;
    request.packed = (request.packed & ~(0xFFu << kUploadPackedMipCountShift)) | (uint32_t(mipCount) & 0xFF) << kUploadPackedMipCountShift;
    if (HasMipLevels())
        request.flags |= kUploadFlagHasMips;
    request.swapTextureIDs[0] = m_TextureID;
    request.swapTextureIDs[1] = m_UnscaledTextureID;
    m_IsUploaded = true;
}
