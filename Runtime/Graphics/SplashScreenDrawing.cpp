/*
 * Chooses which logo is current and puts the splash on screen: background rectangles as
 * immediate-mode quads, logos as the sprite's own mesh. Selecting a logo writes its sprite, tint
 * and step length into the shared splash state. Drawing takes the materials and the logo zoom from
 * that state, while the logo itself and its times come in as arguments. ComputeSplashLogoLayout is
 * plain arithmetic without device access; DrawSplashScreenLogo uses its view rectangle as the
 * projection and its fade as the alpha.
 */
#include "Runtime/Graphics/SplashScreenDrawing.h"
#include <algorithm>
#include <cmath>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SharedMeshDraw.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
constexpr float kSplashLogoFadeTime = 0.8f;
// With a logo zoom of 1 and 2 seconds left the size is 1 / (1 + 2 * 1 * 0.05), about 0.91 of the
// full box, and it grows to 1 as the time runs out.
constexpr float kSplashLogoZoomRate = 0.05f;
constexpr float kSplashBackgroundColorFactor = 0.5f;
// The style of the player settings' defaults, for a player without settings.
constexpr int32_t kDefaultSplashLogoStyle = 1;
const ColorRGBAf kSplashWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kSplashBlack(0.0f, 0.0f, 0.0f, 1.0f);

ShaderPropertyID SplashMainTexName()
{
    static const ShaderPropertyID name = PropertyIDFromName("_MainTex");
    return name;
}

ShaderPropertyID SplashColorName()
{
    static const ShaderPropertyID name = PropertyIDFromName("_Color");
    return name;
}

// NaN fails the comparisons and infinity fails isfinite, so a size that passes can be divided by.
bool SplashHasArea(float width, float height)
{
    return width > 0.0f && height > 0.0f && std::isfinite(width) && std::isfinite(height);
}
} // namespace

bool SelectSplashScreenLogo(size_t index)
{
    SplashScreenState& state = GetSplashScreenState();
    const SplashScreenSettings* settings = GetPlayerSplashScreenSettings();
    if (!settings || index >= settings->m_SplashScreenLogos.size())
    {
        state.currentLogo = nullptr;
        return false;
    }
    const SplashScreenLogo& entry = settings->m_SplashScreenLogos[index];
    Sprite* const logo = entry.m_Logo.Resolve();
    // Also true when the entry does not resolve and there is no engine logo: both are null, and
    // the engine path then sets a null logo with the entry's time.
    if (logo == state.engineLogo)
    {
        SelectEngineSplashScreenLogo(&entry);
        return true;
    }
    // A logo that does not resolve still takes its time, with nothing drawn.
    state.currentLogo = logo;
    // A null logo leaves the previous tint in place, which does not show because
    // DrawSplashScreenLogo returns on a null sprite.
    if (logo)
        state.currentLogoColor = kSplashWhite;
    // A duration of 0.5 becomes 2, one of 3.5 stays 3.5.
    state.stepDuration = std::max(static_cast<double>(entry.m_Duration), kSplashScreenMinimumLogoDuration);
    return true;
}

void SelectEngineSplashScreenLogo(const SplashScreenLogo* entry)
{
    SplashScreenState& state = GetSplashScreenState();
    // A null entry counts as 0 seconds, which the maximum below lifts to 2.
    const double duration = entry ? static_cast<double>(entry->m_Duration) : 0.0;
    state.stepDuration = std::max(duration, kSplashScreenMinimumLogoDuration);
    state.currentLogo = state.engineLogo;
    const SplashScreenSettings* settings = GetPlayerSplashScreenSettings();
    const int32_t style = settings ? settings->m_SplashScreenLogoStyle : kDefaultSplashLogoStyle;
    state.currentLogoColor = style == 0 ? kSplashBlack : kSplashWhite;
}

void DrawSplashScreenBackgroundQuad(const Rectf& screenRect, Texture* texture, const ColorRGBAf& color, const Rectf& uvRect)
{
    Material* const material = GetSplashScreenState().backgroundMaterial;
    if (!material)
        return;
    material->SetTexture(SplashMainTexName(), texture);
    // The result is a mask of vertex channels for ImmediateBegin, or negative when there is no
    // pass, so it must be tested before the cast to unsigned.
    const int32_t channels = material->SetPassInShader(0, 0);
    // Without a pass nothing is set up to draw with.
    if (channels < 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
    const float f = kSplashBackgroundColorFactor;
    device.ImmediateColor(color.r * f, color.g * f, color.b * f, color.a * f);
    const float x = screenRect.x, y = screenRect.y, w = screenRect.width, h = screenRect.height;
    const float u = uvRect.x, v = uvRect.y, uw = uvRect.width, vh = uvRect.height;
    // Each row is u, v, x, y. The corners run round the edge (lower left, upper left, upper right,
    // lower right); another order would make the quad cross itself.
    const float corners[4][4] = {{u, v, x, y}, {u, v + vh, x, y + h}, {u + uw, v + vh, x + w, y + h}, {u + uw, v, x + w, y}};
    for (const float* corner : corners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[2], corner[3], 0.0f);
    }
    device.ImmediateEnd();
}

