#pragma once
// The pools of temporary render textures and buffers. No pooled resource
// exists yet: the pools are created and destroyed with the engine and the
// collection has nothing to free. A temporary texture is made when asked
// for and destroyed when given back.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class RenderTexture;
struct RenderTextureDesc;

class RenderBufferManager
{
public:
    static void InitializeClass();
    static void CleanupClass();
    // Null outside InitializeClass .. CleanupClass.
    static RenderBufferManager* Get();

    // Frees pooled resources unused for at least the frame count; 0 frees all
    // that are not in use.
    void GarbageCollect(int32_t unusedFrameCount);
    uint32_t GetPooledCount() const { return m_PooledCount; }

    // A temporary render texture of the description, in use until given back.
    RenderTexture* GetTempBufferFromDesc(const RenderTextureDesc& desc);
    // Destroys a texture this manager gave out; others are left alone.
    void ReleaseTempBuffer(RenderTexture* texture);
    // A temporary destroyed elsewhere (with every other object) leaves the list.
    void ForgetTempBuffer(RenderTexture* texture);
    uint32_t GetTempBufferCount() const { return static_cast<uint32_t>(m_TempBuffers.size()); }
    const dynamic_array<RenderTexture*>& GetTempBuffers() const { return m_TempBuffers; }

private:
    uint32_t m_PooledCount = 0;
    dynamic_array<RenderTexture*> m_TempBuffers{kMemTexture};
};
