/*
 * Decides the shape of a two-dimensional texture, owns its CPU pixel block and starts its uploads.
 * InitializeStorage checks a requested shape before any field changes, then StoreLayout drops the
 * old block, works out device size and mip count and allocates the new one. The block is
 * reference-counted, so the methods that write pixels or hand out a writable view first call
 * MakePixelDataPrivate. Apply sends the pixels on through UploadPixelsToDevice, rebuilding the mip
 * chain first when asked and possible. A second, unscaled texture id serves callers that need the
 * data's own size when the device size differs.
 */
#include "Runtime/Graphics/Texture2D.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/ImageMipChain.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Texture2D.cpp";
Type gTexture2DType;
constexpr int32_t kFormatUsageSample = 0;
constexpr int32_t kNPOTRestricted = 1;
constexpr int32_t kNPOTFull = 2;

// A stored size too large to round stays as it is: the shape's own size
// checks refuse it, where rounding would overflow.
int32_t RoundUp(int32_t value, int32_t multiple)
{
    if (multiple <= 1 || value > std::numeric_limits<int32_t>::max() - (multiple - 1))
        return value;
    // Integer division drops the remainder: 50 with a multiple of 4 gives 53 / 4 = 13, then 13 * 4
    // = 52, while 52 stays 52.
    return (value + multiple - 1) / multiple * multiple;
}

// Formats the engine cannot decode itself when the device lacks them.
bool NeedsDeviceSupport(int32_t format)
{
    return (format >= kTexFormatRHalf && format <= kTexFormatRGB9e5Float);
}

// A positive request no larger than the full chain of the device size
// stands; below 1 means the full chain; anything larger, one level.
int32_t ClampedMipCount(int32_t requested, int32_t deviceWidth, int32_t deviceHeight)
{
    const int32_t fullChain = GetMipLevelCount(deviceWidth, deviceHeight);
    if (requested < 1)
        return std::max(fullChain, 1);
    // With a full chain of 9 levels, a request of 0 gives 9, 5 stays 5, and 10 gives 1 rather than
    // 9.
    return requested <= fullChain ? requested : 1;
}
} // namespace

// Rounds to whole blocks first and to a power of two second. The second step applies only to mip
// chains on devices without full support for other sizes, so a single-level texture keeps its
// block-aligned size.
void Texture2D::DeviceSizeFor(int32_t width, int32_t height, int32_t format, bool wantsMips, int32_t& deviceWidth, int32_t& deviceHeight)
{
    const int32_t alignment = GetTextureSizeAlignment(format);
    deviceWidth = RoundUp(width, alignment);
    deviceHeight = RoundUp(height, alignment);
    if (wantsMips && GetGraphicsCaps().npotSupport != kNPOTFull)
    {
        deviceWidth = NextPowerOfTwoSize(deviceWidth);
        deviceHeight = NextPowerOfTwoSize(deviceHeight);
    }
}

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode), m_UnscaledTextureID(AcquireTextureID())
{
}

// CleanupBeforeDelete sets the unscaled id to 0 after giving it back, so the id is returned here
// only for an object that never went through that call.
Texture2D::~Texture2D()
{
    ReleasePixelData();
    if (m_UnscaledTextureID != 0)
    {
        UnregisterTextureID(m_UnscaledTextureID);
        ReturnTextureID(m_UnscaledTextureID);
    }
}

// The class hooks create and destroy the streaming manager, so it need not exist whenever a
// texture does; the code here tests the pointer before each use.
QUARN_IMPLEMENT_CLASS(Texture2D, Texture, 28, .initializeClass = &CreateTextureStreamingManager,
                      .cleanupClass = &DestroyTextureStreamingManager)

Texture2D* NewTexture2DObject(int32_t awakeMode, MemLabelId label)
{
    Texture2D* texture = NewRegisteredObject<Texture2D>(label);
    texture->Reset();
    texture->AwakeFromLoad(awakeMode);
    return texture;
}

void Texture2D::CleanupBeforeDelete()
{
    if (TextureStreamingManager* streaming = GetTextureStreamingManager())
        streaming->RemoveTexture(*this);
    // The device textures go while the unscaled id is still held; giving the id back first could
    // let another texture take it.
    DeleteDeviceTextures();
    if (m_UnscaledTextureID != 0)
    {
        UnregisterTextureID(m_UnscaledTextureID);
        ReturnTextureID(m_UnscaledTextureID);
        m_UnscaledTextureID = 0;
    }
    Texture::CleanupBeforeDelete();
}

