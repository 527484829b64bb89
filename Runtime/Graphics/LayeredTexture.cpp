/*
 * Keeps one CPU pixel block and one device texture in step for layered textures. StoreNewShape
 * allocates and fills a block, then ReplacePixels swaps it in and deletes the device texture made
 * from the old one. Uploads are left to the virtual UploadPixelsToDevice; CompleteUpload and
 * FillLayeredUploadRequest set m_IsUploaded, the flag DeleteDeviceTexture relies on to act once
 * per upload.
 */
#include "Runtime/Graphics/LayeredTexture.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/LayeredTexture.cpp";
constexpr size_t kPixelAlignment = 32;

LayeredTexture::PixelAllocator gPixelAllocator = nullptr;
} // namespace

LayeredTexture::LayeredTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
}

LayeredTexture::~LayeredTexture()
{
    // After CleanupBeforeDelete the uploaded flag is already clear, so this only frees the block.
    ReplacePixels(nullptr, 0);
}

void LayeredTexture::SetPixelAllocatorForTests(PixelAllocator allocator)
{
    gPixelAllocator = allocator;
}

uint8_t* LayeredTexture::AllocatePixels(uint64_t bytes)
{
    // Where size_t has 32 bits, the cast below would cut a request of 4 GiB + 16 bytes down to 16.
    // Zero bytes also gives null, which StoreNewShape treats as a failed allocation.
    if (bytes == 0 || bytes > uint64_t(SIZE_MAX))
        return nullptr;
    if (gPixelAllocator)
        return static_cast<uint8_t*>(gPixelAllocator(size_t(bytes)));
    return static_cast<uint8_t*>(
        AllocateMemory(size_t(bytes), kPixelAlignment, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__));
}

void LayeredTexture::FreePixels(uint8_t* block)
{
    if (block)
        FreeMemory(block, kMemTexture);
}

void LayeredTexture::ReplacePixels(uint8_t* block, uint64_t size)
{
    // Passing the current block keeps it and changes only the size, but the device texture still
    // goes.
    if (m_Data != block)
        FreePixels(m_Data);
    DeleteDeviceTexture();
    m_Data = block;
    m_DataSize = size;
}

bool LayeredTexture::StoreNewShape(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount, uint64_t size,
                                   uint64_t padding, uint8_t fill)
{
    uint8_t* block = AllocatePixels(size + padding);
    if (!block)
        return false;
    std::memset(block, fill, size_t(size + padding));
    // The padding is filled but not counted: size 1000 with padding 16 allocates 1016 bytes and
    // records 1000.
    ReplacePixels(block, size);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_ColorSpace = IsSRGBFormat(format) ? 1 : 0;
    m_MipCount = mipCount;
    m_TexelSize = GetDataTexelSize();
    return true;
}

void LayeredTexture::DeleteDeviceTexture()
{
    if (!m_IsUploaded)
        return;
    // Without a device there is nothing to call, yet the flag must still be cleared. m_TextureID
    // keeps its value.
    if (IsGfxDeviceCreated())
        GetGfxDevice().DeleteTexture(m_TextureID);
    m_IsUploaded = false;
}

void LayeredTexture::LogError(const char* message, const char* file, int32_t line) const
{
    LogTextureError(message, file, line);
}

bool LayeredTexture::CheckArraySupportAndFormat(const char* kind, bool supported, uint32_t format) const
{
    if (!supported)
    {
        LogError(Format("%s is not supported on this platform/GPU", kind).c_str(), kSourceFile, __LINE__);
        return false;
    }
    if (!IsValidGraphicsFormat(format))
    {
        LogError(Format("Invalid texture format (%i) for %s", int32_t(format), kind).c_str(), kSourceFile, __LINE__);
        return false;
    }
    return true;
}

bool LayeredTexture::CheckArraySide(const char* kind, const char* side, int32_t value, int32_t maximum) const
{
    // Both ends are inclusive: with a maximum of 2048, 2048 passes while 0 and 2049 are logged and
    // refused.
    if (value >= 1 && value <= maximum)
        return true;
    LogError(Format("%s has out of range %s (got %i max supported %i)", kind, side, value, maximum).c_str(), kSourceFile, __LINE__);
    return false;
}

int32_t LayeredTexture::GetTextureFormat() const
{
    return ::GetTextureFormat(m_Format);
}

bool LayeredTexture::IsCrunched() const
{
    return IsCrunchedTextureFormat(GetTextureFormat());
}

void LayeredTexture::CleanupBeforeDelete()
{
    DeleteDeviceTexture();
    Texture::CleanupBeforeDelete();
}

