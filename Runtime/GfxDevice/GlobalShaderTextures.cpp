/*
 * Sets and reads global textures by turning a property name's index into a shader property id for
 * the global sheet. It keeps no state of its own, so emptying the sheet drops its other properties
 * too.
 */
#include "Runtime/GfxDevice/GlobalShaderTextures.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

// The textures live in the global property sheet, where programs read them.
namespace
{
constexpr int32_t kTextureDimension2D = 2;
} // namespace

void SetGlobalShaderTexture(const FastPropertyName& name, uint32_t textureID)
{
    // An invalid name is ignored without a message.
    if (name.IsValid())
        SetGlobalTextureProperty(ShaderPropertyID{name.index}, textureID, kTextureDimension2D);
}

uint32_t GetGlobalShaderTexture(const FastPropertyName& name)
{
    const int32_t* textureID = GetGlobalShaderPropertySheet().FindTexture(ShaderPropertyID{name.index});
    return textureID ? uint32_t(*textureID) : 0;
}

void ClearGlobalShaderTexturesForTests()
{
    GetGlobalShaderPropertySheet().Clear();
}