void Texture2D::Reset()
{
    Texture::Reset();
    if (TextureStreamingManager* streaming = GetTextureStreamingManager())
        streaming->RemoveTexture(*this);
    m_TextureSettings.Reset();
    m_StreamingMipmaps = false;
    m_StreamingMipmapsPriority = 0;
    m_StreamingIndex = -1;
}

uint64_t Texture2D::GetRuntimeMemorySize() const
{
    // Counts the CPU block only, so a texture without one reports 0. A negative image count is
    // raised to 0 because the unsigned cast would turn it into a huge factor.
    return m_TexData ? m_TexData->imageSize * uint64_t(std::max(m_TexData->imageCount, 0)) : 0;
}

TextureID Texture2D::GetOwnSizeTextureID() const
{
    return m_HasUnscaledCopy ? m_UnscaledTextureID : m_TextureID;
}

// Matches GetOwnSizeTextureID: with an unscaled copy, data 100 wide on a device texture 128 wide
// gives 1/100, not the 1/128 kept in m_TexelSize.
Vector2f Texture2D::GetTexelSize() const
{
    if (!m_HasUnscaledCopy)
        return m_TexelSize;
    return GetDataTexelSize();
}

bool Texture2D::AllowsNonPowerOfTwoSize() const
{
    return !(GetGraphicsCaps().npotSupport == kNPOTRestricted && HasMipLevels());
}

bool Texture2D::CanReuploadData() const
{
    // Tested first, because discarded data or a native texture rules out a new upload even while a
    // CPU block is still held.
    if (m_DataDiscarded || (m_CreationFlags & kTextureCreationNativeTexture))
        return false;
    if (m_TexData || m_IsReadable)
        return true;
    return IsLoadableFromDisk();
}

bool Texture2D::CopyImageOut(ImageReference& destination, int32_t blitMode, bool pickLevelBySize, int32_t imageIndex) const
{
    if (!m_TexData)
    {
        LogTextureError("Texture is not accessible.", kSourceFile, __LINE__);
        return false;
    }
    return m_TexData->ExtractImage(destination, blitMode, pickLevelBySize, imageIndex);
}

int32_t Texture2D::GetTextureFormat() const
{
    // The block's own format wins over the stored field, so callers that go on to touch the pixels
    // see the format those bytes really have.
    if (m_TexData)
        return m_TexData->format;
    return m_TextureFormat == kTextureFormatUnset ? int32_t(kTexFormatARGB32) : m_TextureFormat;
}

uint32_t Texture2D::GetGraphicsFormat() const
{
    // The leading :: is needed: without it the name finds this member, which takes no arguments,
    // instead of the free function.
    return ::GetGraphicsFormat(GetTextureFormat(), m_ColorSpace != 0);
}

