#pragma once
// The splash screen's course as the platform layer follows it while the first
// scene loads. Nothing draws a splash screen yet: it is on when the player
// settings ask for it, and a splash screen without logos is past its logos and
// finished at once. Tests script the course instead.
#include "Runtime/Math/Color.h"

class Material;
class Sprite;

// The player settings' "m_ShowQuarnSplashScreen"; false without player settings.
bool IsSplashScreenEnabled();
// Fading out or done.
bool IsSplashScreenPastLogos();
// Advances the splash screen by the time since its start (frozen time not
// counted); true when it is done.
bool IsSplashScreenFinished();
// True keeps the current time; false adds the time since then to the splash
// screen's start. A repeated value does nothing.
void SetSplashScreenClockFrozen(bool frozen);
bool IsSplashScreenClockFrozen();
// Seconds the splash screen has run, frozen time not counted.
double GetSplashScreenElapsedTime();

// What the splash screen draws with: its logo sprites, the logo shown now with
// its time on screen and tint, the zoom strength of logos and the materials of
// background rectangles and logo sprites. The logo selection writes the
// current-logo fields; the splash screen sets the rest before drawing.
struct SplashScreenState
{
    Sprite* engineLogo = nullptr;
    Sprite* currentLogo = nullptr;
    double currentLogoDuration = 0.0;
    ColorRGBAf currentLogoColor{1.0f, 1.0f, 1.0f, 1.0f};
    float logoAnimationZoom = 0.0f;
    Material* backgroundMaterial = nullptr;
    Material* foregroundMaterial = nullptr;
};

// The one splash-screen state; main thread.
SplashScreenState& GetSplashScreenState();

// The answers of the three queries until reset (tests); the reset also
// empties the state.
void SetSplashScreenScriptForTests(bool enabled, bool pastLogos, bool finished);
void ResetSplashScreenForTests();
