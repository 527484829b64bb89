/*
 * Connects script render textures to their engine objects: property calls resolve the wrapper to a
 * RenderTexture and forward to it, while Internal_Create builds the engine object and binds it. A
 * wrapper therefore has to go through Internal_Create before the other instance calls can find an
 * object behind it. Sizes and descriptors are read back from the texture's own description, so
 * nothing is cached here.
 */
#include "Runtime/Graphics/ScriptBindings/RenderTextureScriptBindings.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{

RenderTexture& RenderTextureOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<RenderTexture>(self).GetReference();
}
} // namespace

int32_t RenderTextureBindings::get_width(ScriptingObjectPtr self)
{
    return RenderTextureOf(self).GetRenderTextureDesc().width;
}

int32_t RenderTextureBindings::get_height(ScriptingObjectPtr self)
{
    return RenderTextureOf(self).GetRenderTextureDesc().height;
}

void RenderTextureBindings::set_width(ScriptingObjectPtr self, int32_t width)
{
    RenderTextureOf(self).SetWidth(width);
}

void RenderTextureBindings::set_height(ScriptingObjectPtr self, int32_t height)
{
    RenderTextureOf(self).SetHeight(height);
}

void RenderTextureBindings::set_graphicsFormat(ScriptingObjectPtr self, int32_t format)
{
    RenderTextureOf(self).SetColorFormat(uint32_t(format));
}

void RenderTextureBindings::set_useMipMap(ScriptingObjectPtr self, bool mipMap)
{
    RenderTextureOf(self).SetMipMap(mipMap);
}

void RenderTextureBindings::set_depth(ScriptingObjectPtr self, int32_t bits)
{
    // Maps a bit count to a depth format index: -1 and 0 give 0, 16 gives 1, and 17 or 24 give 2.
    RenderTextureOf(self).SetDepthFormat(bits <= 0 ? 0 : (bits <= 16 ? 1 : 2));
}

void RenderTextureBindings::SetSRGBReadWrite(ScriptingObjectPtr self, bool sRGB)
{
    RenderTextureOf(self).SetSRGBReadWrite(sRGB);
}

bool RenderTextureBindings::SetActive(ScriptingObjectPtr texture)
{
    // Uses GetPtr rather than RenderTextureOf, because null is a valid argument here and must not
    // raise.
    return RenderTexture::SetActive(ScriptingObjectOfType<RenderTexture>(texture).GetPtr(), 0, -1, 0, 0);
}

bool RenderTextureBindings::Create(ScriptingObjectPtr self)
{
    return RenderTextureOf(self).Create();
}

void RenderTextureBindings::Internal_Create(ScriptingObjectPtr texture)
{
    RenderTexture* created = NewRegisteredObject<RenderTexture>();
    created->Reset();
    created->SetDescFromScript();
    // Bound before AwakeFromLoad, so the object already has its script wrapper when it awakes.
    Scripting::ConnectScriptingWrapperToObject(texture, created);
    created->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

void RenderTextureBindings::SetRenderTextureDescriptor_Injected(ScriptingObjectPtr self, const RenderTextureDesc& desc)
{
    RenderTexture& texture = RenderTextureOf(self);
    texture.SetRenderTextureDescFromScript(desc);
}

void RenderTextureBindings::GetDescriptor_Injected(ScriptingObjectPtr self, RenderTextureDesc& desc)
{
    // Copies the whole description out. Editing the result does not affect the texture until it is
    // passed to SetRenderTextureDescriptor_Injected.
    desc = RenderTextureOf(self).GetRenderTextureDesc();
}
