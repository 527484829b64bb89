/*
 * Validates GPU read-back requests and runs them one at a time on a buffer that owns the
 * destination memory and the device's record. A request passes the logging checks, then the
 * capacity check, then a silent check of the finished description, and only then goes to the
 * device through Issue. Init must come before a request, and its capacity limits what later
 * requests may ask for. The status lives in the device's record, so Update has to be called for a
 * caller to see progress. Dispose waits for the device before the memory is given back.
 */
#include "Runtime/Graphics/AsyncGPUReadbackBuffer.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Graphics/AsyncGPUReadback";
constexpr uint32_t kBufferKind = 0;

// File and line are the same for all messages from here, so the text is what tells the failed
// checks apart. The instance ID ties the entry to the texture concerned.
void LogReadbackError(const core::string& message, int32_t instanceID = 0)
{
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// The size of one dimension at a mip level, at least 1: 100 at mip 3 is 12, and 5 at mip 3 is 1
// rather than 0. Shifting a 32-bit value by 32 or more is undefined in C++, so such levels are
// answered before the shift.
uint32_t LevelSize(int32_t size, uint32_t mip)
{
    if (size <= 0 || mip >= 32)
        return 1;
    return std::max<uint32_t>(1u, static_cast<uint32_t>(size) >> mip);
}

// The slices a level has: a volume halves its depth with every level.
uint32_t LevelSlices(const Texture& texture, uint32_t mip)
{
    const int32_t images = texture.GetImageCount();
    if (texture.GetTextureDimension() == kTexDim3D)
        return LevelSize(images, mip);
    // With zero slices the bounds check refuses any region, since a depth of at least 1 is
    // required.
    return images > 0 ? static_cast<uint32_t>(images) : 0u;
}

bool IsFormatCheckedAsSupported(uint32_t graphicsFormat)
{
    return IsSupportedReadbackFormat(GetTextureFormat(graphicsFormat));
}
} // namespace

bool IsSupportedReadbackFormat(int32_t textureFormat)
{
    return (textureFormat >= kTexFormatAlpha8 && textureFormat <= kTexFormatR16) ||
           (textureFormat >= kTexFormatRGBA4444 && textureFormat <= kTexFormatRGBFloat) || textureFormat == kTexFormatRG16 ||
           textureFormat == kTexFormatR8 || textureFormat == kTexFormatABGR32 || textureFormat == kTexFormatARGB1555;
}

uint32_t ValidateBufferReadback(const ComputeBuffer* buffer, uint32_t size, uint32_t offset)
{
    if (!buffer)
    {
        LogReadbackError("AsyncGPUReadback - ComputeBuffer is NULL");
        return 0;
    }
    if (!buffer->GetBuffer() || buffer->GetBuffer()->desc.id == 0)
    {
        LogReadbackError("AsyncGPUReadback - ComputeBufferID is invalid");
        return 0;
    }
    const uint64_t sourceSize = buffer->GetCount() * buffer->GetStride();
    // The sum is taken in 64 bits. In 32 bits an offset of 4294967280 plus a size of 32 would wrap
    // to 16 and pass.
    if (size == 0 || sourceSize < uint64_t(size) + offset)
    {
        LogReadbackError(Format("AsyncGPUReadback - Out of bounds arguments - src offset:%u dst size:%u src size:%u", offset, size,
                                static_cast<uint32_t>(sourceSize)));
        return 0;
    }
    return size;
}