bool Texture2D::InitializeStorage(int32_t width, int32_t height, int32_t textureFormat, uint32_t creationFlags, int32_t imageCount,
                                  int32_t mipCount, intptr_t nativeTexture, int32_t nativeTextureKind)
{
    // The unsigned casts refuse negative sizes with the same test, as -1 becomes 4294967295. Zero
    // passes.
    if (uint32_t(width) > uint32_t(kMaxTexture2DSize) || uint32_t(height) > uint32_t(kMaxTexture2DSize))
    {
        LogTextureError("Texture has out of range width / height", kSourceFile, __LINE__);
        return false;
    }
    if (!IsValidTextureFormat(textureFormat))
    {
        LogTextureError(Format("Invalid texture format (%d) for Texture2D", textureFormat).c_str(), kSourceFile, __LINE__);
        return false;
    }
    if (NeedsDeviceSupport(textureFormat) &&
        !GetGraphicsCaps().IsFormatSupported(GetGraphicsFormatColumn(textureFormat, false), kFormatUsageSample))
    {
        LogTextureError(Format("TextureFormat %d is not supported on this platform", textureFormat).c_str(), kSourceFile, __LINE__);
        return false;
    }
    const bool wantsMips = (creationFlags & kTextureCreationMipChain) != 0;
    int32_t deviceWidth = 0, deviceHeight = 0;
    DeviceSizeFor(width, height, textureFormat, wantsMips || mipCount > 1, deviceWidth, deviceHeight);
    // Settled before ClampedMipCount, which reads a count below 1 as the full chain. Without the
    // mip chain flag, a request of 0 must become 1 level instead.
    if (mipCount < 1)
        mipCount = wantsMips ? std::max(GetMipLevelCount(deviceWidth, deviceHeight), 1) : 1;
    mipCount = ClampedMipCount(mipCount, deviceWidth, deviceHeight);
    imageCount = std::max(imageCount, 0);

    uint64_t imageSize = 0;
    // imageSize stays 0 on this path, so the byte limits in the other branch do not apply to
    // crunched data.
    if (IsCrunchedTextureFormat(textureFormat) || (creationFlags & kTextureCreationCrunched))
    {
        creationFlags |= kTextureCreationCrunched;
        textureFormat = GetCrunchedTextureFormat(textureFormat);
    }
    else
    {
        // A chain the data cannot hold, or more than a stored size can count, fails silently.
        imageSize = GetMipChainByteSize(width, height, textureFormat, mipCount);
        const uint64_t padding = IsCompressedTextureFormat(textureFormat) ? 0 : GetBytesPerPixel(textureFormat);
        // The product is tested alone first, so a value near the 64-bit limit is refused before
        // adding the padding could wrap it round to a small number.
        if (imageSize * uint64_t(imageCount) > uint64_t(INT32_MAX) || imageSize * uint64_t(imageCount) + padding > uint64_t(INT32_MAX))
            return false;
    }
    if (nativeTexture != 0)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().RegisterNativeTexture(m_TextureID, nativeTexture, nativeTextureKind);
        creationFlags |= kTextureCreationNativeTexture;
    }
    m_Width = width;
    m_Height = height;
    return StoreLayout(textureFormat, imageSize, creationFlags, imageCount, mipCount);
}

bool Texture2D::InitializeStorageFromGraphicsFormat(int32_t width, int32_t height, uint32_t graphicsFormat, uint32_t creationFlags,
                                                    int32_t imageCount, int32_t mipCount, intptr_t nativeTexture, int32_t nativeTextureKind)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(graphicsFormat);
    if (!InitializeStorage(width, height, desc.textureFormat, creationFlags, imageCount, mipCount, nativeTexture, nativeTextureKind))
        return false;
    // Set only after success, so a failed call keeps the old colour space. The sampler settings
    // are not re-applied here.
    SetStoredColorSpace((desc.flags & kFormatPropertySRGB) != 0 ? 1 : 0);
    return true;
}

void Texture2D::ComputeDeviceSize(int32_t textureFormat, bool wantsMips)
{
    DeviceSizeFor(m_Width, m_Height, textureFormat, wantsMips, m_DeviceWidth, m_DeviceHeight);
    // A side of 0 gives a texel size of 0 instead of a division by zero; a 128 x 64 device size
    // gives 0.0078125 and 0.015625.
    m_TexelSize = Vector2f(m_DeviceWidth ? 1.0f / float(m_DeviceWidth) : 0.0f, m_DeviceHeight ? 1.0f / float(m_DeviceHeight) : 0.0f);
    // Judged by the data size, not the device size: 100 x 50 data stays false even when its device
    // texture is 128 x 64.
    m_IsPowerOfTwo = IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);
}

bool Texture2D::StoreLayout(int32_t textureFormat, uint64_t imageSize, uint32_t creationFlags, int32_t imageCount, int32_t mipCount)
{
    // The texture leaves the streaming manager before its layout changes and joins again once the
    // new fields are set, even when the allocation failed.
    TextureStreamingManager* streaming = GetTextureStreamingManager();
    if (streaming)
        streaming->RemoveTexture(*this);
    // With the keep flag only the CPU block goes, and the device textures stay for the next
    // upload; otherwise both go.
    if (creationFlags & kTextureCreationKeepDeviceTexture)
        ReleasePixelData();
    else
        DropPixelData();
    m_CreationFlags = creationFlags;
    m_TextureDimension = kTexDim2D;
    m_TextureFormat = textureFormat;
    m_CompleteImageSize = int32_t(imageSize);
    m_ImageCount = imageCount;
    ComputeDeviceSize(textureFormat, (creationFlags & kTextureCreationMipChain) != 0 || mipCount > 1);
    m_MipCount = ClampedMipCount(mipCount, m_DeviceWidth, m_DeviceHeight);
    bool stored = true;
    // A native texture gets no block and still counts as stored, so a null m_TexData after a true
    // result is normal.
    if (!(creationFlags & kTextureCreationNativeTexture))
    {
        const MemLabelId label = GetMemoryLabel().identifier == kMemTextureCacheId ? GetMemoryLabel() : kMemTexture;
        // Sizes come from files and scripts: memory the process cannot have
        // fails the call instead of ending the process.
        m_TexData = SharedTextureData::TryCreate(label, m_Width, m_Height, textureFormat, imageSize, imageCount, m_MipCount);
        stored = m_TexData != nullptr;
        // With the don't-clear flag the caller must fill the block itself. The empty test keeps a
        // possibly null pointer away from memset.
        if (stored && !(creationFlags & kTextureCreationDontClear) && !m_TexData->data.empty())
            std::memset(m_TexData->data.data(), 0, m_TexData->data.size());
    }
    if (streaming)
        streaming->AddTexture(*this);
    return stored;
}

