// The device side of Texture2D: its CPU pixels uploaded (with converted,
// padded and full-chain copies where the device needs them), its streamed
// pixels requested, external images uploaded, its device textures released
// and made again.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/UploadMipSkipping.h"
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/ImageMipChain.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Texture2DUpload.cpp";
// This bit of the mode passed to AwakeFromLoad stops it before either upload path, once the base
// class step and the dimension fix have run.
constexpr int32_t kAwakeSkipsUpload = 0x20;
// With this value in m_LightmapFormat the texture has one device texture, possibly larger than its
// data, and gets no unscaled second copy.
constexpr int32_t kLightmapPadded = 6;

bool IsGLDevice(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

// The image's chain completed to its full length: the stored levels copied,
// the missing ones built from the last of them (left clear for block formats).
SharedTextureData* CopyWithFullChain(const SharedTextureData& image, int32_t fullChain)
{
    // These are the bytes of one image in the copy. Image i starts at i × chain here but at i ×
    // imageSize in the source, so the two strides must not be mixed.
    const uint64_t chain = GetMipChainByteSize(image.width, image.height, image.format, fullChain);
    SharedTextureData* copy =
        SharedTextureData::Create(kMemTexture, image.width, image.height, image.format, chain, image.imageCount, fullChain, false, true);
    // Levels that are not built for block formats, and images the loop below does not reach, stay
    // zero because of this clear.
    std::memset(copy->data.data(), 0, copy->data.size());
    // The smaller of the two sizes is taken so that a mip count larger than the stored bytes does
    // not make the copy run into the next image.
    const uint64_t stored = std::min(GetMipChainByteSize(image.width, image.height, image.format, image.mipCount), image.imageSize);
    const int32_t lastStored = std::max(image.mipCount, 1) - 1;
    // The size of a chain of lastStored levels is also the offset of level lastStored. For 8×8
    // RGBA32 with 2 stored levels, lastStored is 1 and the offset is 8 × 8 × 4 = 256. The full
    // chain has 4 levels, so BuildMipChain gets 4×4 as its first level and a count of 3, which
    // includes that level.
    const uint64_t lastOffset = GetMipChainByteSize(image.width, image.height, image.format, lastStored);
    for (int32_t i = 0; i < image.imageCount; ++i)
    {
        const uint64_t from = uint64_t(i) * image.imageSize;
        // An image that would read past the end of the source ends the loop, and it and the later
        // ones remain clear in the copy.
        if (from + stored > image.data.size())
            break;
        uint8_t* target = copy->data.data() + uint64_t(i) * chain;
        std::memcpy(target, image.data.data() + from, size_t(stored));
        if (!IsCompressedTextureFormat(image.format))
            BuildMipChain(target + lastOffset, GetMipLevelSize(image.width, lastStored), GetMipLevelSize(image.height, lastStored), 1,
                          fullChain - lastStored, image.format);
    }
    // The caller owns the new reference and still holds its own on the source image.
    return copy;
}
} // namespace

void Texture2D::AwakeFromLoad(int32_t mode)
{
    Texture::AwakeFromLoad(mode);
    // PrepareUploadCopies makes the same replacement, so pixels uploaded without passing through
    // here see the 2D dimension too.
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    if (mode & kAwakeSkipsUpload)
        return;
    // A readable texture read its streamed pixels when it was loaded: that
    // CPU copy goes up. The others complete the upload queued at load.
    if (m_TexData)
        UploadPixelsToDevice(0);
    else if (UploadStreamedPixels())
        ApplySamplerSettings();
}

void Texture2D::AfterDataRead()
{
    Texture::AfterDataRead();
    // Pixels already in memory are uploaded by AwakeFromLoad, and without a stream path there is
    // nothing to read, so in both cases no request is queued.
    if (m_TexData || m_StreamData.path.empty())
        return;
    // A streaming texture starts without the levels streaming would drop at once.
    int32_t skipped = 0;
    const TextureStreamingManager* streaming = GetTextureStreamingManager();
    // The skip count never exceeds the stored levels. With 10 stored levels and a greatest
    // reduction of 2, the request asks to skip 2; without active streaming it asks for the whole
    // chain.
    if (m_StreamingMipmaps && streaming && streaming->IsStreamingActive())
        skipped = std::min(GetStoredMipCount(), streaming->GetMaxLevelReduction());
    StartAsyncUpload(skipped, true);
}