// The order of the checks matters: the texture is tested before it is read, and the mip level
// before the level's size is worked out. The first failure logs and ends the call, so a caller
// gets one message per refused request.
uint64_t ValidateTextureReadback(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height,
                                 uint32_t z, uint32_t depth, uint32_t destinationFormat)
{
    if (!texture)
    {
        LogReadbackError("AsyncGPUReadback - Texture is NULL");
        return 0;
    }
    const int32_t id = texture->GetInstanceID();
    if (texture->GetTextureID() == 0)
    {
        LogReadbackError("AsyncGPUReadback - TextureID is invalid", id);
        return 0;
    }
    const uint32_t source = GetTextureGraphicsFormat(*texture);
    if (IsCompressedFormat(source))
    {
        LogReadbackError(Format("AsyncGPUReadback - The source format %s (%d) is a compressed format which is not supported by async read back",
                                GraphicsFormatName(source).c_str(), int32_t(source)),
                         id);
        return 0;
    }
    if (IsCompressedFormat(destinationFormat))
    {
        LogReadbackError(
            Format("AsyncGPUReadback - The destination format %s (%d) is a compressed format which is not supported by async read back",
                   GraphicsFormatName(destinationFormat).c_str(), int32_t(destinationFormat)),
            id);
        return 0;
    }
    if (!IsFormatCheckedAsSupported(source))
    {
        LogReadbackError(Format("AsyncGPUReadback - %s (%d) graphics format is not supported as source for async read back",
                                GraphicsFormatName(source).c_str(), int32_t(source)),
                         id);
        return 0;
    }
    if (!IsFormatCheckedAsSupported(destinationFormat))
    {
        LogReadbackError(Format("AsyncGPUReadback - %s (%d) graphics format is not supported as destination for async read back",
                                GraphicsFormatName(destinationFormat).c_str(), int32_t(destinationFormat)),
                         id);
        return 0;
    }
    // LevelSize clamps to 1, so without this check a level past the last one would look like a
    // valid 1 by 1 level. Comparing as 64-bit signed values keeps a huge mip or a negative count
    // from changing its meaning.
    if (int64_t(mip) >= int64_t(texture->GetStoredMipCount()))
    {
        LogReadbackError(Format("AsyncGPUReadback - Invalid mipIndex: %u", mip), id);
        return 0;
    }
    // An empty region would pass the bounds check below, and RequestTexture later divides by the
    // depth.
    if (width == 0 || height == 0 || depth == 0)
    {
        LogReadbackError("AsyncGPUReadback - width, height and depth cannot be 0", id);
        return 0;
    }
    const uint32_t levelWidth = LevelSize(texture->GetDeviceWidth(), mip);
    const uint32_t levelHeight = LevelSize(texture->GetDeviceHeight(), mip);
    const uint32_t slices = LevelSlices(*texture, mip);
    // The region must fit the chosen level, not level 0. For a texture 256 wide at mip 1, x = 100
    // with width 28 just fits the 128 texels, while width 29 is refused.
    if (uint64_t(x) + width > levelWidth || uint64_t(y) + height > levelHeight || uint64_t(z) + depth > slices)
    {
        LogReadbackError(Format("AsyncGPUReadback - Out of bounds arguments - src offset:(%u,%u,%u) dst dim:(%u,%u,%u) src dim:(%u,%u,%u)", x,
                                y, z, width, height, depth, levelWidth, levelHeight, slices),
                         id);
        return 0;
    }
    // The size follows the destination format, as that is what gets written to the storage. A 4 by
    // 4 region of one slice at four bytes per texel takes 64 bytes.
    return ComputeTextureSize(int32_t(width), int32_t(height), int32_t(depth), destinationFormat);
}

bool ValidateReadbackDesc(const AsyncReadbackRequest& desc, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipCount)
{
    if (desc.resourceID == 0 || !desc.destination)
        return false;
    const bool isBuffer = uint32_t(desc.kind) == kBufferKind;
    // A buffer request must have format 0 and a texture request must not; both mismatches are
    // refused.
    if (isBuffer != (desc.format == 0))
        return false;
    if (IsCompressedFormat(uint32_t(desc.format)))
        return false;
    // The signed fields are read as unsigned, so a negative mip level becomes a huge number and
    // fails the comparison. A negative offset fails the bounds below in the same way.
    const uint32_t mip = uint32_t(desc.mipLevel);
    if (mip >= mipCount)
        return false;
    // Volumes (kind 2) halve their depth with every level; arrays keep it.
    const uint32_t slices = desc.kind == kTexDim3D - 1 ? LevelSize(int32_t(depth), mip) : depth;
    return uint64_t(uint32_t(desc.x)) + uint32_t(desc.width) <= LevelSize(int32_t(width), mip) &&
           uint64_t(uint32_t(desc.y)) + uint32_t(desc.height) <= LevelSize(int32_t(height), mip) &&
           uint64_t(uint32_t(desc.z)) + uint32_t(desc.depth) <= slices;
}

