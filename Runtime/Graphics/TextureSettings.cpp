/*
 * Turns a texture's stored filter, wrap and anisotropy settings into the sampler parameters the
 * device takes, and serializes those settings. Building the parameters leaves the stored fields
 * alone: fallbacks for the device's limits go into copies, while CheckConsistency and
 * RestrictFilterToFormat change the fields themselves. The anisotropy limits are shared by all
 * textures and read whenever parameters are built, so a new limit reaches a texture only at its
 * next Apply.
 */
#include "Runtime/Graphics/TextureSettings.h"
#include <algorithm>
#include <atomic>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/TextureSamplerParams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/TextureSettings.cpp";
constexpr int32_t kSettingsFormatUsageSample = 0;
constexpr int32_t kSettingsFormatUsageLinearFilter = 1;
constexpr int32_t kSettingsNPOTRestricted = 1;
constexpr int32_t kMaxAnisoLimit = 16;

// Written on the main thread, read by every texture's apply.
std::atomic<int32_t> gMinAniso{1};
std::atomic<int32_t> gMaxAniso{kMaxAnisoLimit};

// The caller passes its own __LINE__, as the macro used in here would always give this helper's
// line.
void LogSettingsMessage(const char* message, int32_t mode, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, mode, kSourceFile, line));
}
} // namespace

void TextureSettings::CheckConsistency()
{
    // Clamping relies on point being the lowest and trilinear the highest filter value, and
    // likewise for repeat and mirror once. Anisotropy is not touched here; MakeSamplerParams
    // bounds it.
    filterMode = std::clamp(filterMode, int32_t(kTexFilterPoint), int32_t(kTexFilterTrilinear));
    wrapU = std::clamp(wrapU, int32_t(kTexWrapRepeat), int32_t(kTexWrapMirrorOnce));
    wrapV = std::clamp(wrapV, int32_t(kTexWrapRepeat), int32_t(kTexWrapMirrorOnce));
    wrapW = std::clamp(wrapW, int32_t(kTexWrapRepeat), int32_t(kTexWrapMirrorOnce));
}

void TextureSettings::RestrictFilterToFormat(int32_t textureFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The device may sample the texture through a compatible format, so linear filtering is tested
    // on that one and not on the texture's own. The filter is only ever lowered to point, never
    // raised back.
    const uint32_t sampled = caps.FindCompatibleFormat(GetGraphicsFormatColumn(textureFormat, false), kSettingsFormatUsageSample);
    if (!caps.IsFormatSupported(sampled, kSettingsFormatUsageLinearFilter))
        filterMode = kTexFilterPoint;
}

GfxTextureSamplerParams TextureSettings::MakeSamplerParams(int32_t dimension, bool hasMipMaps, int32_t colorSpace, int32_t samplingMode,
                                                           bool nonPowerOfTwo) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Copies, clamped again because nothing here ensures that CheckConsistency ran first.
    int32_t wraps[3] = {wrapU, wrapV, wrapW};
    for (int32_t& wrap : wraps)
        wrap = std::clamp(wrap, int32_t(kTexWrapRepeat), int32_t(kTexWrapMirrorOnce));
    // Comes before the mirror once test: with all axes forced to clamp, that test finds nothing
    // and logs no warning.
    if (nonPowerOfTwo && dimension == 2 && caps.npotSupport == kSettingsNPOTRestricted)
        wraps[0] = wraps[1] = wraps[2] = kTexWrapClamp;
    if (!caps.hasMirrorOnce && std::find(std::begin(wraps), std::end(wraps), int32_t(kTexWrapMirrorOnce)) != std::end(wraps))
    {
        LogSettingsMessage("Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode instead, "
                           "check SystemInfo.supportsTextureWrapMirrorOnce before using.\n",
                           kLogModeWarningWithFileLine, __LINE__);
        // Only the axes that asked for mirror once change: mirror once, clamp, repeat becomes
        // mirror, clamp, repeat.
        for (int32_t& wrap : wraps)
            wrap = wrap == kTexWrapMirrorOnce ? int32_t(kTexWrapMirror) : wrap;
    }
    GfxTextureSamplerParams params;
    params.dimension = dimension;
    // Trilinear blends between mips, so without mips it is passed on as bilinear.
    params.filterMode = filterMode == kTexFilterTrilinear && !hasMipMaps ? int32_t(kTexFilterBilinear) : filterMode;
    params.wrapU = wraps[0];
    params.wrapV = wraps[1];
    params.wrapW = wraps[2];
    const int32_t minimum = gMinAniso.load(std::memory_order_relaxed);
    const int32_t maximum = gMaxAniso.load(std::memory_order_relaxed);
    // Level 0 opts out even when a minimum is set. With limits 4 and 8, level 0 gives 1, level 1
    // gives 4, level 6 stays 6 and level 16 gives 8. The two steps below also have a defined
    // result when the minimum exceeds the maximum, unlike std::clamp.
    if (filterMode == kTexFilterPoint || anisoLevel == 0)
        params.anisoLevel = 1;
    else
        params.anisoLevel = anisoLevel < minimum ? minimum : std::min(anisoLevel, maximum);
    params.mipBias = mipBias;
    params.hasMipMaps = hasMipMaps ? 1 : 0;
    params.colorSpace = colorSpace;
    params.samplingMode = samplingMode;
    return params;
}

