#include "Runtime/Misc/SplashScreenSettings.h"

namespace
{
constexpr Rectf kWholeTexture{0.0f, 0.0f, 1.0f, 1.0f};
// The dark grey behind the logos: 35, 31, 32 out of 255.
constexpr ColorRGBAf kBackgroundColor{35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f};
} // namespace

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
    return nullptr;
}
