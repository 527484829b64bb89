// The stored form of a render texture (version 3): its descriptor and
// sampler settings; the pixels are never stored. Values read from a file
// that the descriptor's tables cannot index are refused with the setters'
// messages and the current values kept.
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Version 1 and lower hold the color format in an older numbering, and the read below tells the
// two apart by this number alone.
constexpr int32_t kRenderTextureVersion = 3;

// Both ends are accepted, so the check relies on the supported dimensions lying next to each other
// in the enum.
bool IsValidDimension(int32_t dimension)
{
    return dimension >= kTexDim2D && dimension <= kTexDimCubeArray;
}

// The flag's bool as stored (inverted for the compatible-format one).
struct StoredFlags
{
    bool mipMap, generateMips, sRGB, dynamicScale, bindMS, compatibleFormat;

    // Starting from the descriptor's current flags means that a field which a read leaves
    // untouched writes its old value back in ApplyTo.
    explicit StoredFlags(const RenderTextureDesc& desc)
        : mipMap(desc.HasFlag(kRenderTextureMipMap)), generateMips(desc.HasFlag(kRenderTextureAutoGenerateMips)),
          sRGB(desc.HasFlag(kRenderTextureSRGB)), dynamicScale(desc.HasFlag(kRenderTextureUseDynamicScale)),
          bindMS(desc.HasFlag(kRenderTextureBindMS)), compatibleFormat(!desc.HasFlag(kRenderTextureDisableCompatibleFormat))
    {
    }

    void ApplyTo(RenderTextureDesc& desc) const
    {
        desc.SetFlag(kRenderTextureMipMap, mipMap);
        desc.SetFlag(kRenderTextureAutoGenerateMips, generateMips);
        desc.SetFlag(kRenderTextureSRGB, sRGB);
        desc.SetFlag(kRenderTextureUseDynamicScale, dynamicScale);
        desc.SetFlag(kRenderTextureBindMS, bindMS);
        // Undoes the constructor's inversion: a stored true clears the disable flag, a stored
        // false sets it.
        desc.SetFlag(kRenderTextureDisableCompatibleFormat, !compatibleFormat);
    }
};
} // namespace

// Checks the three values independently: a refused color format still lets a good depth format and
// dimension through. The sRGB flag is taken from the descriptor, so the stored flags must have
// been applied before the call.
void RenderTexture::ReadStoredFormats(int32_t colorFormat, int32_t depthFormat, int32_t dimension, bool oldFormatNumbers)
{
    const bool sRGB = m_Desc.HasFlag(kRenderTextureSRGB);
    if (oldFormatNumbers)
        colorFormat = GetGraphicsFormatForRenderTexture(colorFormat, sRGB ? kRenderTextureReadWriteSRGB : kRenderTextureReadWriteLinear);
    // The unsigned compare also refuses negative numbers: -1 becomes 4294967295. It comes after
    // the conversion of old numbers, so converted values are checked too. The sRGB variant is
    // stored only when the active color space is 1 and the flag is set; every other case stores
    // the linear variant.
    if (uint32_t(colorFormat) > uint32_t(kGraphicsFormatLast))
        LogError("Invalid format used to a RenderTexture object", __LINE__);
    else if (GetActiveColorSpace() == 1 && sRGB)
        m_Desc.colorFormat = int32_t(GetSRGBFormat(uint32_t(colorFormat)));
    else
        m_Desc.colorFormat = int32_t(GetLinearFormat(uint32_t(colorFormat)));
    // The limit is a count and so excluded, unlike the color format's last value, which is still
    // accepted.
    if (uint32_t(depthFormat) >= kDepthFormatCount)
        LogError("Invalid DepthBufferFormat!", __LINE__);
    else
        m_Desc.depthFormat = uint32_t(depthFormat);
    if (!IsValidDimension(dimension))
    {
        const core::string message =
            Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", dimension);
        LogError(message.c_str(), __LINE__);
    }
    else
        m_Desc.dimension = uint32_t(dimension);
}

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kRenderTextureVersion);
    Texture::Transfer(transfer);
    // A remapping transfer visits the base part only; nothing of the descriptor or the sampler
    // settings is passed to it.
    if constexpr (TransferFunction::IsRemapping())
        return;
    // These three pass through locals so that a refused value never reaches the descriptor. When
    // writing, the locals simply carry the current values out.
    int32_t colorFormat = m_Desc.colorFormat;
    int32_t depthFormat = int32_t(m_Desc.depthFormat);
    int32_t dimension = int32_t(m_Desc.dimension);
    StoredFlags flags(m_Desc);
    // The order and names of these calls are the stored layout; changing either changes what
    // existing files mean.
    transfer.Transfer(m_Desc.width, "m_Width");
    transfer.Transfer(m_Desc.height, "m_Height");
    transfer.Transfer(m_Desc.antiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_Desc.mipCount, "m_MipCount");
    transfer.Transfer(depthFormat, "m_DepthFormat");
    transfer.Transfer(colorFormat, "m_ColorFormat");
    transfer.Transfer(flags.mipMap, "m_MipMap");
    transfer.Transfer(flags.generateMips, "m_GenerateMips");
    transfer.Transfer(flags.sRGB, "m_SRGB");
    transfer.Transfer(flags.dynamicScale, "m_UseDynamicScale");
    transfer.Transfer(flags.bindMS, "m_BindMS");
    transfer.Transfer(flags.compatibleFormat, "m_EnableCompatibleFormat");
    // Pads after the run of six bools so that the settings that follow start aligned.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(dimension, "m_Dimension");
    transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
    if constexpr (TransferFunction::IsReading())
    {
        // Must come before ReadStoredFormats, which picks the sRGB or linear variant by the flag
        // just read.
        flags.ApplyTo(m_Desc);
        bool oldFormatNumbers = false;
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
            oldFormatNumbers = transfer.IsVersionAtMost(1);
        ReadStoredFormats(colorFormat, depthFormat, dimension, oldFormatNumbers);
    }
}

IMPLEMENT_OBJECT_TRANSFER(RenderTexture)
