#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
constexpr Rectf kWholeTexture{0.0f, 0.0f, 1.0f, 1.0f};
// The dark grey behind the logos: 35, 31, 32 out of 255.
constexpr ColorRGBAf kBackgroundColor{35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f};
// The background of projects from before version 13: 34, 44, 54 out of 255.
constexpr ColorRGBAf kFormerBackgroundColor{34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f};
constexpr int32_t kLastVersionWithFormerColor = 12;
} // namespace

template <class TransferFunction>
void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(m_Logo, "logo", "PPtr<Sprite>");
    transfer.Transfer(m_Duration, "duration");
    transfer.Align();
}

template <class TransferFunction>
void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        if (transfer.IsVersionAtMost(kLastVersionWithFormerColor) && m_SplashScreenBackgroundColor == kFormerBackgroundColor)
            m_SplashScreenBackgroundColor = kBackgroundColor;
    }
    transfer.Transfer(m_ShowQuarnSplashScreen, "m_ShowQuarnSplashScreen");
    transfer.Transfer(m_ShowQuarnSplashLogo, "m_ShowQuarnSplashLogo");
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Align();
    transfer.TransferWithTypeString(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape", "PPtr<Texture2D>");
    transfer.TransferWithTypeString(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait", "PPtr<Texture2D>");
    transfer.TransferWithTypeString(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen", "PPtr<Texture2D>");
}

template void SplashScreenSettings::Transfer(BinaryWriteTransfer&);
template void SplashScreenSettings::Transfer(BinaryReadTransfer&);
template void SplashScreenSettings::Transfer(PPtrRemapTransfer&);
template void SplashScreenSettings::Transfer(TypeTreeBuildTransfer&);
template void SplashScreenSettings::Transfer(SafeBinaryRead&);

SplashScreenSettings::SplashScreenSettings(PlayerSettings* owner, MemLabelId logoLabel)
    : m_Owner(owner), m_SplashScreenLogos(logoLabel)
{
    // Everything else comes from the reset that the player settings run next; these
    // are cleared here so a block is never read uninitialised.
    m_SplashScreenBackgroundLandscapeUvs = Rectf();
    m_SplashScreenBackgroundPortraitUvs = Rectf();
    m_SplashScreenBackgroundLandscape = PPtr<Texture2D>();
    m_SplashScreenBackgroundPortrait = PPtr<Texture2D>();
    m_VirtualRealitySplashScreen = PPtr<Texture2D>();
    Reset();
}

void SplashScreenSettings::Reset()
{
    m_ShowQuarnSplashScreen = true;
    m_ShowQuarnSplashLogo = true;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenAnimation = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = kWholeTexture;
    m_SplashScreenBackgroundPortraitUvs = kWholeTexture;
    // Frees the buffer when the array owns it; a foreign buffer is only let go.
    m_SplashScreenLogos.clear_dealloc();
    m_SplashScreenBackgroundLandscape = PPtr<Texture2D>();
    m_SplashScreenBackgroundPortrait = PPtr<Texture2D>();
    m_SplashScreenBackgroundColor = kBackgroundColor;
    m_VirtualRealitySplashScreen = PPtr<Texture2D>();
}

const SplashScreenSettings* GetPlayerSplashScreenSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? &settings->GetSplashScreenSettings() : nullptr;
}
