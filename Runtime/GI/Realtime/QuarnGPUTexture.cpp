/*
 * Pairs placement creation on the GI allocator with a Release that frees the updater and then the
 * wrapper itself; when Create returns null, the updater remains the caller's.
 */
#include "Runtime/GI/Realtime/QuarnGPUTexture.h"
#include "Platform/GI/GIAllocation.h"

QuarnGPUTexture* QuarnGPUTexture::Create(GITextureUpdater* updater)
{
    if (!updater)
        return nullptr;
    void* memory = GetGIAllocator().Allocate(sizeof(QuarnGPUTexture), alignof(QuarnGPUTexture), "QuarnGPUTexture");
    return memory ? new (memory) QuarnGPUTexture(updater) : nullptr;
}

void QuarnGPUTexture::Release()
{
    GITextureUpdater* updater = m_Updater;
    m_Updater = nullptr;
    if (updater)
        updater->Release();
    this->~QuarnGPUTexture();
    GetGIAllocator().Free(this, "QuarnGPUTexture this");
}
