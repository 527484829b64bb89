#include "Runtime/Graphics/RenderBufferManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"

namespace
{
const char* const kSourceFile = "Runtime/Graphics/RenderBufferManager";
RenderBufferManager* gRenderBufferManager = nullptr;
}

void RenderBufferManager::InitializeClass()
{
    if (!gRenderBufferManager)
    {
        void* memory = AllocateMemory(sizeof(RenderBufferManager), alignof(RenderBufferManager), kMemTexture, 0, kSourceFile, __LINE__);
        gRenderBufferManager = new (memory) RenderBufferManager();
    }
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->initializeRenderBuffers)
        hooks->initializeRenderBuffers();
}

void RenderBufferManager::CleanupClass()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->cleanupRenderBuffers)
        hooks->cleanupRenderBuffers();
    if (!gRenderBufferManager)
        return;
    gRenderBufferManager->~RenderBufferManager();
    FreeMemory(gRenderBufferManager, kMemTexture);
    gRenderBufferManager = nullptr;
}

RenderBufferManager* RenderBufferManager::Get()
{
    return gRenderBufferManager;
}

void RenderBufferManager::GarbageCollect(int32_t unusedFrameCount)
{
    m_PooledCount = 0;
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->garbageCollectRenderBuffers)
        hooks->garbageCollectRenderBuffers(unusedFrameCount);
}
