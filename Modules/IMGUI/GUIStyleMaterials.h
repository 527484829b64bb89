#pragma once
// The materials GUI styles draw with: the clip material (backgrounds,
// images, cursors and selections) and the clip-text material (text), both
// cutting against the GUI clip rect through the clip texture, and the blit
// and rounded-rect materials scripts are handed. Made on first use from
// their built-in shaders, each making the clip texture too; null while
// the shader is not found. Forgotten, not destroyed, at shut-down.
class Material;

namespace IMGUI
{
Material* GetGUIClipMaterial();
Material* GetGUIClipTextMaterial();
Material* GetGUIBlitMaterial();
Material* GetGUIRoundedRectMaterialForScripts();
void ForgetGUIStyleMaterials();
} // namespace IMGUI
