#pragma once
// The splash screen's logo selection and its drawing of background
// rectangles and logo sprites, over the state of SplashScreen.h. Screen
// rectangles are in pixels from the lower-left corner; main thread.
#include <cstddef>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Sprite;
class Texture;
struct AABB;
struct SplashScreenLogo;

// Makes entry index of the player settings' logos current (for at least 2
// seconds, tinted white); false past the end, which clears the current logo
// and keeps its time and tint. An entry of the engine logo selects it as below.
bool SelectSplashScreenLogo(size_t index);
// Makes the engine logo current for the entry's time (at least 2 seconds;
// null entry: 2), black for logo style 0, else white.
void SelectEngineSplashScreenLogo(const SplashScreenLogo* entry);

// One rectangle with the background material: the texture over uvRect (v
// growing with y) at half the colour, alpha included. Draws in the pixel
// projection the caller set.
void DrawSplashScreenBackgroundQuad(const Rectf& screenRect, Texture* texture, const ColorRGBAf& color, const Rectf& uvRect);
// One logo sprite with the foreground material, faded in and out over 0.8
// seconds at both ends of [start, end] (the colour's alpha is replaced), slowly
// zoomed in while shown when asked, fitted into scale x rect keeping its
// aspect, centred (or standing on the rectangle's bottom edge). Replaces the
// device's projection and view when it draws.
void DrawSplashScreenLogo(const Rectf& rect, Sprite* sprite, bool zoom, bool anchorBottom, ColorRGBAf color, float scale, float now,
                          float start, float end);

// Where a logo lands.
struct SplashLogoLayout
{
    float fade = 0.0f;
    // The box the sprite is fitted into and what it covers of it, in pixels.
    Rectf box{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf drawn{0.0f, 0.0f, 0.0f, 0.0f};
    // The sprite-space rectangle that spans the whole screen.
    Rectf view{0.0f, 0.0f, 0.0f, 0.0f};
};
// False when nothing is to be drawn: faded out, or the sprite, the box or the
// screen without area.
bool ComputeSplashLogoLayout(const Rectf& rect, const AABB& spriteBounds, bool zoom, bool anchorBottom, float scale, float logoAnimationZoom,
                             float now, float start, float end, float screenWidth, float screenHeight, SplashLogoLayout& out);