void Texture2D::ReleasePixelData()
{
    if (m_TexData)
        m_TexData->Release();
    m_TexData = nullptr;
}

void Texture2D::DropPixelData()
{
    ReleasePixelData();
    DeleteDeviceTextures();
}

bool Texture2D::AdoptPixelData(SharedTextureData* data)
{
    // Layouts are compared only when both blocks exist. Passing null drops the current block and
    // returns true.
    if (m_TexData && data && !m_TexData->HasSameLayout(*data))
        return false;
    // Retained before the old block is released, so adopting the block already held cannot free it
    // in between.
    if (data)
        data->Retain();
    ReleasePixelData();
    m_TexData = data;
    return true;
}

void Texture2D::MakePixelDataPrivate()
{
    if (!m_TexData || m_TexData->IsOnlyReference())
        return;
    // Cloned while this texture still holds its reference, since the other holders may let go at
    // any time. Pointers taken from the block earlier do not follow the texture to the copy.
    SharedTextureData* copy = m_TexData->Clone(kMemTexture);
    m_TexData->Release();
    m_TexData = copy;
}

bool Texture2D::GetPixelsToBuffer(ImageReference& out, int32_t imageIndex, int32_t mip)
{
    if (!m_TexData)
        return false;
    MakePixelDataPrivate();
    // Counted when the view is handed out, because later writes through it pass no code here.
    ++m_ImageUpdateCount;
    return m_TexData->GetImageReference(imageIndex, mip, out);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Marked before the upload, so the upload already sees a texture that is no longer readable.
    if (makeNoLongerReadable)
        MarkNoLongerReadable();
    // Compressed formats skip the rebuild even when it is requested, which avoids the error
    // RegenerateMipLevels logs for them; their stored levels go up as they are.
    if (IsCompressedTextureFormat(GetTextureFormat()) || !updateMipmaps)
        UploadWithoutMipRebuild();
    else
        UploadWithMipRebuild();
}

void Texture2D::UploadWithMipRebuild()
{
    // The lower levels are rebuilt in the CPU block first, because the upload that follows takes
    // its pixels from there.
    RegenerateMipLevels();
    UploadPixelsToDevice(0);
}

void Texture2D::UploadWithoutMipRebuild()
{
    UploadPixelsToDevice(0);
}

void Texture2D::RegenerateMipLevels()
{
    if (!(m_CreationFlags & kTextureCreationMipChain) && !HasMipLevels())
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        LogTextureError("Rebuilding mipmaps of compressed textures is not supported", kSourceFile, __LINE__);
        return;
    }
    if (!m_TexData)
        return;
    // Must come before the reference below is taken, since it can replace m_TexData with a copy.
    MakePixelDataPrivate();
    SharedTextureData& data = *m_TexData;
    // Every image must lie wholly inside the block before it is written.
    for (int32_t image = 0; image < data.imageCount; ++image)
    {
        // With images of 1000 bytes in a block of 2500, images 0 and 1 end at 1000 and 2000 and
        // are rebuilt; image 2 would end at 3000, so the loop stops. The 64-bit arithmetic keeps
        // the product from overflowing.
        if ((uint64_t(image) + 1) * data.imageSize > data.data.size())
            break;
        BuildMipChain(data.data.data() + uint64_t(image) * data.imageSize, data.width, data.height, 1, data.mipCount, data.format);
    }
}
