/*
 * Both getters run one lookup on their own slot: the pipeline's material, then the one the slot
 * remembers, then a new one whose ID the slot keeps.
 */
#include "Modules/UI/UIDefaultMaterials.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RenderPipelineDefaultMaterials.h"
#include "Runtime/Shaders/Shader.h"

namespace UI
{
namespace
{
constexpr int32_t kPipelineUIMaterialKind = 4;
constexpr int32_t kPipelineUIETC1MaterialKind = 6;
// Hidden and kept out of saving and unloading.
constexpr uint32_t kDefaultUIMaterialHideFlags = 61;

struct DefaultUIMaterialSlot
{
    int32_t pipelineKind;
    const char* shaderName;
    const char* materialName;
    // 0 until a material has been made. An ID is kept instead of a pointer, so a destroyed
    // material is noticed at the next lookup.
    int32_t instanceID;
};

DefaultUIMaterialSlot gDefaultUIMaterial{kPipelineUIMaterialKind, "UI/Default", "Default UI Material", 0};
DefaultUIMaterialSlot gETC1UIMaterial{kPipelineUIETC1MaterialKind, "UI/DefaultETC1", "ETC1 Supported UI Material", 0};

Material* GetOrCreateDefaultUIMaterial(DefaultUIMaterialSlot& slot)
{
    if (Material* pipeline = GetRenderPipelineDefaultMaterial(slot.pipelineKind))
        return pipeline;
    if (slot.instanceID != 0)
    {
        // An ID that no longer leads to a Material falls through, and a replacement is made.
        Object* existing = Object::IDToPointer(slot.instanceID);
        if (existing && existing->Is<Material>())
            return static_cast<Material*>(existing);
    }
    Shader* shader = FindBuiltinShaderByName(slot.shaderName);
    if (!shader)
        shader = LoadErrorShader();
    Material* material = Material::CreateMaterial(shader, kDefaultUIMaterialHideFlags);
    // The slot is left as it was on failure, so the next call tries again.
    if (!material)
        return nullptr;
    material->SetName(slot.materialName);
    slot.instanceID = material->GetInstanceID();
    return material;
}
} // namespace

Material* GetDefaultUIMaterial()
{
    return GetOrCreateDefaultUIMaterial(gDefaultUIMaterial);
}

Material* GetETC1SupportedCanvasMaterial()
{
    return GetOrCreateDefaultUIMaterial(gETC1UIMaterial);
}
} // namespace UI
