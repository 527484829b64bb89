#include "Runtime/GI/Realtime/QuarnGPUTexture.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

QuarnGPUTexture* QuarnGPUTexture::Create(GITextureUpdater* updater)
{
    if (!updater)
        return nullptr;
    void* memory = AllocateMemory(sizeof(QuarnGPUTexture), alignof(QuarnGPUTexture), kMemGI, 0, "Runtime/GI/Realtime/QuarnGPUTexture.cpp", __LINE__);
    return memory ? new (memory) QuarnGPUTexture(updater) : nullptr;
}

void QuarnGPUTexture::Release()
{
    GITextureUpdater* updater = m_Updater;
    m_Updater = nullptr;
    if (updater)
        updater->Release();
    this->~QuarnGPUTexture();
    FreeMemory(this, kMemGI);
}
