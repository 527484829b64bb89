/*
 * Draws one frame of the splash screen and works out how its background looks. DrawSplashScreen
 * moves the timeline on first, then leaves early if the splash has ended or there is nothing to
 * draw with. Otherwise RenderSplashScreen clears the screen while logos show, sets a pixel
 * projection and draws the background, then the logos over it. The background's colour, image,
 * crop and fade come from separate functions that read the player settings or the splash state.
 */
#include "Runtime/Graphics/SplashScreenRender.h"
#include <algorithm>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/RenderClear.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreenDrawing.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
constexpr uint16_t kSplashMarkerFlags = 8;
ProfilerMarker gRenderMarker(kProfilerCategoryRender, "SplashScreenRender", kSplashMarkerFlags);
ProfilerMarker gBackgroundMarker(kProfilerCategoryRender, "SplashScreenRenderBackground", kSplashMarkerFlags);
ProfilerMarker gForegroundMarker(kProfilerCategoryRender, "SplashScreenRenderForeground", kSplashMarkerFlags);

constexpr uint32_t kClearColorDepthStencil = 7;
constexpr int32_t kLinearColorSpace = 1;
constexpr int32_t kDarkLogoStyle = 0;
constexpr float kBackgroundZoomRate = 0.05f;
// The logos' part of their area, the engine logo's height as a part of the
// shorter screen side, and where it stands below the user logos.
constexpr float kUserLogoScale = 0.8f;
// On a 1920 x 1080 screen this makes the engine logo's box 226.8 pixels high.
constexpr float kEngineLogoHeight = 0.21f;
constexpr float kEngineLogoBelowOffset = 0.15f + 0.125f;
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const Rectf kWholeTexture(0.0f, 0.0f, 1.0f, 1.0f);

// Alpha is left alone, since it is a coverage value and not gamma encoded.
ColorRGBAf ToActiveColorSpace(ColorRGBAf color)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return color;
    color.r = GammaToLinearSpace(color.r);
    color.g = GammaToLinearSpace(color.g);
    color.b = GammaToLinearSpace(color.b);
    return color;
}

const ColorRGBAf& EngineLogoColor(const SplashScreenSettings& settings)
{
    return settings.m_SplashScreenLogoStyle == kDarkLogoStyle ? kBlack : kWhite;
}

// A square screen takes the landscape image. The texture and its crop are both chosen through this
// test, so they cannot disagree about which image is in use.
bool UsesPortraitImage(const SplashScreenSettings& settings, float width, float height)
{
    return settings.m_SplashScreenBackgroundPortrait.Resolve() && width < height;
}

void DrawBackground(const SplashScreenSettings& settings, const SplashScreenState& state, const Rectf& screen, double now)
{
    ColorRGBAf color = ToActiveColorSpace(SplashBackgroundColour(settings));
    // The fade touches alpha only and comes after the colour space conversion, so it is the same
    // in both colour spaces.
    color.a *= SplashBackgroundFade(now);
    Texture2D* image = SplashBackgroundTexture(settings, screen.width, screen.height);
    if (!image)
    {
        DrawSplashScreenBackgroundQuad(screen, GetBuiltinWhiteTexture(), color, kWholeTexture);
        return;
    }
    // The image shrinks towards its centre's part as the splash runs out.
    Rectf uvs = SplashBackgroundUVs(settings, screen.width, screen.height);
    const double zoom = state.backgroundZoom * kBackgroundZoomRate;
    const double total = state.totalDuration;
    // Runs from 1 at the start down to 1 / (zoom * total + 1) when the logos' time is over. A
    // background zoom of 1 and a total of 4 seconds give 1 / 1.2, about 0.83, and the fade-out
    // carries it slightly further. A zoom of 0 keeps it at 1.
    const float scale = static_cast<float>((zoom * (total - (now - state.splashStart)) + 1.0) / (zoom * total + 1.0));
    // The centre has to be taken before the size is scaled, as the new origin is measured back
    // from it.
    const float centerX = uvs.x + uvs.width * 0.5f, centerY = uvs.y + uvs.height * 0.5f;
    uvs.width *= scale;
    uvs.height *= scale;
    uvs.x = centerX - uvs.width * 0.5f;
    uvs.y = centerY - uvs.height * 0.5f;
    DrawSplashScreenBackgroundQuad(screen, image, color, uvs);
}

