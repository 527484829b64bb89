#pragma once
// The splash-screen part of the player settings: what the splash-screen drawing
// reads while the player starts. The player settings own one block, construct it
// with themselves as owner, reset it with their own reset and store its fields
// among their own (Transfer).
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class PlayerSettings;
class Sprite;
class Texture2D;

struct SplashScreenLogo
{
    static const char* GetTypeString() { return "SplashScreenLogo"; }
    PPtr<Sprite> m_Logo;
    float m_Duration = 0.0f;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class SplashScreenSettings
{
public:
    explicit SplashScreenSettings(PlayerSettings* owner, MemLabelId logoLabel = kMemDefault);
    SplashScreenSettings(const SplashScreenSettings&) = delete;
    SplashScreenSettings& operator=(const SplashScreenSettings&) = delete;

    // The defaults of a new project; empties the logo list.
    void Reset();
    // The block's fields in stored order, inline in the owner's transfer. Data
    // of version 12 or older with the former default background gets the current one.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PlayerSettings* GetOwner() const { return m_Owner; }
    bool GetShowSplashScreen() const { return m_ShowQuarnSplashScreen; }
    float GetBackgroundLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetBackgroundPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    const Rectf& GetBackgroundLandscapeUvs() const { return m_SplashScreenBackgroundLandscapeUvs; }
    const Rectf& GetBackgroundPortraitUvs() const { return m_SplashScreenBackgroundPortraitUvs; }
    int32_t GetBackgroundLandscapeTextureID() const { return m_SplashScreenBackgroundLandscape.GetInstanceID(); }
    int32_t GetBackgroundPortraitTextureID() const { return m_SplashScreenBackgroundPortrait.GetInstanceID(); }

    PlayerSettings* m_Owner;
    bool m_ShowQuarnSplashScreen;
    bool m_ShowQuarnSplashLogo;
    int32_t m_SplashScreenLogoStyle;
    int32_t m_SplashScreenAnimation;
    int32_t m_SplashScreenDrawMode;
    float m_SplashScreenBackgroundAnimationZoom;
    float m_SplashScreenLogoAnimationZoom;
    float m_SplashScreenBackgroundLandscapeAspect;
    float m_SplashScreenBackgroundPortraitAspect;
    float m_SplashScreenOverlayOpacity;
    Rectf m_SplashScreenBackgroundLandscapeUvs{};
    Rectf m_SplashScreenBackgroundPortraitUvs{};
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Texture2D> m_SplashScreenBackgroundLandscape;
    PPtr<Texture2D> m_SplashScreenBackgroundPortrait;
    ColorRGBAf m_SplashScreenBackgroundColor{};
    PPtr<Texture2D> m_VirtualRealitySplashScreen;
};

// The loaded player settings' block; null while no player settings are loaded.
const SplashScreenSettings* GetPlayerSplashScreenSettings();
