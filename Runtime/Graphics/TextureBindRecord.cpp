/*
 * Copies a texture's binding values into a plain record, with id, width and height all chosen by
 * the same flag so that they describe the same device texture.
 */
#include "Runtime/Graphics/TextureBindRecord.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Core/ActiveColorSpace.h"

void FillTextureBindRecord(TextureBindRecord& out, const Texture* texture, bool useGLSize)
{
    if (!texture)
    {
        out.textureID = 0;
        return;
    }
    out.textureID = useGLSize ? texture->GetTextureID() : texture->GetOwnSizeTextureID();
    out.dimension = texture->GetTextureDimension();
    out.xrUsage = texture->GetXRUsage();
    out.bindMS = texture->IsBindMS() ? 1 : 0;
    // The stored texel size, not a kind's answer for its data size.
    out.texelSize = texture->Texture::GetTexelSize();
    out.width = useGLSize ? texture->GetDeviceWidth() : texture->GetDataWidth();
    out.height = useGLSize ? texture->GetDeviceHeight() : texture->GetDataHeight();
    // Both conditions must hold; a texture with colour space 0 gets the other decode values even
    // in active space 1.
    const bool linearTexture = GetActiveColorSpace() == 1 && texture->GetColorSpace() != 0;
    out.decodeValues = GetTextureHDRDecodeValues(texture->GetLightmapFormat(), linearTexture);
}
