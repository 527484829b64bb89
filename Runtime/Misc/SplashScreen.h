#pragma once
// The splash screen's course as the platform layer follows it while the first
// scene loads. Nothing draws a splash screen yet: it is on when the player
// settings ask for it, and a splash screen without logos is past its logos and
// finished at once. Tests script the course instead.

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

// The answers of the three queries until reset (tests).
void SetSplashScreenScriptForTests(bool enabled, bool pastLogos, bool finished);
void ResetSplashScreenForTests();