bool Texture2D::UploadStreamedPixels()
{
    // Registration with streaming comes before the path test, so a texture without streamed data
    // is added as well, as long as its format is set.
    if (m_TextureFormat != kTextureFormatUnset)
        if (TextureStreamingManager* streaming = GetTextureStreamingManager())
            streaming->AddTexture(*this);
    if (m_StreamData.path.empty())
        return false;
    // This is the condition under which UploadPixelsToDevice makes a second texture, so the
    // unscaled id is registered just when that texture is in use.
    if ((m_Width != m_DeviceWidth || m_Height != m_DeviceHeight) && m_LightmapFormat != kLightmapPadded)
        RegisterTextureID(m_UnscaledTextureID);
    const bool uploaded = Texture::UploadStreamedPixels();
    // The CPU pixels of an unreadable texture are dropped whether or not the upload succeeded; the
    // result only tells AwakeFromLoad whether to apply the sampler settings.
    if (!m_IsReadable)
        ReleasePixelData();
    return uploaded;
}

void Texture2D::ApplySamplerSettings()
{
    // The filter is limited to what the format allows before the settings go to either device
    // texture.
    m_TextureSettings.RestrictFilterToFormat(GetTextureFormat());
    // The test uses the texture's own size and its answer serves both device textures, whereas the
    // upload in UploadPixelsToDevice tests the size of each image.
    const bool nonPowerOfTwo = !IsPowerOfTwoSize(m_Width) || !IsPowerOfTwoSize(m_Height);
    ApplySamplerSettingsTo(m_TextureID, nonPowerOfTwo);
    if (m_HasUnscaledCopy)
        ApplySamplerSettingsTo(m_UnscaledTextureID, nonPowerOfTwo);
}

SharedTextureData* Texture2D::AllocateDeviceSizedCopy(int32_t textureFormat) const
{
    int32_t width = 0, height = 0;
    const bool mips = HasMipLevels();
    DeviceSizeFor(m_TexData->width, m_TexData->height, textureFormat, mips, width, height);
    // The device may be sent the whole chain of this size.
    const int32_t mipCount = mips ? std::max(GetMipLevelCount(width, height), 1) : 1;
    // This is the size of one image with its whole chain; Create also gets the image count of the
    // source data.
    const uint64_t imageSize = GetMipChainByteSize(width, height, textureFormat, mipCount);
    SharedTextureData* copy =
        SharedTextureData::Create(kMemTexture, width, height, textureFormat, imageSize, m_TexData->imageCount, mipCount, false, true);
    // Texels that no later copy writes, such as those outside the data in a padded image, read as
    // zero. The test keeps memset away from an empty buffer.
    if (!copy->data.empty())
        std::memset(copy->data.data(), 0, copy->data.size());
    return copy;
}

// Hands back two images, each carrying one reference that the caller must give up, even when both
// outputs point to the same object. The first is for the main device texture, the second for the
// unscaled one.
void Texture2D::PrepareUploadCopies(SharedTextureData*& uploadImage, SharedTextureData*& unscaledImage)
{
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    SharedTextureData& data = *m_TexData;
    const int32_t alignment = GetTextureSizeAlignment(data.format);
    // Data whose sizes are whole multiples of the alignment goes up without a copy. With an
    // alignment of 4, 8×12 passes, while 10×8 does not because 10 % 4 is 2.
    if (data.width % alignment == 0 && data.height % alignment == 0)
    {
        // One reference is taken for each output, so that the caller can drop them separately
        // while m_TexData keeps its own.
        data.Retain();
        data.Retain();
        uploadImage = unscaledImage = &data;
        m_TexelSize = Vector2f(1.0f / float(data.width), 1.0f / float(data.height));
        return;
    }
    SharedTextureData* padded = AllocateDeviceSizedCopy(data.format);
    SharedTextureData* converted = nullptr;
    // Block formats are converted to RGBA32 here, other formats stay as they are. In padded mode
    // no converted image is made, and the null pointer ends the first inner loop below before it
    // is used.
    if (m_LightmapFormat != kLightmapPadded)
        converted = AllocateDeviceSizedCopy(IsCompressedTextureFormat(data.format) ? int32_t(kTexFormatRGBA32) : data.format);
    // Each level of a copy comes from the data's level nearest its size.
    for (int32_t image = 0; image < data.imageCount; ++image)
    {
        for (int32_t mip = 0; converted && mip < converted->mipCount; ++mip)
            data.CopyImageTo(*converted, image, mip, false, true);
        for (int32_t mip = 0; mip < padded->mipCount; ++mip)
            data.CopyImageTo(*padded, image, mip, true, false);
    }
    if (converted)
    {
        // Both copies were created here and already hold the reference the caller gives up, so
        // nothing is retained.
        uploadImage = converted;
        unscaledImage = padded;
        return;
    }
    // In padded mode the second output is the texture's own data, which needs an extra reference
    // because the caller releases that output.
    data.Retain();
    uploadImage = padded;
    unscaledImage = &data;
}

