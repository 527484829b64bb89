/*
 * Hands out GUI materials through one shared path: a getter passes its shader name and its own
 * remembered instance ID to GUIStyleMaterial, which finds or makes the material. The rounded-rect
 * getter instead relies on the GUI texture materials being set up first. Forgetting only zeroes
 * the IDs, so the next request looks the material up afresh.
 */
#include "Modules/IMGUI/GUIStyleMaterials.h"
#include <cstdint>
#include "Modules/IMGUI/GUIClipTexture.h"
#include "Runtime/Graphics/DrawGUITexture.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace IMGUI
{
namespace
{
int32_t gGUIClipMaterialID = 0;
int32_t gGUIClipTextMaterialID = 0;
int32_t gGUIBlitMaterialID = 0;

Material* GUIStyleMaterial(const char* shaderName, int32_t& materialID)
{
    Material* material = GetOrCreateBuiltinGUIMaterial(shaderName, materialID);
    // The clip texture is made only once there is a material to use it.
    if (material)
        GetGUIClipTexture();
    return material;
}

void ForgetGUIStyleMaterialsAtCleanup(void*)
{
    ForgetGUIStyleMaterials();
}
} // namespace

Material* GetGUIClipMaterial()
{
    return GUIStyleMaterial("Hidden/Internal-GUITextureClip", gGUIClipMaterialID);
}

Material* GetGUIClipTextMaterial()
{
    return GUIStyleMaterial("Hidden/Internal-GUITextureClipText", gGUIClipTextMaterialID);
}

Material* GetGUIBlitMaterial()
{
    return GUIStyleMaterial("Hidden/Internal-GUITextureBlit", gGUIBlitMaterialID);
}

Material* GetGUIRoundedRectMaterialForScripts()
{
    EnsureGUITextureMaterials();
    Material* material = GetGUIRoundedRectMaterial();
    if (material)
        GetGUIClipTexture();
    return material;
}

void ForgetGUIStyleMaterials()
{
    gGUIClipMaterialID = gGUIClipTextMaterialID = gGUIBlitMaterialID = 0;
}
} // namespace IMGUI

static StaticInitCleanupEntry gGUIStyleMaterialsStaticInit(nullptr, &IMGUI::ForgetGUIStyleMaterialsAtCleanup, 0);
