/*
 * Runs the application's frames against a live SDL window, in real time. RunInWindow builds the
 * run on the stack and enters the base class's Run, which asks GetFrameLimit for the length and
 * calls BeginFrame and EndFrame around the work of a frame. Window events turn into the base
 * class's activity changes or a resize for the delegate. m_LastFrameEnd carries the time from one
 * EndFrame to the next.
 */
#include "Platform/Shell/Desktop/DesktopRun.h"
#include <SDL2/SDL.h>
#include <cstdint>
#include <limits>
#include "Platform/Shell/Desktop/DesktopKeys.h"
#include "Platform/Shell/Desktop/DesktopPointerInput.h"
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellScreen.h"

// The time is taken before Run launches the application, so the first clock step also covers the
// launch.
ShellDesktopRun::ShellDesktopRun(ShellApplication& application, const ShellRunConfiguration& configuration)
    : ShellHeadlessRun(application, configuration), m_LastFrameEnd(ShellRefreshPacer::MonotonicNow())
{
}

void ShellDesktopRun::RunInWindow(ShellApplication& application, const ShellRunConfiguration& configuration)
{
    ShellDesktopRun run(application, configuration);
    run.Run();
}

int32_t ShellDesktopRun::GetFrameLimit() const
{
    const ShellRunConfiguration& configuration = GetConfiguration();
    const bool scripted = configuration.script && configuration.script->GetEventCount() > 0;
    // The base class falls back to a default limit when neither is given, which would end an open
    // window's run.
    if (configuration.frames > 0 || scripted)
        return ShellHeadlessRun::GetFrameLimit();
    return std::numeric_limits<int32_t>::max();
}

bool ShellDesktopRun::BeginFrame()
{
    SDL_Event event;
    bool open = true;
    // Drains the whole queue: a quit or close only clears the flag, and the events behind it are
    // still handled.
    while (SDL_PollEvent(&event))
    {
        DesktopPointerTakeEvent(event);
        if (event.type == SDL_QUIT)
            open = false;
        DeliverDesktopKeyEvent(event);
        if (event.type != SDL_WINDOWEVENT)
            continue;
        switch (event.window.event)
        {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                BecomeActive();
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                ResignActive();
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                Resize(event.window.data1, event.window.data2);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                open = false;
                break;
            default:
                break;
        }
    }
    return open;
}

void ShellDesktopRun::Resize(int widthPixels, int heightPixels)
{
    if (widthPixels <= 0 || heightPixels <= 0)
        return;
    // The window's pixels are the main screen's points times its scale.
    const double scale = ShellScreen::Main().GetScale() > 0.0 ? ShellScreen::Main().GetScale() : 1.0;
    // At scale 2, 1280 x 960 pixels reach the delegate as 640 x 480 points.
    GetDelegate().WindowDidResize(widthPixels / scale, heightPixels / scale);
}

void ShellDesktopRun::EndFrame()
{
    const int64_t rate = ShellDisplayLink::GetRefreshRate(ShellScreen::Main().MaximumFramesPerSecond());
    m_Pacer.WaitForNextRefresh(static_cast<double>(rate));
    // Read after the wait, so the step holds both the frame's work and the sleep.
    const double now = ShellRefreshPacer::MonotonicNow();
    ShellClockAdvance(now - m_LastFrameEnd);
    m_LastFrameEnd = now;
}