// The device record is made last, and only when there is storage and a device. A missing record is
// therefore the one sign that the buffer cannot take requests, and CanHold relies on it.
void AsyncGPUReadbackBuffer::Init(uint64_t capacity, bool backgroundLabel)
{
    // Must run before the fields below change: it uses the old capacity and label to decide
    // whether and how to free the old storage.
    Dispose();
    m_Capacity = capacity;
    m_Label = backgroundLabel ? kMemTempBackgroundJobAlloc : kMemDefault;
    if (capacity <= kInlineCapacity)
        m_Storage = m_InlineStore;
    else
        m_Storage = AllocateMemory(static_cast<size_t>(capacity), 16, m_Label, 0, kSourceFile, __LINE__);
    if (!m_Storage)
    {
        // With capacity 0 a later Dispose has nothing to free.
        m_Capacity = 0;
        return;
    }
    if (IsGfxDeviceCreated())
        m_DeviceData = GetGfxDevice().CreateAsyncReadbackData();
}

// May be called repeatedly, as it leaves the fields in their empty state. A request still in
// progress makes it block until the device is finished, because the storage is freed right after.
void AsyncGPUReadbackBuffer::Dispose()
{
    // Once the device is gone nothing can delete its record: it is dropped.
    if (m_DeviceData && IsGfxDeviceCreated())
    {
        // The device may still be writing the storage.
        GfxDevice& device = GetGfxDevice();
        if (m_DeviceData->GetStatus() == kReadbackInProgress)
            device.UpdateAsyncReadbackData(m_DeviceData, true);
        device.DeleteAsyncReadbackData(m_DeviceData);
    }
    m_DeviceData = nullptr;
    // The capacity tells the two kinds of storage apart: up to 64 bytes it is m_InlineStore, a
    // part of this object that must not be passed to FreeMemory.
    if (m_Capacity > kInlineCapacity && m_Storage)
        FreeMemory(m_Storage, m_Label);
    m_Request = AsyncReadbackRequest();
    m_Storage = nullptr;
    m_LayerDataSize = 0;
    m_Capacity = 0;
}

uint32_t AsyncGPUReadbackBuffer::GetStatus() const
{
    return m_DeviceData ? m_DeviceData->GetStatus() : uint32_t(kReadbackInvalid);
}

// Without wait this only polls, so a caller can repeat it every frame. The status is read after
// the device has had its chance to change it.
uint32_t AsyncGPUReadbackBuffer::Update(bool wait)
{
    if (!m_DeviceData)
        return kReadbackInvalid;
    GetGfxDevice().UpdateAsyncReadbackData(m_DeviceData, wait);
    return m_DeviceData->GetStatus();
}

// Testing the record covers the storage too, since Init makes no record without storage.
bool AsyncGPUReadbackBuffer::CanHold(uint64_t size) const
{
    if (!m_DeviceData)
    {
        LogReadbackError("AsyncGPUReadback - Buffer has been disposed");
        return false;
    }
    if (m_Capacity < size)
    {
        LogReadbackError(Format("AsyncGPUReadback - Not enough space in the destination buffer: %u/%u", static_cast<uint32_t>(size),
                                static_cast<uint32_t>(m_Capacity)));
        return false;
    }
    return true;
}

// Callers must have passed CanHold, because the record is used here without a test. The device is
// handed the member copy, not the caller's local request.
uint32_t AsyncGPUReadbackBuffer::Issue(const AsyncReadbackRequest& request, uint64_t layerDataSize)
{
    m_LayerDataSize = layerDataSize;
    m_Request = request;
    GetGfxDevice().RequestAsyncReadback(m_DeviceData, m_Request);
    return m_DeviceData->GetStatus();
}