void TextureSettings::Apply(GfxDevice& device, TextureID texture, int32_t dimension, bool hasMipMaps, int32_t colorSpace,
                            int32_t samplingMode, bool nonPowerOfTwo) const
{
    device.SetTextureParams(texture, MakeSamplerParams(dimension, hasMipMaps, colorSpace, samplingMode, nonPowerOfTwo));
}

template <class TransferFunction>
void TextureSettings::Transfer(TransferFunction& transfer)
{
    // The version must be set and the fields kept in this order, since plain binary data follows
    // the order of these calls. A changed layout needs a new version and a branch like the one
    // below.
    transfer.SetVersion(kVersion);
    transfer.Transfer(filterMode, "m_FilterMode");
    transfer.Transfer(anisoLevel, "m_Aniso");
    transfer.Transfer(mipBias, "m_MipBias");
    // Decided at compile time, so only transfers that tolerate older data need IsVersionAtMost;
    // the others use the current layout.
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Version 1 kept one wrap mode for every axis.
        if (transfer.IsVersionAtMost(1))
        {
            // Starts from wrapU, so if the read leaves it untouched, all three axes end up with
            // wrapU's value.
            int32_t wrapMode = wrapU;
            transfer.Transfer(wrapMode, "m_WrapMode");
            wrapU = wrapV = wrapW = wrapMode;
            return;
        }
    }
    transfer.Transfer(wrapU, "m_WrapU");
    transfer.Transfer(wrapV, "m_WrapV");
    transfer.Transfer(wrapW, "m_WrapW");
}

// The template's body is visible only here, so other sources link against these five instances; a
// further transfer type needs its own line.
template void TextureSettings::Transfer(BinaryWriteTransfer&);
template void TextureSettings::Transfer(BinaryReadTransfer&);
template void TextureSettings::Transfer(PPtrRemapTransfer&);
template void TextureSettings::Transfer(TypeTreeBuildTransfer&);
template void TextureSettings::Transfer(SafeBinaryRead&);

void TextureSettings::SetAnisoLimits(int32_t minimum, int32_t maximum)
{
    // The checks only log: both limits are then stored as given, and GetAnisoLimits returns those
    // same numbers.
    if (minimum < 1)
        LogSettingsMessage("gUserMinAniso < 1", kLogModeError, __LINE__);
    if (maximum > kMaxAnisoLimit)
        LogSettingsMessage("gUserMaxAniso > 16", kLogModeError, __LINE__);
    gMinAniso.store(minimum, std::memory_order_relaxed);
    gMaxAniso.store(maximum, std::memory_order_relaxed);
}

void TextureSettings::GetAnisoLimits(int32_t& minimum, int32_t& maximum)
{
    minimum = gMinAniso.load(std::memory_order_relaxed);
    maximum = gMaxAniso.load(std::memory_order_relaxed);
}
