#pragma once
// The window of a windowed run: SDL2 opens a resizable window of the main
// screen's pixel size (its points times its scale) on X11, and the kit's
// OpenGL ES contexts draw on it. While it is open the pasteboard is the
// desktop's clipboard. Main thread only.
#include <cstddef>
#include <cstdint>

struct SDL_Window;

// False with a one-line message in `error` when there is no X11 display to
// open a window on, or EGL cannot draw on it. Before any OpenGL ES context.
bool ShellDesktopOpenWindow(char* error, size_t errorSize);
// Null until the window is open.
SDL_Window* ShellDesktopGetWindow();
// The window's title (UTF-8); nothing without a window or for an empty title.
void ShellDesktopSetWindowTitle(const char* title);

// A blocking alert over the window (the blocking-alert handler): title
// "Debug", the message and one "Ok" button. Until it is dismissed, every
// 0.1 s the poll function (when not null) is called, the main run loop takes
// a turn and the window's events are pumped. Without the window, or when the
// desktop cannot show the box, the message goes to standard error.
void ShellDesktopShowAlert(const char* message, void (*poll)());
