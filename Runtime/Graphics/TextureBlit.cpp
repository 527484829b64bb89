#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Binds the source as "_MainTex" and the target's face or slice, then draws
// the triangle that covers it.
void DrawIntoTarget(Texture* source, RenderTexture* destination, int32_t destinationSlice)
{
    if (!source || !destination)
        return;
    static const ShaderPropertyID kMainTex = PropertyIDFromName("_MainTex");
    SetGlobalTextureProperty(kMainTex, source->GetTextureID(), source->GetTextureDimension());
    const bool cube = destination->GetTextureDimension() == kTexDimCube;
    RenderTexture::SetActive(destination, 0, cube ? destinationSlice : -1, cube ? 0 : destinationSlice, 0);
    GetGfxDevice().DrawNullGeometry(kPrimitiveTriangles, 3, 1);
}
} // namespace

void BlitTexture(Texture* source, RenderTexture* destination, int32_t /*sourceSlice*/, int32_t destinationSlice, float /*scaleX*/,
                 float /*scaleY*/, float /*offsetX*/, float /*offsetY*/)
{
    DrawIntoTarget(source, destination, destinationSlice);
}

void BlitTextureWithShader(Texture* source, RenderTexture* destination, const char* /*shaderName*/, int32_t /*pass*/, uint32_t /*flags*/,
                           int32_t destinationSlice)
{
    DrawIntoTarget(source, destination, destinationSlice);
}
