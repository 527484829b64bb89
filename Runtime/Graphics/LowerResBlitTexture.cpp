/*
 * Implements a texture that holds only an id and a size, with the native texture behind the id
 * supplied from outside.
 */
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"

namespace
{
Type gLowerResBlitTextureType;
constexpr int32_t kLowerResBlitTextureClassID = 1480428607;
} // namespace

LowerResBlitTexture::LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
}

LowerResBlitTexture::~LowerResBlitTexture() = default;

QUARN_IMPLEMENT_CLASS(LowerResBlitTexture, Texture, kLowerResBlitTextureClassID)

void LowerResBlitTexture::CleanupBeforeDelete()
{
    // The platform registered its native texture under the id; the base's
    // clean-up leaves that entry alone.
    GetTextureIdMap().SetResource(m_TextureID, nullptr);
    // Runs last, after the map entry under m_TextureID has been cleared.
    Texture::CleanupBeforeDelete();
}

void LowerResBlitTexture::SetSize(int32_t width, int32_t height)
{
    m_Width = width;
    m_Height = height;
    // Must follow the two assignments, because the texel size is derived from the stored
    // dimensions.
    m_TexelSize = GetDataTexelSize();
}