// Sends the CPU pixels to the main device texture and, when the device size differs outside padded
// mode, to the unscaled one as well. The number of levels to skip comes from the texture quality,
// not from the argument.
void Texture2D::UploadPixelsToDevice(int32_t /*mipsToSkip*/)
{
    if (!m_TexData)
    {
        // A texture wrapping a native one has no CPU pixels by design and gets a warning; for
        // other textures missing pixels are an error.
        LogEntry entry = (m_CreationFlags & kTextureCreationNativeTexture)
                             ? MakeLogEntry("You are trying to upload data for texture created with external texture pointer",
                                            kLogModeWarningWithFileLine, kSourceFile, __LINE__)
                             : MakeLogEntry("No texture data available to upload", kLogModeError, kSourceFile, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        return;
    }
    // Empty sizes must stop here, since the texel sizes computed further on divide by the image
    // width and height.
    if (m_Width == 0 || m_Height == 0 || m_TexData->width <= 0 || m_TexData->height <= 0)
        return;
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        SharedTextureData* uploadImage = nullptr;
        SharedTextureData* unscaledImage = nullptr;
        PrepareUploadCopies(uploadImage, unscaledImage);
        if (m_LightmapFormat == kLightmapPadded)
        {
            // In padded mode the texel size follows the device texture, not the data: a device
            // size of 128×64 gives 1/128 and 1/64. The comparison that decides on a second texture
            // also reads these fields.
            m_DeviceWidth = uploadImage->width;
            m_DeviceHeight = uploadImage->height;
            m_TexelSize = Vector2f(1.0f / float(m_DeviceWidth), 1.0f / float(m_DeviceHeight));
        }
        // GL devices that cannot sample a partial chain get the whole one.
        if (IsGLDevice(device.GetRenderer()) && !GetGraphicsCaps().hasMipMaxLevel && HasMipLevels())
        {
            // The full length is counted from the image being uploaded, whose size can differ from
            // that of the texture's data.
            const int32_t fullChain = std::max(GetMipLevelCount(uploadImage->width, uploadImage->height), 1);
            if (uploadImage->mipCount < fullChain)
            {
                // The completed copy takes the place of uploadImage and the old reference is
                // dropped. When unscaledImage is the same object it stays alive through its own
                // reference.
                SharedTextureData* complete = CopyWithFullChain(*uploadImage, fullChain);
                uploadImage->Release();
                uploadImage = complete;
            }
        }
        // The conditional operator binds more loosely than ||, so either the format or the
        // creation flag sets the crunched bit.
        const uint32_t crunched = IsCrunchedTextureFormat(m_TexData->format) || (m_CreationFlags & kTextureCreationCrunched) ? kUploadFlagCrunched : 0;
        TextureUploadParams params;
        params.forcedFallbackFormat = m_ForcedFallbackFormat;
        params.lightmapFormat = m_LightmapFormat;
        params.colorSpace = GetActiveTextureColorSpace();
        // Textures exempt from the quality setting upload from their first level; the others skip
        // as many levels as the setting says.
        params.mipsToSkip = IsExemptFromTextureQuality() ? 0 : GetTextureQuality();
        params.downscaleFallback = m_DownscaleFallback;
        // The device reads the images by reference until it drops them.
        auto upload = [&](TextureID id, SharedTextureData& image, uint32_t flags, bool padded) {
            params.textureID = id;
            params.data = image.data.data();
            // The size covers all images, not just the first, and a negative image count is
            // treated as 0.
            params.dataSize = image.imageSize * uint64_t(std::max(image.imageCount, 0));
            params.width = image.width;
            params.height = image.height;
            params.mipCount = image.mipCount;
            params.format = image.format;
            params.uploadFlags = flags;
            params.padded = padded;
            UploadTexture2DPixels(device, params);
            RegisterTextureID(id);
            m_TextureSettings.Apply(device, id, kTexDim2D, image.mipCount > 1, GetActiveTextureColorSpace(), GetShadowSamplingMode(),
                                    !IsPowerOfTwoSize(image.width) || !IsPowerOfTwoSize(image.height));
            // The reference on this image is given up here, which is why the branch below that
            // uploads no second texture has to release unscaledImage itself.
            device.DropPixelDataReference(&image);
        };
        // Without the by-reference bit a render thread's device copies the pixels into its stream now.
        const uint32_t byReference = m_UploadsPixelsByValue ? 0u : kUploadFlagUpload;
        // These flags go to the main texture only; the unscaled texture is uploaded with just the
        // by-reference bit.
        const uint32_t flags = byReference | (m_IsReadable ? kUploadFlagReadable : 0) | crunched |
                               ((m_CreationFlags & kTextureCreationUploadFlag) ? kUploadFlagCreation : 0);
        upload(m_TextureID, *uploadImage, flags, m_LightmapFormat == kLightmapPadded);
        m_IsUploaded = true;
        if ((m_Width != m_DeviceWidth || m_Height != m_DeviceHeight) && m_LightmapFormat != kLightmapPadded)
        {
            m_HasUnscaledCopy = true;
            upload(m_UnscaledTextureID, *unscaledImage, byReference, false);
        }
        else
        {
            unscaledImage->Release();
        }
        device.SetTextureName(m_TextureID, GetName());
    }
    if (!m_IsReadable)
        ReleasePixelData();
}

