#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Shaders/Material.h"

CustomRenderTexture::CustomRenderTexture(MemLabelId label, ObjectCreationMode mode) : RenderTexture(label, mode) {}

void CustomRenderTexture::CleanupBeforeDelete()
{
    if (CustomRenderTextureManager* manager = CustomRenderTextureManager::Get())
        manager->Remove(*this);
    RenderTexture::CleanupBeforeDelete();
}

void CustomRenderTexture::UpdateTime(float deltaTime)
{
    m_TimeSinceLastUpdate += deltaTime;
}

void CustomRenderTexture::SyncDoubleBuffer()
{
    if (!m_DoubleBuffered)
        return;
    if (RenderTexture* second = m_SecondBuffer.Resolve())
        CopyTexture(second, this);
}

RenderTexture* CustomRenderTexture::GetDrawTarget()
{
    if (!m_DoubleBuffered)
        return this;
    RenderTexture* second = m_SecondBuffer.Resolve();
    return second ? second : this;
}
