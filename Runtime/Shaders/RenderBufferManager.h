#pragma once
// The pools of temporary render textures and GPU buffers. A released texture
// is parked under its exact descriptor and handed out again, newest first,
// to the next request with that descriptor; parked textures and buffers
// unused for more than the collection's maximum age are destroyed. One
// global manager from InitializeClass to CleanupClass; main thread only.
#include <cstdint>
#include "Runtime/Containers/hash_map.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderTexture;
class MemoryPool;
struct GfxBuffer;

// Flags of the convenience requests.
enum TempBufferFlags : uint32_t
{
    kTempBufferCube = 0x1,
    kTempBufferFromScript = 0x2,
    kTempBufferDepthSurfaceOption = 0x4,
    kTempBufferRandomWrite = 0x10,
    kTempBufferArray = 0x20,
    kTempBufferDynamicScale = 0x40,
    kTempBufferBindMS = 0x80,
    kTempBufferMipMap = 0x100,
    kTempBufferNoAutoMips = 0x200,
};

// The descriptor a convenience request stands for.
RenderTextureDesc MakeTempBufferDesc(int32_t width, int32_t height, int32_t volumeDepth, uint32_t depthFormat, int32_t colorFormat,
                                     uint32_t flags, int32_t antiAliasing, uint32_t memoryless);

// A parked or handed-out temporary texture.
struct TempTextureEntry
{
    TempTextureEntry* next;
    TempTextureEntry* prev;
    uint32_t lastUsedFrame;
    int32_t instanceID;
};

struct TempBufferKey
{
    uint64_t size;
    uint32_t target;
    uint32_t stride;
    bool operator==(const TempBufferKey& other) const
    {
        return size == other.size && target == other.target && stride == other.stride;
    }
};

struct TempBufferEntry
{
    TempBufferEntry* next;
    TempBufferEntry* prev;
    GfxBuffer* buffer;
    uint32_t lastUsedFrame;
};

// The descriptor's 48 bytes hashed as raw bytes.
struct RenderTextureDescHash
{
    size_t operator()(const RenderTextureDesc& desc) const;
};
struct TempBufferKeyHash
{
    size_t operator()(const TempBufferKey& key) const;
};

class RenderBufferManager
{
public:
    static void InitializeClass();
    static void CleanupClass();
    // Null outside InitializeClass .. CleanupClass.
    static RenderBufferManager* Get();

    // A temporary texture of the descriptor: a parked one with exactly the
    // (normalised) descriptor, else a new one. Null for requests that cannot
    // be met. The descriptor is updated in place (sRGB flag, sizes, mips).
    RenderTexture* GetTempBufferFromDesc(RenderTextureDesc& desc);
    RenderTexture* GetTempBuffer(int32_t width, int32_t height, int32_t volumeDepth, uint32_t depthFormat, int32_t colorFormat,
                                 uint32_t flags, int32_t antiAliasing, uint32_t memoryless);
    // Parks a temporary texture; null is ignored, others are refused with an error.
    void ReleaseTempBuffer(RenderTexture* texture);
    // A temporary destroyed elsewhere gives its entry back.
    void ForgetTempBuffer(RenderTexture& texture);
    // Advances both frame counters and destroys what is parked for longer
    // than the age (oldest first).
    void GarbageCollect(int32_t maximumAge);
    // Destroys every texture (parked and in use) and every parked buffer.
    void DestroyAll();

    // Buffers, keyed by {size, target, stride}; those in use are not tracked.
    GfxBuffer* GetTempGfxBuffer(uint64_t size, uint32_t target, uint32_t stride);
    void ReleaseTempGfxBuffer(GfxBuffer* buffer);

    // The stereo mode of the camera being rendered (0 none).
    uint32_t GetStereoMode() const { return m_StereoMode; }
    void SetStereoMode(uint32_t mode) { m_StereoMode = mode; }
    uint32_t GetCreatedCount() const { return m_CreatedCount; }
    uint32_t GetParkedTextureCount() const;
    uint32_t GetInUseTextureCount() const;
    uint32_t GetParkedBufferCount() const;
    // The temporaries handed out, newest first.
    void CollectInUseTextures(dynamic_array<RenderTexture*>& out) const;

private:
    RenderBufferManager();
    ~RenderBufferManager();
    RenderTexture* CreateTempTexture(RenderTextureDesc& desc, bool valid);
    void DestroyTexture(TempTextureEntry* entry);

    using TextureTable = core::hash_map<RenderTextureDesc, TempTextureEntry*, RenderTextureDescHash>;
    using BufferTable = core::hash_map<TempBufferKey, TempBufferEntry*, TempBufferKeyHash>;
    TextureTable m_FreeTextures{kMemHashMap};
    TempTextureEntry m_InUse;
    uint32_t m_StereoMode = 0;
    uint32_t m_CreatedCount = 0;
    uint32_t m_TextureFrame = 0;
    BufferTable m_FreeBuffers{kMemHashMap};
    uint32_t m_BufferFrame = 0;
};

RenderBufferManager* GetRenderBufferManager();
