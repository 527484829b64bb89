#pragma once
// The engine entry functions: the fixed set of plain functions through which
// the application shell drives the engine. All run on the main thread
// (QuarnPause, EngineWillPause and EngineWillResume accept other threads and
// pass the call on to the main run loop).
#include <cstdint>
#include <cstdarg>
#include "PlatformDependent/iPhonePlayer/EngineStartRuntime.h"

// Prints "KAVEX initialization failed" and exits with 1 when the scripting
// runtime does not start from the Data folder's "Managed" folder.
void EngineInitScripting();
// Scripting, the "res:" asset catalog, the engine without graphics
// ("engine initialization failed", exit 1), then the start orientation.
void EngineInitWithoutGraphics(const char* bundlePath);
// The graphics device ("gfx device intialization failed", exit 1), the
// graphics start ("gfx intialization failed", exit 1), sensors and input.
void EngineInitGraphics();
// The first scene: at once when the splash screen is off, behind it otherwise.
void EngineLoadFirstScene();
// Hands the engine's display list to the scripts.
void EnginePublishDisplayList();
// One engine frame; a quit request ends the engine (and the process) here.
void EngineRunFrame();
// The frame's input, once the player runs and the splash screen is done.
void EngineUpdateInput();
// The user-interface requests scripts queued since the last frame.
void EngineProcessDeferredRequests();

// 0 resumes, anything else pauses: "OnApplicationPause" to the scripts (unless
// already queued), the player's pause state, the preferences saved.
void QuarnPause(int pause);
bool EngineIsPaused();
// Queue "OnApplicationPause" true (false) for the next frame.
void EngineWillPause();
void EngineWillResume();
void EngineSetFocus(int focused);
void EngineLowMemory();
void EngineOpenURL(const char* url);
// The reverse of the start; a second call does nothing.
void EngineShutdown();
// Waits until the graphics device has finished its submitted work.
void EngineOrientationChanged();
// The scripts' target, at least 1 (30 when none is set).
int EngineGetTargetFrameRate();
// The first `capacity` entries of the project's graphics API list (engine
// device types, in preference order) into `out`; answers how many.
int EngineGetRenderingAPIs(int capacity, int* out);

// The console print hook of the engine's console printer.
using EngineConsolePrintHook = int (*)(int32_t level, const char* format, va_list args);
void EngineSetConsolePrintHook(EngineConsolePrintHook hook);
// The engine's real-time clock reads `source` (seconds since start-up); call
// before EngineStartRuntime. Null is the monotonic clock.
void EngineSetTimeSource(double (*source)());
// Seeds the engine's random state: x = seed, and y, z, w each 1812433253 times
// the previous word plus 1 (mod 2^32). Call after EngineStartRuntime.
void EngineSetRandomSeed(uint32_t seed);

// The entry functions' state back to the start (tests).
void ResetEngineEntryForTests();
