/*
 * Makes the small alpha texture the GUI shaders sample for clipping and binds it as a global
 * shader property. The texture is remembered by instance ID alone, so each request resolves the ID
 * and builds a new texture when nothing answers, and clearing the ID is enough to start over.
 */
#include "Modules/IMGUI/GUIClipTexture.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace IMGUI
{
namespace
{
constexpr int32_t kGUIResourceHideFlags = 61;
constexpr int32_t kGUIClipTextureDimension2D = 2;
int32_t gGUIClipTextureID = 0;

void FillGUIClipTexels(uint8_t* texels)
{
    for (int y = 0; y < kGUIClipTextureSize; ++y)
        for (int x = 0; x < kGUIClipTextureSize; ++x)
        {
            // With a size of 16, indices 0 and 15 on either axis are the ring, which leaves 14 x
            // 14 texels at 255; clamped sampling beyond the edge then reads 0.
            const bool ring = x == 0 || y == 0 || x == kGUIClipTextureSize - 1 || y == kGUIClipTextureSize - 1;
            texels[y * kGUIClipTextureSize + x] = ring ? 0 : 255;
        }
}

void ForgetGUIClipTextureAtCleanup(void*)
{
    ForgetGUIClipTexture();
}
} // namespace

void ForgetGUIClipTexture()
{
    gGUIClipTextureID = 0;
}

Texture2D* GetGUIClipTexture()
{
    if (Texture2D* existing = PPtr<Texture2D>::FromInstanceID(gGUIClipTextureID).Resolve())
        return existing;
    Texture2D* texture = NewRegisteredObject<Texture2D>(kMemTexture);
    texture->SetHideFlags(kGUIResourceHideFlags);
    if (!texture->InitializeStorage(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, 0, 1, 1))
        return nullptr;
    texture->SetName("QuarnGUIClip");
    texture->SetFilterMode(kTexFilterPoint);
    texture->SetWrapMode(kTexWrapClamp);
    FillGUIClipTexels(texture->GetPrivatePixelData()->data.data());
    texture->UploadWithoutMipRebuild();
    // Stored only once the storage was made, so after a failed attempt the next call tries again.
    gGUIClipTextureID = texture->GetInstanceID();
    SetGlobalTextureProperty(PropertyIDFromName("_GUIClipTexture"), texture->GetTextureID(), kGUIClipTextureDimension2D);
    return texture;
}
} // namespace IMGUI

static StaticInitCleanupEntry gGUIClipTextureStaticInit(nullptr, &IMGUI::ForgetGUIClipTextureAtCleanup, 0);
