#include "Runtime/Graphics/TextureBlit.h"
#include <cstring>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr uint32_t kBlitMaterialHideFlags = 61;

// The built-in materials by shader name; the names are the callers' literals.
struct KeptMaterial
{
    const char* shaderName;
    PPtr<Material> material;
};
KeptMaterial gKeptMaterials[4];

// The kept material when it still is one of that shader.
Material* KeptMaterialOf(const KeptMaterial& kept)
{
    Material* material = kept.material.Resolve();
    const Shader* shader = material ? material->GetShader() : nullptr;
    return shader && std::strcmp(shader->GetName(), kept.shaderName) == 0 ? material : nullptr;
}

void DrawPass(Material& material, int32_t pass)
{
    if (material.SetPassInShader(pass, 0) == -1)
        return;
    GetGfxDevice().DrawNullGeometry(kPrimitiveTriangles, 3, 1);
}
} // namespace

void BlitWithMaterial(Texture* source, RenderTexture* destination, Material* material, int32_t pass, uint32_t flags,
                      int32_t destinationSlice)
{
    if (!material)
        return;
    static const ShaderPropertyID kMainTex = PropertyIDFromName("_MainTex");
    if (source && (flags & kBlitBindSource))
        material->SetTexture(kMainTex, source);
    if (destination && (flags & kBlitSetTarget))
    {
        const bool cube = destination->GetTextureDimension() == kTexDimCube;
        RenderTexture::SetActive(destination, 0, cube ? destinationSlice : -1, cube ? 0 : destinationSlice, 0);
    }
    if (pass >= 0)
    {
        DrawPass(*material, pass);
        return;
    }
    const int32_t count = material->GetPassCount();
    for (int32_t i = 0; i < count; ++i)
        DrawPass(*material, i);
}

void BlitTexture(Texture* source, RenderTexture* destination, int32_t /*sourceSlice*/, int32_t destinationSlice, float /*scaleX*/,
                 float /*scaleY*/, float /*offsetX*/, float /*offsetY*/)
{
    if (!source || !destination)
        return;
    BlitWithMaterial(source, destination, GetBuiltinBlitMaterial("Hidden/BlitCopy"), -1, kBlitSetTarget | kBlitBindSource, destinationSlice);
}

void BlitTextureWithShader(Texture* source, RenderTexture* destination, const char* shaderName, int32_t pass, uint32_t flags,
                           int32_t destinationSlice)
{
    if (!source || !destination)
        return;
    BlitWithMaterial(source, destination, GetBuiltinBlitMaterial(shaderName), pass, flags, destinationSlice);
}

Material* GetBuiltinBlitMaterial(const char* shaderName)
{
    KeptMaterial* slot = nullptr;
    for (KeptMaterial& kept : gKeptMaterials)
    {
        if (kept.shaderName && std::strcmp(kept.shaderName, shaderName) == 0)
        {
            if (Material* material = KeptMaterialOf(kept))
                return material;
            slot = &kept;
            break;
        }
        if (!kept.shaderName && !slot)
            slot = &kept;
    }
    Shader* shader = FindBuiltinShaderByName(shaderName);
    if (!shader)
    {
        const core::string message = Format("The built-in shader '%s' is missing; nothing is drawn with it", shaderName);
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, "Runtime/Graphics/TextureBlit.cpp", __LINE__));
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kBlitMaterialHideFlags);
    if (slot && material)
    {
        slot->shaderName = shaderName;
        slot->material = PPtr<Material>(material);
    }
    return material;
}
