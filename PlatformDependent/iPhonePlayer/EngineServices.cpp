#include "Runtime/GfxDevice/EngineServices.h"
#include <algorithm>
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/PlayerServices.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Platform/Shell/ShellScreen.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int32_t kMaxMSAASamples = 4;
constexpr int32_t kColorGamutSRGB = 0;
constexpr int32_t kColorGamutDisplayP3 = 3;
constexpr int32_t kMemorylessDepthAlways = 1;
constexpr int32_t kMemorylessDepthAutomatic = 2;
constexpr int32_t kResolutionScalingFixedDPI = 1;
} // namespace

int EngineGetSelectedRenderingAPI()
{
    return ShellSelectedRenderingAPI();
}

int EngineGetSelectedRenderingAPIGLES()
{
    return EngineGetSelectedRenderingAPI();
}

void EngineDisplaysChanged()
{
    EnginePublishDisplayList();
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (core && core->Display_FireDisplaysUpdated)
        ScriptingInvocation(core->Display_FireDisplaysUpdated).Invoke();
}

bool EngineUseCustomAppBackgroundBehavior()
{
    PlayerSettingsForPlatform settings;
    return GetPlayerServices().getPlayerSettings(settings) && settings.iosUseCustomAppBackgroundBehavior;
}

core::string EngineGetProductName()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->m_ProductName : core::string(kMemString);
}

int32_t EngineGetDesiredMSAASampleCount(int32_t defaultSamples)
{
    const QualitySettings* quality = GetQualitySettings();
    const int32_t wanted = std::min(quality ? quality->GetCurrent().antiAliasing : defaultSamples, kMaxMSAASamples);
    return wanted < 2 ? 1 : wanted;
}

bool EngineGetSRGBRequested()
{
    return GetActiveColorSpace() == 1;
}

// No colour gamut but sRGB is ever made active on this platform's screens.
bool EngineGetWideColorRequested()
{
    return false;
}

bool EngineIsWideColorSupported()
{
    return GetGraphicsCaps().hasWideColor && ShellScreen::Main().GetDisplayGamut() == kShellDisplayGamutP3;
}

bool EngineIsColorGamutSupported(int32_t gamut)
{
    if (gamut == kColorGamutSRGB)
        return true;
    return gamut == kColorGamutDisplayP3 && EngineIsWideColorSupported();
}

bool EngineGetMemorylessDepthRequested(bool hint)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!settings)
        return false;
    const int32_t mode = settings->m_FramebufferDepthMemorylessMode;
    const bool requested = mode == kMemorylessDepthAlways || (mode == kMemorylessDepthAutomatic && hint);
    return requested && GetGraphicsCaps().hasMemorylessTextures;
}

bool EngineGetDisableDepthAndStencil()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->m_DisableDepthAndStencilBuffers;
}

bool EngineGetMetalFramebufferOnly()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->m_MetalFramebufferOnly;
}

bool EngineGetPreserveFramebufferAlpha()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->m_PreserveFramebufferAlpha;
}

float EngineGetFixedDPIScale(const ShellScreen* screen)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!screen || !settings || settings->m_ResolutionScalingMode != kResolutionScalingFixedDPI || settings->m_TargetPixelDensity <= 0)
        return -1.0f;
    const ScreenManager* screenManager = GetScreenManagerPtr();
    const float dpi = screenManager ? screenManager->GetDPI() : 0.0f;
    const QualitySettings* quality = GetQualitySettings();
    const float factor = quality ? quality->GetCurrent().resolutionScalingFixedDPIFactor : GetFallbackQualityLevel().resolutionScalingFixedDPIFactor;
    const float target = factor * static_cast<float>(settings->m_TargetPixelDensity);
    if (!(dpi > target))
        return -1.0f;
    return static_cast<float>(screen->GetNativeScale()) * target / dpi;
}

int32_t EngineRelativeMouseAt(const ShellScreen*, int32_t* x, int32_t* y)
{
    if (x)
        *x = 0;
    if (y)
        *y = 0;
    return 0;
}
