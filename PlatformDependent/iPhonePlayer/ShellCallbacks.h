#pragma once
// What the engine asks of the application shell (Classes/), which defines
// these: the rendering API the shell chose, the notice that graphics are
// ready, the shell's own quit and display tear-down, and the facts of its
// displays.
#include <cstdint>

class ShellScreen;

// 0 none, 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
int ShellSelectedRenderingAPI();
// The graphics device exists: the shell prepares its rendering.
void ShellGfxInitedCallback();
// The scripts asked to quit and the engine has shut down: the controller's
// quit handler when one is set, else the process ends with status 0.
void AppControllerQuit();
// The engine stopped without quitting: no more frames.
void AppControllerDestroyDisplayLink();
// Releases the engine render surfaces of every display.
void DestroyDisplayRenderBuffers();

// The connected screens' count and one screen's drawable (system) and
// rendering sizes in pixels; a null display leaves the outputs as they are.
int32_t QueryDisplayCount();
void QueryDisplaySystemResolution(ShellScreen* display, int32_t* width, int32_t* height);
void QueryDisplayRenderingResolution(ShellScreen* display, int32_t* width, int32_t* height);
