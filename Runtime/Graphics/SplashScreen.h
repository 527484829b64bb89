#pragma once
// The start-up splash screen's state and timeline. The first frame that
// draws it starts it: the logos of the player settings follow each other
// (each at least 2 seconds), then the background fades out over 0.5 seconds
// and the splash is done. The frame driver pauses the timer while the first
// scene finishes loading behind it. Times are seconds since start-up (the
// shell's clock). Main thread only.
#include <cstdint>
#include "Runtime/Math/Color.h"

class Material;
class Sprite;

enum SplashScreenStep : int32_t
{
    kSplashScreenNotStarted = 0,
    kSplashScreenShowingLogos = 1,
    kSplashScreenFadingOut = 2,
    kSplashScreenDone = 3,
};

// A logo shows at least this long, whatever its entry's duration.
constexpr double kSplashScreenMinimumLogoDuration = 2.0;
constexpr double kSplashScreenFadeOutDuration = 0.5;

// The one splash screen. The logo selection (SplashScreenDrawing.h) writes
// the current-logo fields; the timeline writes the rest.
struct SplashScreenState
{
    int32_t state = kSplashScreenNotStarted;
    bool paused = false;
    double pauseStart = 0.0;
    // Start of the current logo or of the fade-out, and of the whole splash.
    double stepStart = 0.0;
    double splashStart = 0.0;
    // Length of the current logo, 0.5 for the fade-out.
    double stepDuration = 0.0;
    // Every logo's time on screen together, at least 2 seconds.
    float totalDuration = 0.0f;
    int32_t logoIndex = 0;
    Sprite* currentLogo = nullptr;
    ColorRGBAf currentLogoColor{1.0f, 1.0f, 1.0f, 1.0f};
    // The built-in logo; null when the built-in resources lack it.
    Sprite* engineLogo = nullptr;
    // The engine logo stays below the user logos for the whole splash.
    bool engineLogoBelow = false;
    float backgroundZoom = 0.0f;
    float logoZoom = 0.0f;
    // "SplashScreen-Background" and "SplashScreen-Foreground", kept for the process.
    Material* backgroundMaterial = nullptr;
    Material* foregroundMaterial = nullptr;
};

// The player settings' "m_ShowQuarnSplashScreen"; false without player settings.
bool IsSplashScreenEnabled();
// Advances a started splash and answers whether it is done; one that has not
// started is done at once when it is disabled (it starts at its first frame).
bool IsSplashScreenDone();
bool IsSplashScreenFadingOrDone();
// Pausing holds the timer; resuming moves the current step's start on by the
// time held. Setting the current value again does nothing.
void SetSplashScreenPaused(bool paused);
// Starts the splash when it has not started, then moves to the next step when
// the current one has run its time (one step per call); nothing while paused
// or done. Each change of the state is announced to the global callbacks'
// splash-screen list with the new state.
void AdvanceSplashScreen();
// The splash is done at once (announced like every change): a VR device
// shows a splash of its own.
void EndSplashScreen();
// Lets the engine logo's built-in sprite and texture go once it was loaded.
void UnloadSplashScreenResources();

SplashScreenState& GetSplashScreenState();

// Forgets the state, the materials included (tests).
void ResetSplashScreenForTests();
