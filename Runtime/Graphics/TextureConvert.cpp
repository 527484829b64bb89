// Conversion of one texture element into another format by drawing it into
// a temporary render texture and copying that on the device.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Graphics/TextureConvert.cpp";
// Tested as one bit of the caps' copyTextureSupport mask; while it is clear, ConvertTexture
// refuses the call before it looks at either texture.
constexpr int32_t kCopyTextureSupportConvert = 0x10;

// Callers pass their own __LINE__, so the entry points at the check that failed and not at this
// helper. Without an owner the entry keeps whatever instance ID MakeLogEntry gave it.
void LogConvert(const core::string& message, const Texture* owner, int32_t line)
{
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line);
    if (owner)
        entry.instanceID = owner->GetInstanceID();
    SubmitLogEntry(entry);
}

// Only 2D and cube sources are drawn; anything else would leave the
// temporary undrawn and copy garbage into the destination.
bool IsDrawableSource(const Texture& src, const Texture& dst)
{
    const int32_t from = src.GetTextureDimension();
    const int32_t to = dst.GetTextureDimension();
    return from == kTexDim2D || (from == kTexDimCube && (to == kTexDimCube || to == kTexDimCubeArray));
}

// Draws one face of a cube source with pass 0 of the convert material. The face number is needed
// twice: as the global _faceIndex, which has to be set before the draw, and as the cube face of
// the target to draw into.
void DrawCubeFace(Texture* src, RenderTexture* target, int32_t face)
{
    static const ShaderPropertyID kFaceIndex = PropertyIDFromName("_faceIndex");
    GetGlobalShaderPropertySheet().SetFloat(kFaceIndex, float(face));
    Material* convert = GetBlitMaterial(kBlitConvertTexture);
    if (convert)
        BlitWithMaterial(GetBlitPassContext(), src, target, 0, *convert, 0, kBlitSetTarget | kBlitBindSource, face, Vector2f(1.0f, 1.0f),
                         Vector2f(0.0f, 0.0f));
}

// Returns a temporary in the destination's format and size with the source drawn into it, or null.
// The null returns come before a temporary exists and before device state is changed, so only a
// non-null result has to be released, and that is the caller's job.
RenderTexture* ConvertTextureIntoTemporary(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement)
{
    if (!ValidateCopyTextureSubresources(src, srcElement, 0, dst, dstElement, 0))
        return nullptr;
    if (!IsDrawableSource(*src, *dst))
    {
        LogConvert(Format("Graphics.ConvertTexture called with unsupported source and destination texture types (src=%i dst=%i)",
                          src->GetTextureDimension(), dst->GetTextureDimension()),
                   src, __LINE__);
        return nullptr;
    }
    const uint32_t format = GetTextureGraphicsFormat(*dst);
    if (!GetGraphicsCaps().IsFormatSupported(format, FormatUsage::kRender, 0))
    {
        LogConvert(Format("Unsupported destination format in Graphics.ConvertTexture (%i). This is likely because the device does not support "
                          "this format as a rendertarget format.",
                          int32_t(format)),
                   src, __LINE__);
        return nullptr;
    }
    RenderBufferManager* pool = RenderBufferManager::Get();
    if (!pool)
        return nullptr;
    const bool cube = src->GetTextureDimension() == kTexDimCube;
    // Automatic mips are turned off because ConvertTexture generates them itself once the top
    // level has been drawn.
    uint32_t flags = kTempBufferFromScript | kTempBufferNoAutoMips;
    if (cube)
        flags |= kTempBufferCube;
    if (dst->HasMipLevels())
        flags |= kTempBufferMipMap;
    RenderTexture* temporary = pool->GetTempBuffer(dst->GetDataWidth(), dst->GetDataHeight(), 1, 0, int32_t(format), flags, 1, 0);
    if (!temporary)
        return nullptr;

    GfxDevice& device = GetGfxDevice();
    // Whether the draw encodes to sRGB has to follow the destination's format, not the state the
    // device happens to be in, so the flag is switched for the drawing and put back afterwards.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(IsSRGBFormat(format));
    if (!cube)
        BlitTexture(GetBlitPassContext(), src, temporary, -1, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), kBlitSetTarget);
    else if (dst->GetTextureDimension() == kTexDimCube)
    {
        // A cube destination gets all six faces drawn, a cube array only face srcElement: with
        // srcElement 3 and dstElement 9, face 3 is drawn here and later copied into element 9.
        for (int32_t face = 0; face < 6; ++face)
            DrawCubeFace(src, temporary, face);
    }
    else
        DrawCubeFace(src, temporary, srcElement);
    device.SetSRGBWrite(sRGBWrite);
    return temporary;
}
} // namespace

bool ConvertTexture(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement)
{
    if ((GetGraphicsCaps().copyTextureSupport & kCopyTextureSupportConvert) == 0)
    {
        LogConvert("Graphics.ConvertTexture is not supported on the target device.", nullptr, __LINE__);
        return false;
    }
    // A null destination falls through to ValidateCopyTextureTargets, which logs it.
    if (dst && dst->IsRenderTexture())
    {
        LogConvert("Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead.", src, __LINE__);
        return false;
    }
    if (!ValidateCopyTextureTargets(src, dst))
        return false;
    RenderTexture* temporary = ConvertTextureIntoTemporary(src, srcElement, dst, dstElement);
    if (!temporary)
        return false;
    GfxDevice& device = GetGfxDevice();
    if (dst->HasMipLevels())
    {
        // The lower levels are built from the level just drawn, so this has to precede the copies.
        // A 256x256 temporary with a full chain then takes nine of them, mips 0 to 8.
        temporary->GenerateMips();
        for (int32_t mip = 0; mip < temporary->GetStoredMipCount(); ++mip)
            device.CopyTextureElement(temporary->GetTextureID(), srcElement, mip, dst->GetTextureID(), dstElement, mip);
    }
    else
        device.CopyTextureElement(temporary->GetTextureID(), srcElement, 0, dst->GetTextureID(), dstElement, 0);
    // A non-null temporary came from this pool, so the pool needs no second null check.
    RenderBufferManager::Get()->ReleaseTempBuffer(temporary);
    return true;
}
