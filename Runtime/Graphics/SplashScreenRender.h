#pragma once
// The splash screen of one frame, over the state of SplashScreen.h: the
// background (a colour or an image, slowly zooming), cleared while the logos
// show and fading out over the scene afterwards, and the logos above it.
// Screen sizes are in pixels; main thread.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class SplashScreenSettings;
class Texture2D;

// Once per frame from the frame's rendering: lets the engine logo go once the
// splash is done, else advances it and draws it.
void DrawSplashScreen();

// The colour the background is drawn with: white over an image; else the
// colour setting, which the overlay opacity darkens under a light logo (when
// its brightest channel is above 0.5) or lightens under a dark one (when its
// darkest channel is below 0.5). Alpha 1.
ColorRGBAf SplashBackgroundColour(const SplashScreenSettings& settings);
// The image for a screen of the size: none without a landscape image; the
// portrait image on a screen narrower than tall when there is one.
Texture2D* SplashBackgroundTexture(const SplashScreenSettings& settings, float width, float height);
// The chosen image's UV rectangle, cropped about its centre so that the image
// covers the screen without distortion.
Rectf SplashBackgroundUVs(const SplashScreenSettings& settings, float width, float height);
// The background's alpha factor at the time: a smooth step from 1 to 0 over
// the fade-out, held at 1 while the splash is paused or not fading.
float SplashBackgroundFade(double now);