void DrawForeground(const SplashScreenSettings& settings, const SplashScreenState& state, const Rectf& screen, double now)
{
    const float width = screen.width, height = screen.height;
    const float shorter = std::min(width, height);
    // The logo area lies halfway between the centred square of the shorter side and the full
    // screen. At 1920 x 1080 it starts at x 210, y 0 and measures 1500 x 1080, leaving 210 pixels
    // on either side.
    const float x = (width - shorter) / 4.0f, y = (height - shorter) / 4.0f;
    const float areaWidth = (shorter + width) / 2.0f, areaHeight = (shorter + height) / 2.0f;
    const float engineHeight = kEngineLogoHeight * shorter;
    const float stepStart = static_cast<float>(state.stepStart);
    const float stepEnd = static_cast<float>(state.stepStart + state.stepDuration);
    const float at = static_cast<float>(now);
    if (state.engineLogoBelow)
    {
        // The user logo stands on the middle line of the screen and grows upwards from there,
        // which keeps the lower half for the engine logo.
        DrawSplashScreenLogo(Rectf(x, height / 2.0f, areaWidth, height / 2.0f), state.currentLogo, true, true, state.currentLogoColor,
                             kUserLogoScale, at, stepStart, stepEnd);
        // At 1920 x 1080 the box is centred at 0.275 * 1080 = 297 pixels and reaches from 183.6 to
        // 410.4, below the user logo's edge at 540.
        const Rectf engineBox(x, y + kEngineLogoBelowOffset * areaHeight - engineHeight / 2.0f, areaWidth, engineHeight);
        // Timed over the whole splash and not the current step, so it does not fade out and in
        // again between user logos. Its tint comes from the settings because the state's colour
        // belongs to the user logo.
        DrawSplashScreenLogo(engineBox, state.engineLogo, false, false, EngineLogoColor(settings), 1.0f, at,
                             static_cast<float>(state.splashStart), static_cast<float>(state.splashStart + state.totalDuration));
        return;
    }
    if (state.currentLogo && state.currentLogo == state.engineLogo)
    {
        // On its own, the engine logo is centred in the area and follows the times of its step.
        const Rectf engineBox(x, y + areaHeight / 2.0f - engineHeight / 2.0f, areaWidth, engineHeight);
        DrawSplashScreenLogo(engineBox, state.currentLogo, true, false, state.currentLogoColor, 1.0f, at, stepStart, stepEnd);
        return;
    }
    // With a null current logo this draws nothing, and the background stands alone for that step.
    DrawSplashScreenLogo(Rectf(x, y, areaWidth, areaHeight), state.currentLogo, true, false, state.currentLogoColor, kUserLogoScale, at,
                         stepStart, stepEnd);
}

void RenderSplashScreen(const SplashScreenSettings& settings, const SplashScreenState& state, const Rectf& screen)
{
    GfxDevice& device = GetGfxDevice();
    if (!device.IsValidState())
    {
        device.HandleInvalidState();
        return;
    }
    // Only a frame opened here is closed here; when the caller is already inside one, it stays
    // open for the caller.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    // Once the fade-out begins the first scene shows through: it is not cleared.
    if (state.state < kSplashScreenFadingOut)
    {
        // Without a pass context the clear is skipped and drawing goes on.
        if (ShaderPassContext* context = GetShaderPassContext())
            ClearWithStereoSupport(kClearColorDepthStencil, ToActiveColorSpace(settings.m_SplashScreenBackgroundColor), 1.0f, 0, *context);
    }
    {
        // The block limits the saved matrices to the part that changes them and ends before the
        // frame does.
        DeviceMVPMatricesState savedMatrices(device);
        SetViewportFromRect(screen);
        // The background quad relies on this projection. It has to be drawn before the logos,
        // because each logo that is drawn replaces the projection with its own.
        LoadPixelMatrix(screen, device, true);
        // Read once, so background and logos are placed for the same instant.
        const double now = GetTimeSinceStartup();
        if (state.state != kSplashScreenDone)
        {
            RenderLoopMarkedScope marker(device, gBackgroundMarker);
            DrawBackground(settings, state, screen, now);
        }
        if (state.state == kSplashScreenShowingLogos)
        {
            RenderLoopMarkedScope marker(device, gForegroundMarker);
            DrawForeground(settings, state, screen, now);
        }
    }
    if (beganFrame)
        device.EndFrame();
}
} // namespace

// The order matters: the done test comes first so that a disabled splash is never started, and the
// VR test comes before the advance so that a splash the headset replaces is not started either.
void DrawSplashScreen()
{
    if (IsSplashScreenDone())
    {
        UnloadSplashScreenResources();
        return;
    }
    ProfilerAutoSample sample(gRenderMarker);
    // A VR device that shows a splash of its own in the eyes ends this one at
    // once; any other device leaves it to run and draw as without one.
    if (const IVRDevice* vr = GetIVRDevice(); vr && vr->IsSplashScreenWanted())
    {
        EndSplashScreen();
        return;
    }
    // Runs ahead of the checks below, so the time also passes while there is no device or the
    // screen has no size. It may end the splash, which is why the state is tested again
    // afterwards.
    AdvanceSplashScreen();
    const SplashScreenState& state = GetSplashScreenState();
    const SplashScreenSettings* settings = GetPlayerSplashScreenSettings();
    const ScreenManager* screen = GetScreenManagerPtr();
    // A splash without its logo runs its time only.
    if (!settings || !screen || !IsGfxDeviceCreated() || !state.engineLogo || state.state == kSplashScreenDone)
        return;
    const float width = static_cast<float>(screen->GetWidth()), height = static_cast<float>(screen->GetHeight());
    // A height of zero would end up as a divisor when the background image is cropped.
    if (!(width > 0.0f && height > 0.0f))
        return;
    GfxDevice& device = GetGfxDevice();
    device.BeginProfileEvent(&gRenderMarker);
    // The profile event is closed out here, so the early return for an invalid device cannot leave
    // it open.
    RenderSplashScreen(*settings, state, Rectf(0.0f, 0.0f, width, height));
    device.EndProfileEvent(&gRenderMarker);
}