uint32_t AsyncGPUReadbackBuffer::RequestBuffer(const ComputeBuffer* buffer, uint32_t size, uint32_t offset)
{
    // Cleared before the checks, so that GetRequest shows an empty request if this one is refused.
    m_Request = AsyncReadbackRequest();
    const uint32_t bytes = ValidateBufferReadback(buffer, size, offset);
    if (bytes == 0 || !CanHold(bytes))
        return kReadbackInvalid;
    AsyncReadbackRequest request;
    request.resourceID = buffer->GetBuffer()->desc.id;
    request.destination = m_Storage;
    request.format = 0;
    request.kind = kBufferKind;
    // A buffer range is described as a single row, with x as the byte offset and width as the byte
    // count. Reading 256 bytes at offset 1024 gives x = 1024, width = 256, height = 1 and depth =
    // 1.
    request.x = int32_t(offset);
    request.width = int32_t(bytes);
    request.height = 1;
    request.depth = 1;
    const uint64_t sourceSize = buffer->GetCount() * buffer->GetStride();
    if (!ValidateReadbackDesc(request, static_cast<uint32_t>(std::min<uint64_t>(sourceSize, UINT32_MAX)), 1, 1, 1))
        return kReadbackInvalid;
    return Issue(request, bytes);
}

uint32_t AsyncGPUReadbackBuffer::RequestTexture(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y,
                                                uint32_t height, uint32_t z, uint32_t depth, uint32_t destinationFormat)
{
    m_Request = AsyncReadbackRequest();
    const uint64_t bytes = ValidateTextureReadback(texture, mip, x, width, y, height, z, depth, destinationFormat);
    if (bytes == 0)
        return kReadbackInvalid;
    // Tested ahead of the dimension, so a disposed buffer is reported as such even when the
    // dimension is also invalid.
    if (!m_DeviceData)
    {
        LogReadbackError("AsyncGPUReadback - Buffer has been disposed");
        return kReadbackInvalid;
    }
    const int32_t dimension = texture->GetTextureDimension();
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        LogReadbackError(Format("AsyncGPUReadback - Invalid texture dimension: %d", dimension), texture->GetInstanceID());
        return kReadbackInvalid;
    }
    if (!CanHold(bytes))
        return kReadbackInvalid;
    AsyncReadbackRequest request;
    request.resourceID = texture->GetTextureID();
    request.destination = m_Storage;
    request.format = int32_t(destinationFormat);
    // Kinds are the texture dimension minus one, which is why the range was checked first.
    // ValidateReadbackDesc recognises a volume by the same rule.
    request.kind = dimension - 1;
    request.x = int32_t(x);
    request.y = int32_t(y);
    request.z = int32_t(z);
    request.width = int32_t(width);
    request.height = int32_t(height);
    request.depth = int32_t(depth);
    request.mipLevel = int32_t(mip);
    const int32_t mipCount = texture->GetStoredMipCount();
    if (!ValidateReadbackDesc(request, uint32_t(texture->GetDeviceWidth()), uint32_t(texture->GetDeviceHeight()),
                              uint32_t(texture->GetImageCount()), mipCount > 0 ? uint32_t(mipCount) : 0u))
        return kReadbackInvalid;
    // The bytes of one slice: six slices of 64 by 64 texels at four bytes are 98304 bytes in all
    // and 16384 per layer. Validation has already refused a depth of 0.
    return Issue(request, bytes / depth);
}

// A mip level that does not exist gets a size of 1 here and is then refused, with its message, by
// the validation in RequestTexture. For a 256 by 128 texture, mip 3 asks for 32 by 16.
uint32_t AsyncGPUReadbackBuffer::RequestWholeTexture(const Texture* texture, uint32_t mip)
{
    // The arguments below read the texture, so a null one takes this way round, just to have the
    // usual error logged.
    if (!texture)
        return RequestTexture(texture, mip, 0, 0, 0, 0, 0, 0, 0);
    return RequestTexture(texture, mip, 0, LevelSize(texture->GetDeviceWidth(), mip), 0, LevelSize(texture->GetDeviceHeight(), mip), 0,
                          LevelSlices(*texture, mip), GetTextureGraphicsFormat(*texture));
}
