/*
 * Borrows one or two temporary textures from the render buffer pool and gives them back on request
 * or at destruction. The allocated flag ties the two ends together, so a borrowing is returned
 * once.
 */
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
void LogStereoError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, "Runtime/Graphics/StereoRenderTexture", line));
}

// Usage 1 settles it without asking a device. Usage 3 without a VR device gets by with one
// texture.
bool NeedsSecondEye(const RenderTextureDesc& desc)
{
    if (desc.xrUsage == 1)
        return true;
    if (desc.xrUsage != 3)
        return false;
    const IVRDevice* device = GetIVRDevice();
    return device && !device->SupportsSharedEyeTexture(desc);
}

RenderTexture* Borrow(const RenderTextureDesc& desc)
{
    RenderBufferManager* pool = RenderBufferManager::Get();
    if (!pool)
        return nullptr;
    // The pool works on a copy, so the caller's description stays unchanged.
    RenderTextureDesc copy = desc;
    return pool->GetTempBufferFromDesc(copy);
}
} // namespace

StereoRenderTexture::~StereoRenderTexture()
{
    if (m_Allocated)
        ReturnTextures();
}

void StereoRenderTexture::Allocate(const RenderTextureDesc& desc)
{
    if (m_Allocated)
    {
        LogStereoError("StereoRenderTexture already allocated.", __LINE__);
        return;
    }
    // Set even when the pool yields nothing: IsAllocated is then true while IsEmpty is true as
    // well.
    m_Allocated = true;
    m_EyeTexture0 = Borrow(desc);
    m_EyeTexture1 = NeedsSecondEye(desc) ? Borrow(desc) : nullptr;
}

void StereoRenderTexture::Release()
{
    if (!m_Allocated)
    {
        LogStereoError("Can't release a temp StereoRenderTexture that is not allocated.", __LINE__);
        return;
    }
    ReturnTextures();
}

void StereoRenderTexture::ReturnTextures()
{
    // Without a pool the pointers are merely forgotten.
    if (RenderBufferManager* pool = RenderBufferManager::Get())
    {
        pool->ReleaseTempBuffer(m_EyeTexture0);
        if (m_EyeTexture1)
            pool->ReleaseTempBuffer(m_EyeTexture1);
    }
    m_EyeTexture0 = nullptr;
    m_EyeTexture1 = nullptr;
    m_Allocated = false;
}
