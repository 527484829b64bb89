#pragma once
// The window's game controllers: SDL's game controllers become the kit's.
// A controller is extended when SDL gives it both sticks and both triggers,
// and wired unless SDL reports it on a battery. SDL's stick y grows downward;
// the kit's grows upward. Start is the pause button. Main thread.
#include <cstdint>

union SDL_Event;

// Takes the controller events of the window's event pump; the first call
// starts SDL's controller subsystem, whose already attached controllers then
// arrive as added.
void ShellHandleSDLControllerEvent(const SDL_Event& event);
// Disconnects and closes SDL's controllers (the end of a windowed run, tests).
void ShellCloseSDLControllers();