// Works in stages: fade, zoomed box, the sprite fitted into that box, then the view that makes the
// sprite land there. Each stage needs the one before it, so a failing stage returns at once.
bool ComputeSplashLogoLayout(const Rectf& rect, const AABB& spriteBounds, bool zoom, bool anchorBottom, float scale, float logoAnimationZoom,
                             float now, float start, float end, float screenWidth, float screenHeight, SplashLogoLayout& out)
{
    // Starting from zeros means that an early false leaves the later rectangles empty instead of
    // holding a previous call's values.
    out = SplashLogoLayout();
    const float remaining = end - now;
    // The nearer end of the span decides. For a logo from 10 to 12, time 10.4 gives 0.4 / 0.8 =
    // 0.5, time 11 gives 1.25 (cut to 1) and time 11.8 gives 0.25. Outside the span the value is
    // negative and becomes 0.
    const float fade = std::min(now - start, remaining) / kSplashLogoFadeTime;
    out.fade = fade > 0.0f ? std::min(fade, 1.0f) : 0.0f;

    const float z = zoom ? 1.0f / (1.0f + remaining * logoAnimationZoom * kSplashLogoZoomRate) : 1.0f;
    const float s = z * scale;
    const float boxWidth = s * rect.width;
    const float boxHeight = s * rect.height;
    const float cx = rect.x + rect.width * 0.5f;
    // The bottom anchor derives the centre from the zoomed height, so the lower edge stays at
    // rect.y while the box grows. Otherwise the centre stays fixed and the box grows to all sides.
    const float cy = anchorBottom ? rect.y + boxHeight * 0.5f : rect.y + rect.height * 0.5f;
    out.box = Rectf(cx - boxWidth * 0.5f, cy - boxHeight * 0.5f, boxWidth, boxHeight);
    if (!(out.fade > 0.0f))
        return false;

    // A sprite or box without area has no aspect to keep.
    const float spriteWidth = spriteBounds.m_Extent.x * 2.0f;
    // The bounds hold half sizes, hence the doubling.
    const float spriteHeight = spriteBounds.m_Extent.y * 2.0f;
    if (!SplashHasArea(spriteWidth, spriteHeight) || !SplashHasArea(boxWidth, boxHeight) || !SplashHasArea(screenWidth, screenHeight))
        return false;
    const float aspect = spriteWidth / spriteHeight;
    // Fits to the width first and switches to the height when that is the tighter limit. In a 200
    // x 100 box a square sprite is drawn 100 x 100, and one of aspect 4 is drawn 200 x 50.
    float drawnWidth = boxWidth, drawnHeight = boxWidth / aspect;
    if (boxHeight * aspect < boxWidth)
    {
        drawnWidth = boxHeight * aspect;
        drawnHeight = boxHeight;
    }
    if (!SplashHasArea(drawnWidth, drawnHeight))
        return false;
    out.drawn = Rectf(cx - drawnWidth * 0.5f, cy - drawnHeight * 0.5f, drawnWidth, drawnHeight);

    // Scales the sprite's size up to the whole screen: a sprite 2 units wide drawn over 400 of
    // 1600 pixels needs a view 8 units wide. The origin is then placed so that the sprite's centre
    // falls on pixel (cx, cy).
    const float viewWidth = spriteWidth * screenWidth / drawnWidth;
    const float viewHeight = spriteHeight * screenHeight / drawnHeight;
    out.view = Rectf(spriteBounds.m_Center.x - (cx / screenWidth) * viewWidth, spriteBounds.m_Center.y - (cy / screenHeight) * viewHeight,
                     viewWidth, viewHeight);
    return SplashHasArea(viewWidth, viewHeight) && std::isfinite(out.view.x) && std::isfinite(out.view.y);
}

void DrawSplashScreenLogo(const Rectf& rect, Sprite* sprite, bool zoom, bool anchorBottom, ColorRGBAf color, float scale, float now,
                          float start, float end)
{
    const SplashScreenState& state = GetSplashScreenState();
    const ScreenManager* const screen = GetScreenManagerPtr();
    if (!sprite || !state.foregroundMaterial || !screen)
        return;
    // Comes before the bounds and the render data are read below.
    sprite->PrepareRenderData(true);
    SplashLogoLayout layout;
    if (!ComputeSplashLogoLayout(rect, sprite->GetBounds(false, false, false), zoom, anchorBottom, scale, state.logoZoom, now, start,
                                 end, static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()), layout))
        return;
    color.a = layout.fade;

    const SpriteRenderData& data = sprite->GetRenderData();
    // Holds a reference to the geometry for the length of the draw. The Release at the end pairs
    // with it, so a return added in between would leak the reference.
    SharedMeshData* const geometry = data.AcquireData();
    if (data.GetVertexFormat() && geometry->GetVertexCount() > 0)
    {
        GfxDevice& device = GetGfxDevice();
        MeshBuffers buffers;
        CopyMeshBuffers(data, buffers);
        Material& material = *state.foregroundMaterial;
        material.SetTexture(SplashMainTexName(), data.texture.Resolve());
        material.SetColor(SplashColorName(), Vector4f(color.r, color.g, color.b, color.a));
        const int32_t channels = material.SetPassInShader(0, 0);
        MeshDrawInfo draw;
        // The channel test comes first because the cast would turn a negative result into a huge
        // mask.
        if (channels >= 0 && PrepareSharedMeshDraw(device, *geometry, data.GetVertexFormat(), static_cast<uint32_t>(channels), buffers, draw))
        {
            // The projection is in sprite units, so the mesh is drawn with its vertices as they
            // are; position and size on screen come from the view rectangle alone.
            LoadPixelMatrix(layout.view, device, true);
            DrawBuffersRange range;
            range.topology = static_cast<uint32_t>(draw.topology);
            range.firstIndexByte = draw.firstIndexByte;
            range.indexCount = draw.indexCount;
            range.baseVertex = static_cast<uint32_t>(draw.baseVertex);
            range.firstVertex = draw.firstVertex;
            range.vertexCount = draw.vertexCount;
            device.DrawBuffers(draw.indexBuffer, draw.indexSize, draw.streams, draw.strides, draw.streamCount, &range, 1, draw.declaration);
        }
    }
    geometry->Release();
}
