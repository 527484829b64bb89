#include "Runtime/Graphics/RenderBufferManager.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"
#include "Runtime/Graphics/RenderTexture.h"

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
    while (!gRenderBufferManager->m_TempBuffers.empty())
        gRenderBufferManager->ReleaseTempBuffer(gRenderBufferManager->m_TempBuffers.back());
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

RenderTexture* RenderBufferManager::GetTempBufferFromDesc(const RenderTextureDesc& desc)
{
    const Type* type = RenderTexture::GetClassType();
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(type, type, 0, kMemTexture, kCreateRegistered));
    if (!texture)
        return nullptr;
    texture->SetRenderTextureDesc(desc);
    m_TempBuffers.push_back(texture);
    return texture;
}

void RenderBufferManager::ForgetTempBuffer(RenderTexture* texture)
{
    RenderTexture** found = std::find(m_TempBuffers.begin(), m_TempBuffers.end(), texture);
    if (found != m_TempBuffers.end())
        m_TempBuffers.erase(found);
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (std::find(m_TempBuffers.begin(), m_TempBuffers.end(), texture) == m_TempBuffers.end())
        return;
    ForgetTempBuffer(texture);
    texture->ReleaseDeviceSurfaces();
    DestroySingleObject(texture);
}
