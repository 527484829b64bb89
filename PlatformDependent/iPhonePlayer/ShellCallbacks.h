#pragma once
// What the engine asks of the application shell (Classes/), which defines
// these: the rendering API the shell chose, the notice that graphics are
// ready, and the shell's own quit and display tear-down.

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
