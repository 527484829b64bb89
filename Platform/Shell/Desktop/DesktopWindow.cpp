#include "Platform/Shell/Desktop/DesktopWindow.h"
#include <SDL2/SDL.h>
#include <atomic>
#include <cmath>
#include <cstdio>
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellPasteboard.h"
#include "Platform/Shell/ShellRefreshPacer.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellScreen.h"
#include "Runtime/Threads/SystemThread.h"
// Last: it brings the X11 headers and their macros.
#include <SDL2/SDL_syswm.h>

namespace
{
constexpr double kAlertPollsPerSecond = 10.0;

SDL_Window* gWindow = nullptr;

char* CopyClipboardText()
{
    return SDL_GetClipboardText();
}

int SetClipboardText(const char* text)
{
    return SDL_SetClipboardText(text);
}

const ShellClipboardFunctions kDesktopClipboard = {&CopyClipboardText, &SetClipboardText, &SDL_free};

// The display's own rate when SDL knows it.
void TakeDisplayRate(SDL_Window* window)
{
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
        ShellScreen::Main().SetMaximumFramesPerSecond(mode.refresh_rate);
}
} // namespace

bool ShellDesktopOpenWindow(char* error, size_t errorSize)
{
    if (gWindow)
        return true;
    // EGL draws on the window through the X11 platform.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // SIGINT and SIGTERM stay the run's, which ends at the next frame.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        std::snprintf(error, errorSize, "--window: no window can be opened (%s)", SDL_GetError());
        return false;
    }
    const ShellScreen& screen = ShellScreen::Main();
    const int width = static_cast<int>(std::lround(screen.GetBoundsWidth() * screen.GetScale()));
    const int height = static_cast<int>(std::lround(screen.GetBoundsHeight() * screen.GetScale()));
    SDL_Window* window = SDL_CreateWindow("quarn-player", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!window)
    {
        std::snprintf(error, errorSize, "--window: SDL cannot make the window (%s)", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        std::snprintf(error, errorSize, "--window: the window is not an X11 window");
        SDL_DestroyWindow(window);
        SDL_Quit();
        return false;
    }
    if (!ShellGLUseX11Window(info.info.x11.display, info.info.x11.window))
    {
        std::snprintf(error, errorSize, "--window: OpenGL ES cannot draw on the window (%s)", ShellGLUnavailableReason());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return false;
    }
    // The window lives until the process ends: EGL keeps drawing on it and on
    // SDL's X11 connection as long as a context exists.
    gWindow = window;
    TakeDisplayRate(window);
    ShellPasteboardUseClipboard(&kDesktopClipboard);
    return true;
}

SDL_Window* ShellDesktopGetWindow()
{
    return gWindow;
}

void ShellDesktopSetWindowTitle(const char* title)
{
    if (gWindow && title && title[0])
        SDL_SetWindowTitle(gWindow, title);
}

void ShellDesktopShowAlert(const char* message, void (*poll)())
{
    const char* text = message ? message : "";
    if (!gWindow)
    {
        // No desktop to show a box on.
        std::fprintf(stderr, "%s\n", text);
        return;
    }
    SDL_MessageBoxButtonData button = {};
    button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    button.buttonid = 0;
    button.text = "Ok";
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = "Debug";
    box.message = text;
    box.numbuttons = 1;
    box.buttons = &button;

    // The box has its own connection and loop; the main thread keeps the
    // window and the run loop going meanwhile.
    std::atomic<bool> dismissed{false};
    std::atomic<bool> shown{false};
    SystemThread alert;
    if (alert.Start([&]() {
            int pressed = -1;
            shown.store(SDL_ShowMessageBox(&box, &pressed) == 0);
            dismissed.store(true);
        }) != 0)
    {
        // No thread for the box: the text goes where it goes without one.
        std::fprintf(stderr, "%s\n", text);
        return;
    }
    ShellRefreshPacer pacer;
    while (!dismissed.load())
    {
        if (poll)
            poll();
        ShellRunLoopRunOnce();
        SDL_PumpEvents();
        pacer.WaitForNextRefresh(kAlertPollsPerSecond);
    }
    alert.Join();
    if (!shown.load())
        std::fprintf(stderr, "%s\n", text);
}