// Uploads pixels owned by someone else without keeping them. False means the image does not fit
// this texture, true means it was accepted.
bool Texture2D::UploadExternalImage(const ImageReference& image, uint32_t uploadFlags)
{
    // A texture with CPU pixels of its own refuses, and so does one whose size or format differs,
    // because nothing here converts or rescales.
    if (m_TexData || image.GetWidth() != m_Width || image.GetHeight() != m_Height || image.GetFormat() != m_TextureFormat)
        return false;
    // Without a device a fitting image still counts as accepted, though nothing is uploaded.
    if (!IsGfxDeviceCreated())
        return true;
    GfxDevice& device = GetGfxDevice();
    // The row stride is used rather than width times pixel size, so padding at the end of rows is
    // included. Both factors are widened first to keep the product from overflowing 32 bits.
    const uint64_t size = uint64_t(image.GetHeight()) * uint64_t(image.GetRowBytes());
    // The first upload has to go this way because the partial update at the end needs an existing
    // device texture.
    if (GetGraphicsCaps().uploadsExternalImagesWhole || !m_IsUploaded)
    {
        TextureUploadParams params;
        params.textureID = m_TextureID;
        params.data = image.GetPixels();
        params.dataSize = size;
        params.width = m_Width;
        params.height = m_Height;
        params.mipCount = 1;
        params.format = m_TextureFormat;
        params.forcedFallbackFormat = m_ForcedFallbackFormat;
        params.uploadFlags = uploadFlags;
        params.colorSpace = GetActiveTextureColorSpace();
        params.mipsToSkip = GetTextureQuality();
        params.downscaleFallback = m_DownscaleFallback;
        UploadTexture2DPixels(device, params);
        // The id is registered on the first upload only, so this test must come before
        // m_IsUploaded is set.
        if (!m_IsUploaded)
            RegisterTextureID(m_TextureID);
        ApplySamplerSettings();
        m_IsUploaded = true;
        return true;
    }
    // Later images overwrite the existing device texture over its full width and height, leaving
    // its registration and sampler settings untouched.
    device.UploadTextureSubData2D(m_TextureID, kTexDim2D, image.GetPixels(), size_t(size), 0, 0, m_Width, m_Height,
                                  GraphicsFormat(GetGraphicsFormat()), 0);
    return true;
}

