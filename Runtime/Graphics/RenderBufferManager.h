#pragma once
// The pools of temporary render textures and buffers. No pooled resource
// exists yet: the pools are created and destroyed with the engine and the
// collection has nothing to free.
#include <cstdint>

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

private:
    uint32_t m_PooledCount = 0;
};