void LayeredTexture::AwakeFromLoad(int32_t mode)
{
    Texture::AwakeFromLoad(mode);
    // A CPU block is uploaded whatever the mode. Without one, a mode of 0 or of nothing but
    // kAwakeFromLoadCloned uploads nothing.
    if (m_Data)
        UploadPixelsToDevice();
    else if ((mode & ~kAwakeFromLoadCloned) != 0)
        UploadStreamedPixels();
}

void LayeredTexture::AfterDataRead()
{
    Texture::AfterDataRead();
    // A texture with a CPU block queues nothing here, since AwakeFromLoad uploads that block.
    if (!m_Data && !m_StreamData.path.empty())
        StartAsyncUpload(GetStoredMipCount(), true);
}

void LayeredTexture::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

void LayeredTexture::ApplySamplerSettings()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Support is asked of the format the device would sample in place of the linear variant, not
    // of m_Format itself.
    const uint32_t linear = GetGraphicsFormatColumn(GetTextureFormat(), false);
    if (!caps.IsFormatSupported(caps.FindCompatibleFormat(linear, FormatUsage::kSample), FormatUsage::kLinear))
        m_TextureSettings.filterMode = kTexFilterPoint;
    Texture::ApplySamplerSettings();
}

bool LayeredTexture::CanReuploadData() const
{
    return m_Data != nullptr || IsLoadableFromDisk();
}

void LayeredTexture::ReleaseDeviceTexture(bool forceUnloadAll)
{
    // RecreateDeviceTexture does nothing for discarded data, so a texture deleted here would not
    // come back.
    if (m_DataDiscarded && !forceUnloadAll)
        return;
    DeleteDeviceTexture();
}

void LayeredTexture::RecreateDeviceTexture()
{
    if (m_DataDiscarded)
        return;
    // The CPU block is uploaded only when the reload from disk returns false.
    if (TryReloadFromDisk(m_Data, m_IsReadable))
        return;
    UploadPixelsToDevice();
}

bool LayeredTexture::CopyImageOut(ImageReference& destination, int32_t blitMode, bool /*pickLevelBySize*/, int32_t /*imageIndex*/) const
{
    // This also covers textures that are not readable, whose block CompleteUpload has freed.
    if (!m_Data)
        return false;
    const ImageReference source(m_Width, m_Height, int32_t(GetRowPitch(uint32_t(m_Width), m_Format)), GetTextureFormat(), m_Data);
    destination.BlitImage(source, blitMode);
    return true;
}

void LayeredTexture::Apply(bool updateMipmaps)
{
    // Mips must be rebuilt before the upload, because one that ends in CompleteUpload frees the
    // block of a texture that is not readable.
    if (updateMipmaps)
        RegenerateMipLevels();
    UploadPixelsToDevice();
}

void LayeredTexture::CompleteUpload()
{
    RegisterTextureID(m_TextureID);
    ApplySamplerSettings();
    GetGfxDevice().SetTextureName(m_TextureID, GetName());
    m_IsUploaded = true;
    if (m_IsReadable)
        return;
    // ReplacePixels would not do here: it would delete the device texture that was just uploaded.
    FreePixels(m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

void LayeredTexture::FillLayeredUploadRequest(TextureUploadInstruction& request, uint64_t imageSize, int32_t imageCount)
{
    request.format = GetTextureFormat();
    VirtualFileSystem* fileSystem = GetFileSystem();
    request.path = fileSystem ? fileSystem->ToLocalPath(m_StreamData.path.c_str()) : m_StreamData.path;
    request.fileOffset = m_StreamData.offset;
    request.width = request.dataWidth = m_Width;
    request.height = request.dataHeight = m_Height;
    request.depth = m_Depth;
    // Crunched bytes hold every layer: the whole stored range.
    request.imageSize = IsCrunched() ? m_StreamData.size : imageSize;
    // Six plain slices go as six images of imageSize bytes; six crunched ones go as a single
    // image.
    request.imageCount = IsCrunched() ? 1 : imageCount;
    // Bits left from earlier use of the request are cleared first; flags outside these three
    // survive.
    request.flags &= uint8_t(~(kUploadFlagConvertOnCpu | kUploadFlagHasSecondary | kUploadFlagHasMips));
    if (HasMipLevels())
        request.flags |= kUploadFlagHasMips;
    request.swapTextureIDs[0] = m_TextureID;
    request.swapTextureIDs[1] = 0;
    // Set while the request is only being filled, so that a later DeleteDeviceTexture already acts
    // on this texture id.
    m_IsUploaded = true;
}
