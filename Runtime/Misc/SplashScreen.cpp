#include "Runtime/Graphics/SplashScreen.h"
#include <algorithm>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/SplashScreenDrawing.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/SplashScreen";
const char* const kEngineLogoName = "QuarnSplash-cube.png";
const char* const kBackgroundShaderName = "Hidden/Internal-GUITexture";
const char* const kForegroundShaderName = "Sprites/Default";
constexpr uint32_t kSplashMaterialHideFlags = 61;
// The zoom strengths of the dolly animation; the custom one takes the settings'.
constexpr int32_t kAnimationDolly = 1;
constexpr int32_t kAnimationCustom = 2;
constexpr float kDollyBackgroundZoom = 0.2f;
constexpr float kDollyLogoZoom = 0.6f;

SplashScreenState gState;

void SetState(int32_t state)
{
    if (gState.state == state)
        return;
    gState.state = state;
    SetSplashScreenState(state);
}

Shader* FindSplashShader(const char* name)
{
    if (const ScriptMapper* mapper = GetScriptMapper())
    {
        if (Shader* shader = mapper->FindShader(name))
            return shader;
    }
    if (Shader* shader = FindBuiltinShaderByName(name))
        return shader;
    SubmitLogEntry(MakeLogEntry(Format("Could not find splash screen shader: '%s'", name).c_str(), kLogModeError, kSourceFile, __LINE__));
    return LoadErrorShader();
}

Material* CreateSplashMaterial(const char* shaderName, const char* materialName)
{
    Material* material = Material::CreateMaterial(FindSplashShader(shaderName), kSplashMaterialHideFlags);
    if (material)
        material->SetName(materialName);
    return material;
}

Sprite* LoadEngineLogo()
{
    Object* object = GetBuiltinResourceManager().GetResource(Sprite::GetClassType(), kEngineLogoName);
    return object && object->GetType()->IsDerivedFrom(Sprite::GetClassType()) ? static_cast<Sprite*>(object) : nullptr;
}

bool ListsEngineLogo(const SplashScreenSettings& settings, const Sprite* engineLogo)
{
    if (!engineLogo)
        return false;
    for (const SplashScreenLogo& logo : settings.m_SplashScreenLogos)
    {
        if (logo.m_Logo.GetInstanceID() == engineLogo->GetInstanceID())
            return true;
    }
    return false;
}

float TotalLogoDuration(const SplashScreenSettings& settings)
{
    double total = 0.0;
    for (const SplashScreenLogo& logo : settings.m_SplashScreenLogos)
        total += std::max(static_cast<double>(logo.m_Duration), kSplashScreenMinimumLogoDuration);
    return static_cast<float>(std::max(total, kSplashScreenMinimumLogoDuration));
}

void StartSplashScreen(const SplashScreenSettings& settings)
{
    SetState(kSplashScreenShowingLogos);
    gState.backgroundZoom = 0.0f;
    gState.logoZoom = 0.0f;
    if (settings.m_SplashScreenAnimation == kAnimationCustom)
    {
        gState.backgroundZoom = settings.m_SplashScreenBackgroundAnimationZoom;
        gState.logoZoom = settings.m_SplashScreenLogoAnimationZoom;
    }
    else if (settings.m_SplashScreenAnimation == kAnimationDolly)
    {
        gState.backgroundZoom = kDollyBackgroundZoom;
        gState.logoZoom = kDollyLogoZoom;
    }

    // Without its logo the splash has nothing to draw: no material is made and
    // it runs its logos' time with nothing on the screen.
    gState.engineLogo = LoadEngineLogo();
    if (gState.engineLogo && !gState.backgroundMaterial)
        gState.backgroundMaterial = CreateSplashMaterial(kBackgroundShaderName, "SplashScreen-Background");
    if (gState.engineLogo && !gState.foregroundMaterial)
        gState.foregroundMaterial = CreateSplashMaterial(kForegroundShaderName, "SplashScreen-Foreground");

    gState.totalDuration = TotalLogoDuration(settings);
    const bool engineLogoAllowed = settings.m_ShowQuarnSplashLogo;
    gState.engineLogoBelow = engineLogoAllowed && !ListsEngineLogo(settings, gState.engineLogo);
    gState.logoIndex = 0;
    if (!SelectSplashScreenLogo(0) && engineLogoAllowed)
    {
        gState.engineLogoBelow = false;
        SelectEngineSplashScreenLogo(nullptr);
    }
    gState.stepStart = gState.splashStart = GetTimeSinceStartup();
}
} // namespace

bool IsSplashScreenEnabled()
{
    const SplashScreenSettings* settings = GetPlayerSplashScreenSettings();
    return settings && settings->GetShowSplashScreen();
}

bool IsSplashScreenDone()
{
    if (gState.state == kSplashScreenNotStarted)
    {
        if (!IsSplashScreenEnabled())
            SetState(kSplashScreenDone);
    }
    else
    {
        AdvanceSplashScreen();
    }
    return gState.state == kSplashScreenDone;
}

bool IsSplashScreenFadingOrDone()
{
    return gState.state > kSplashScreenShowingLogos;
}

void SetSplashScreenPaused(bool paused)
{
    if (paused == gState.paused)
        return;
    gState.paused = paused;
    const double now = GetTimeSinceStartup();
    if (paused)
        gState.pauseStart = now;
    else
        gState.stepStart += now - gState.pauseStart;
}

void AdvanceSplashScreen()
{
    if (gState.paused)
        return;
    if (gState.state == kSplashScreenNotStarted)
    {
        if (!IsSplashScreenEnabled())
        {
            SetState(kSplashScreenDone);
            return;
        }
        StartSplashScreen(*GetPlayerSplashScreenSettings());
    }
    if (gState.state == kSplashScreenDone)
        return;
    // Measured after the start, so a splash that starts late still shows its first logo in full.
    const double now = GetTimeSinceStartup();
    if (gState.stepDuration > now - gState.stepStart)
        return;
    if (gState.state == kSplashScreenShowingLogos)
    {
        if (!SelectSplashScreenLogo(static_cast<size_t>(++gState.logoIndex)))
        {
            SetState(kSplashScreenFadingOut);
            gState.stepDuration = kSplashScreenFadeOutDuration;
        }
    }
    else
    {
        SetState(kSplashScreenDone);
    }
    gState.stepStart = now;
}

void EndSplashScreen()
{
    SetState(kSplashScreenDone);
}

void UnloadSplashScreenResources()
{
    if (!gState.engineLogo)
        return;
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.UnloadResource(Sprite::GetClassType(), kEngineLogoName);
    resources.UnloadResource(Texture2D::GetClassType(), kEngineLogoName);
    if (gState.currentLogo == gState.engineLogo)
        gState.currentLogo = nullptr;
    gState.engineLogo = nullptr;
}

SplashScreenState& GetSplashScreenState()
{
    return gState;
}

void ResetSplashScreenForTests()
{
    gState = SplashScreenState();
    ResetSplashScreenStateForTests();
}