// An image is drawn with plain white so that it keeps its own colours. Without one, the setting's
// colour is used with alpha 1, shifted by the overlay opacity to stand out from the logo.
ColorRGBAf SplashBackgroundColour(const SplashScreenSettings& settings)
{
    if (settings.m_SplashScreenBackgroundLandscape.Resolve())
        return kWhite;
    const ColorRGBAf& setting = settings.m_SplashScreenBackgroundColor;
    ColorRGBAf color(setting.r, setting.g, setting.b, 1.0f);
    const float opacity = settings.m_SplashScreenOverlayOpacity;
    if (!(opacity > 0.0f))
        return color;
    if (settings.m_SplashScreenLogoStyle != kDarkLogoStyle)
    {
        // Darkened towards black under a light logo.
        const float brightest = std::max(color.r, std::max(color.g, color.b));
        if (brightest > 0.5f)
        {
            // Full opacity brings the brightest channel down to 0.5: 0.8 gives keep = 0.5 / 0.8 =
            // 0.625. Half opacity gives 0.8125, so 0.8 becomes 0.65. One factor for all three
            // channels preserves the hue, and the test above rules out a division by zero.
            const float keep = 1.0f - (1.0f - 0.5f / brightest) * opacity;
            color.r *= keep;
            color.g *= keep;
            color.b *= keep;
        }
        return color;
    }
    // Lightened towards white under a dark logo.
    const float darkest = std::min(color.r, std::min(color.g, color.b));
    if (darkest < 0.5f)
    {
        // The mirror case, a blend towards white that lifts the darkest channel to 0.5 at full
        // opacity: 0.2 gives s = 1 - 0.5 / 0.8 = 0.375, and 0.375 + 0.2 * 0.625 = 0.5.
        const float s = (1.0f - 0.5f / (1.0f - darkest)) * opacity;
        color.r = s + color.r * (1.0f - s);
        color.g = s + color.g * (1.0f - s);
        color.b = s + color.b * (1.0f - s);
    }
    return color;
}

// The landscape image is the condition for any image: with only a portrait one set the result is
// null, and the caller draws the plain colour.
Texture2D* SplashBackgroundTexture(const SplashScreenSettings& settings, float width, float height)
{
    Texture2D* landscape = settings.m_SplashScreenBackgroundLandscape.Resolve();
    if (!landscape)
        return nullptr;
    return UsesPortraitImage(settings, width, height) ? settings.m_SplashScreenBackgroundPortrait.Resolve() : landscape;
}

Rectf SplashBackgroundUVs(const SplashScreenSettings& settings, float width, float height)
{
    const bool portrait = UsesPortraitImage(settings, width, height);
    const float aspect = portrait ? settings.GetBackgroundPortraitAspect() : settings.GetBackgroundLandscapeAspect();
    const Rectf& uvs = portrait ? settings.GetBackgroundPortraitUvs() : settings.GetBackgroundLandscapeUvs();
    float su = 1.0f, sv = 1.0f;
    // Crops the image to fill the screen without stretching. An image of aspect 4:3 at 1920 x 1080
    // keeps its full width and 1440 / 1920 = 0.75 of its height; an image of aspect 2 on a square
    // screen keeps half its width.
    if (width > aspect * height)
        sv = height * aspect / width;
    else
        su = width / (aspect * height);
    // The kept part is centred within the image's own rectangle: with uvs of 0 to 1 and sv 0.75, v
    // runs from 0.125 to 0.875.
    return Rectf(uvs.x + (uvs.width - uvs.width * su) / 2.0f, uvs.y + (uvs.height - uvs.height * sv) / 2.0f, uvs.width * su,
                 uvs.height * sv);
}

float SplashBackgroundFade(double now)
{
    const SplashScreenState& state = GetSplashScreenState();
    // While paused the background is fully opaque, even if the fade-out has already begun.
    if (state.state != kSplashScreenFadingOut || state.paused)
        return 1.0f;
    // The factor 2 maps the 0.5 seconds of the fade onto 0 to 1 and has to change along with that
    // duration. The curve is a smoothstep, slow at both ends: after 0.125 seconds t is 0.25 and
    // the result about 0.84, after 0.25 seconds it is 0.5.
    const float t = std::clamp(static_cast<float>(2.0 * std::min(now - state.stepStart, kSplashScreenFadeOutDuration)), 0.0f, 1.0f);
    return 1.0f - t * t * (3.0f - 2.0f * t);
}
