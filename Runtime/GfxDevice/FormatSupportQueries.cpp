/*
 * Answers format questions from the capability record, tightened by the format's description.
 * IsFormatUsableOnDevice holds the rules and takes the record as an argument; the SystemInfo
 * functions pass it, or query directly, the current device's record.
 */
#include "Runtime/GfxDevice/FormatSupportQueries.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// The render-texture format of a description that names none.
constexpr int32_t kNoRenderTextureFormat = 29;
// Usages from here on skip the description checks.
constexpr int32_t kFirstUnlistedUsage = 15;

bool IsSamplingUsage(int32_t usage)
{
    return usage >= FormatUsage::kSample && usage <= FormatUsage::kSparse;
}

bool IsRenderingUsage(int32_t usage)
{
    return usage == FormatUsage::kRender || usage == FormatUsage::kBlend ||
           (usage >= FormatUsage::kReadPixels && usage <= FormatUsage::kMSAA16x);
}
} // namespace

bool IsFormatUsableOnDevice(const GraphicsCaps& caps, uint32_t format, int32_t usage)
{
    if (format == 0)
        return false;
    const bool plain = caps.IsFormatSupported(format, usage);
    // The plain mask comes first, so the checks below can only turn a yes into a no.
    if (!plain || usage >= kFirstUnlistedUsage)
        return plain;
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if (IsSamplingUsage(usage))
        return caps.IsFormatSupported(format, FormatUsage::kSample) && desc.textureFormat != 0;
    if (IsRenderingUsage(usage))
        return caps.IsFormatSupported(format, FormatUsage::kRender) &&
               (desc.renderTextureFormat != kNoRenderTextureFormat || caps.hasRenderTargetsOfAnyFormat);
    // Usages in neither group, such as 3 and 6 to 8, need no more than the plain mask.
    return true;
}

namespace SystemInfo
{
bool SupportsTextureFormatNative(int32_t textureFormat)
{
    const uint32_t format = GetGraphicsFormatColumn(textureFormat, false);
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    // Mode 0 stays for float or compressed formats; the others ask with mode 1, which also admits
    // a compatible format.
    int32_t mode = 0;
    if (!(desc.flags & kFormatPropertyFloat) && !(desc.flags & kFormatPropertyCompressed))
        mode = 1;
    return GetGraphicsCaps().IsFormatSupported(format, FormatUsage::kSample, mode);
}

bool IsFormatSupported(uint32_t format, int32_t usage)
{
    return IsFormatUsableOnDevice(GetGraphicsCaps(), format, usage);
}

uint32_t GetCompatibleFormat(uint32_t format, int32_t usage)
{
    return GetGraphicsCaps().GetCompatibleFormat(format, usage);
}

uint32_t GetGraphicsFormat(int32_t defaultFormat)
{
    return GetGraphicsCaps().GetDefaultFormat(defaultFormat);
}
} // namespace SystemInfo