void Texture2D::DeleteDeviceTextures()
{
    // With no device there is nothing to delete, but the flags must still be cleared so that the
    // texture does not count as uploaded.
    if (!IsGfxDeviceCreated())
    {
        m_IsUploaded = false;
        m_HasUnscaledCopy = false;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The native texture is unregistered before its id is deleted, and this happens even if
    // nothing was uploaded.
    if ((m_CreationFlags & kTextureCreationNativeTexture) && m_TextureID != 0)
        device.UnregisterNativeTexture(m_TextureID);
    // Each flag is cleared along with its texture, so a second call deletes nothing.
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
    // RecreateDeviceTexture does nothing for a texture whose data was discarded, so its device
    // texture is kept unless the caller forces the release.
    if (m_DataDiscarded && !forceUnloadAll)
        return;
    DeleteDeviceTextures();
}

void Texture2D::RecreateDeviceTexture()
{
    if (m_DataDiscarded)
        return;
    // Reloading from disk is tried first; the pixels in memory are uploaded only when that reports
    // failure.
    if (TryReloadFromDisk(m_TexData, m_IsReadable))
        return;
    const TextureStreamingManager* streaming = GetTextureStreamingManager();
    UploadPixelsToDevice(streaming ? streaming->GetLoadedMipLevel(*this) : 0);
}

bool Texture2D::RestartAsyncUpload(int32_t mip)
{
    // The level is brought into range first: with 10 stored levels, -1 becomes 0 and 12 becomes
    // 10.
    return StartAsyncUpload(std::clamp(mip, 0, GetStoredMipCount()), false);
}

bool Texture2D::IsAsyncUploadDone() const
{
    // A texture that never queued an upload counts as done, so a caller waiting on this does not
    // wait forever.
    return !m_AsyncUploadHandle.HasUpload() || AsyncUploadManager::IsUploadDone(m_AsyncUploadHandle);
}

// Describes the streamed upload to the upload manager. It also changes the texture itself: the
// uploaded and unscaled-copy flags, the texel size and, in padded mode, the device size are set
// now, before any pixels have arrived.
void Texture2D::FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t skipMipLevels)
{
    int32_t mipCount = GetStoredMipCount();
    int32_t width = m_Width;
    int32_t height = m_Height;
    uint64_t fileOffset = m_StreamData.offset;
    const bool crunched = IsCrunchedTextureFormat(m_TextureFormat) || (m_CreationFlags & kTextureCreationCrunched) != 0;
    int32_t skipped = 0;
    // Cube maps and crunched data are requested whole, whatever skip count was asked for.
    if (skipMipLevels != 0 && m_TextureDimension != kTexDimCube && !crunched)
    {
        // The file offset and size move on to the first level kept, and the count is reduced to
        // match. If 2 levels of a 1024×1024 chain of 11 are skipped, the request covers 256×256
        // with 9 levels.
        SkipMipsForUpload(skipMipLevels, m_TextureFormat, mipCount, fileOffset, width, height, skipped, false);
        mipCount -= skipped;
    }
    request.format = m_TextureFormat;
    VirtualFileSystem* fileSystem = GetFileSystem();
    request.path = fileSystem ? fileSystem->ToLocalPath(m_StreamData.path.c_str()) : m_StreamData.path;
    // The request holds a 32-bit offset, so a larger value is held at the maximum instead of
    // wrapping round.
    request.fileOffset = uint32_t(std::min<uint64_t>(fileOffset, UINT32_MAX));
    request.width = request.dataWidth = width;
    request.height = request.dataHeight = height;
    request.mipsToSkip = skipMipLevels;
    // The size of crunched data does not follow from its dimensions, so the stored size is used;
    // otherwise it is computed for the levels that remain.
    request.imageSize = crunched ? m_StreamData.size
                                 : (HasMipLevels() ? GetMipChainByteSize(width, height, m_TextureFormat, mipCount)
                                                   : GetImageByteSize(width, height, m_TextureFormat));
    request.imageCount = m_ImageCount;
    request.SetPackedMipCount(mipCount);
    // The flags decided below are cleared first, so that a request used before brings none of them
    // along; its other flags survive.
    request.flags &= uint8_t(~(kUploadFlagConvertOnCpu | kUploadFlagHasSecondary | kUploadFlagHasMips | kUploadFlagCreateOnJob |
                               kUploadFlagUpdateOnJob));
    if (HasMipLevels())
        request.flags |= kUploadFlagHasMips;

    // Sizes the device cannot take as they are go through a CPU conversion.
    const int32_t alignment = GetTextureSizeAlignment(m_TextureFormat);
    const bool whole = width % alignment == 0 && height % alignment == 0;
    const bool powerOfTwo = IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);
    int32_t deviceWidth = width, deviceHeight = height;
    // Crunched data never takes the CPU conversion. Other data does when its size breaks the block
    // alignment, or when it is not a power of two and the texture does not allow that.
    if (!crunched && (!whole || (!powerOfTwo && !AllowsNonPowerOfTwoSize())))
    {
        request.flags |= kUploadFlagConvertOnCpu;
        DeviceSizeFor(width, height, m_TextureFormat, HasMipLevels(), deviceWidth, deviceHeight);
        const int32_t viewMips = HasMipLevels() ? mipCount : 1;
        auto layout = [&](TextureDataView& view, int32_t format) {
            view.width = deviceWidth;
            view.height = deviceHeight;
            view.format = format;
            view.imageCount = m_ImageCount;
            view.mipCount = viewMips;
            view.imageSize = GetMipChainByteSize(deviceWidth, deviceHeight, format, viewMips);
        };
        // A block format is unpacked to RGBA32 at the device size before the second view describes
        // the result in the texture's own format.
        layout(request.uncompressedView, IsCompressedTextureFormat(m_TextureFormat) ? int32_t(kTexFormatRGBA32) : m_TextureFormat);
        layout(request.convertedView, m_TextureFormat);
        if (m_LightmapFormat == kLightmapPadded)
        {
            m_DeviceWidth = deviceWidth;
            m_DeviceHeight = deviceHeight;
        }
    }
    else
    {
        // The lower bound of 1 keeps an empty size from dividing by zero.
        m_TexelSize = Vector2f(1.0f / float(std::max(GetDataWidth(), 1)), 1.0f / float(std::max(GetDataHeight(), 1)));
    }
    request.secondaryTextureID = 0;
    // A conversion alone needs no second texture; only a device size that differs from the data
    // does.
    if (deviceWidth != width || deviceHeight != height)
    {
        if (m_LightmapFormat == kLightmapPadded)
        {
            m_TexelSize = Vector2f(1.0f / float(deviceWidth), 1.0f / float(deviceHeight));
        }
        else
        {
            request.flags |= kUploadFlagHasSecondary;
            m_HasUnscaledCopy = true;
            request.secondaryTextureID = GetOwnSizeTextureID();
        }
    }
    // The flag is set when the request is filled, not when it finishes, so DeleteDeviceTextures
    // also covers a texture still being uploaded.
    m_IsUploaded = true;
    // The texture's own ids are recorded before fresh ones may replace them below, since they are
    // where the finished textures must end up.
    request.swapTextureIDs[0] = m_TextureID;
    request.swapTextureIDs[1] = request.secondaryTextureID;

    // A device that creates textures on jobs works under fresh ids; the
    // finish moves the textures to the texture's own.
    if (GetGraphicsCaps().hasTextureCreationOnJobs && IsTextureCreationOnJobsEnabled() && IsGfxDeviceCreated())
    {
        GfxDevice& real = GetRealGfxDevice();
        bool answers[2] = {};
        const uint32_t format = ::GetGraphicsFormat(m_TextureFormat, m_ColorSpace != 0);
        if (real.QueryAsyncTextureUpload(m_TextureID, kTexDim2D, width, height, GraphicsFormat(format), answers))
            request.flags |= kUploadFlagCreateOnJob;
        if (answers[1])
            request.flags |= kUploadFlagUpdateOnJob;
        // Fresh ids are made only when the device can both create and update on a job, and the
        // second one only when there is a second texture.
        if ((request.flags & kUploadFlagCreateOnJob) && (request.flags & kUploadFlagUpdateOnJob))
        {
            request.textureID = real.CreateTextureID();
            if (request.secondaryTextureID != 0)
                request.secondaryTextureID = real.CreateTextureID();
        }
    }
}
