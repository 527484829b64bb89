#pragma once
// What the engine asks of the application shell. The engine knows no shell
// code: the shell registers a table of its callbacks at start-up and these
// functions call through it. Until a table is registered (and for an empty
// slot) they answer nothing: no rendering API, null objects, no effect.

#include <cstdint>

class ShellScreen;
struct ShellGLContext;

struct ShellCallbackTable
{
    int (*selectedRenderingAPI)() = nullptr;
    void (*gfxInited)() = nullptr;
    void (*present)(const void* frameStatistics) = nullptr;
    void (*framerateChange)(int targetFramesPerSecond) = nullptr;
    void (*initMainScreenRendering)() = nullptr;
    void* (*metalBundle)() = nullptr;
    void* (*metalDevice)() = nullptr;
    ShellGLContext* (*glContext)() = nullptr;
    void (*quit)() = nullptr;
    void (*destroyDisplayLink)() = nullptr;
};
// Copied; an empty table removes the shell.
void RegisterShellCallbacks(const ShellCallbackTable& table);
// A copy of the table registered now (tests put it back after their own).
ShellCallbackTable GetShellCallbacks();

// 0 none, 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
int ShellSelectedRenderingAPI();
// The graphics device exists: the shell prepares its rendering.
void ShellGfxInitedCallback();
// A frame is done: the shell presents it (the statistics are not read).
void ShellPresentCallback(const void* frameStatistics);
// The scripts' target frame rate changed; -1 or 0: the engine's target.
void ShellFramerateChangeCallback(int targetFramesPerSecond);
// The main display's rendering, when the master context is set up.
void ShellInitMainScreenRendering();
// The Metal framework bundle and device kept by the API choice; null on Linux.
void* ShellMetalBundle();
void* ShellMetalDevice();
// The OpenGL ES context kept by the API choice, or null.
ShellGLContext* ShellEAGLContext();
// The scripts asked to quit and the engine has shut down: the controller's
// quit handler when one is set, else the process ends with status 0.
void AppControllerQuit();
// The engine stopped without quitting: no more frames.
void AppControllerDestroyDisplayLink();

// Releases the engine render surfaces of every display (the display manager's).
void DestroyDisplayRenderBuffers();

// The connected screens' count and one screen's drawable (system) and
// rendering sizes in pixels; a null display leaves the outputs as they are.
int32_t QueryDisplayCount();
void QueryDisplaySystemResolution(ShellScreen* display, int32_t* width, int32_t* height);
void QueryDisplayRenderingResolution(ShellScreen* display, int32_t* width, int32_t* height);
