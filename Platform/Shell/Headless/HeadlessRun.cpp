/*
 * Drives an application through its whole life: launch, activation, frames, background and
 * termination. Run calls the delegate and posts the matching notifications, and RunFrames repeats
 * one fixed order of steps until the limit, a signal, a Quit event, BeginFrame or the application
 * itself ends it. Derived runs change the source of frames and the passing of time through the
 * virtual methods. The end flags and the frame number are globals, because a signal handler and
 * free functions need them, so they serve one run at a time.
 */
#include "Platform/Shell/Headless/HeadlessRun.h"
#include <csignal>
#include <cstring>
#include "Platform/Sensors/ShellMotion.h"
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/Headless/ControlScriptVerb.h"
#include "Platform/Shell/Headless/KeyScriptVerb.h"
#include "Platform/Shell/Headless/ScreenScriptVerb.h"
#include "Platform/Shell/Headless/SensorScriptVerb.h"
#include "Platform/Shell/Headless/TouchScriptVerb.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellCommandLine.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellKeyCommand.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellScreenshot.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Written by the signal handler and read by the frame loop; volatile sig_atomic_t is the type the
// language allows for that.
volatile std::sig_atomic_t gEndRequested = 0;
// The application ended itself in a frame (EndAfterFrame).
bool gApplicationEnded = false;
// -1 outside the frame loop, so ShellRunFrame can tell launch and shutdown from frame 0.
int32_t gRunFrame = -1;

void OnTerminationSignal(int)
{
    // Just sets the flag: little else may be done inside a signal handler, and the loop does the
    // orderly shutdown.
    gEndRequested = 1;
}

// SIGINT and SIGTERM end the run at the next frame while it runs.
class ScopedTerminationSignals
{
public:
    ScopedTerminationSignals()
    {
        struct sigaction action;
        // Leaves sa_flags at 0. Without SA_RESTART, a system call that the signal interrupts can
        // return early with EINTR.
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = &OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_PreviousInterrupt);
        sigaction(SIGTERM, &action, &m_PreviousTerminate);
    }
    // Puts back what was installed before, so that after the run both signals act as they did
    // earlier.
    ~ScopedTerminationSignals()
    {
        sigaction(SIGINT, &m_PreviousInterrupt, nullptr);
        sigaction(SIGTERM, &m_PreviousTerminate, nullptr);
    }
    // A copy would restore the previous handlers a second time, possibly over newer ones.
    ScopedTerminationSignals(const ScopedTerminationSignals&) = delete;
    ScopedTerminationSignals& operator=(const ScopedTerminationSignals&) = delete;

private:
    struct sigaction m_PreviousInterrupt;
    struct sigaction m_PreviousTerminate;
};
} // namespace

int32_t ShellRunFrame()
{
    return gRunFrame;
}

ShellHeadlessRun::ShellHeadlessRun(ShellApplication& application, const ShellRunConfiguration& configuration)
    : m_Application(application), m_Configuration(configuration)
{
}

int32_t ShellHeadlessRun::GetFrameLimit() const
{
    if (m_Configuration.frames > 0)
        return m_Configuration.frames;
    // Frames count from 0, so a script whose last event is at frame 12 needs 13 frames.
    if (m_Configuration.script && m_Configuration.script->GetEventCount() > 0)
        return m_Configuration.script->GetLastFrame() + 1;
    return kDefaultFrameLimit;
}

// Delivers the events of one frame and returns false when a Quit ends the run. `nextEvent` is the
// caller's place in the list and survives between frames. With events at frames 0, 0 and 3, frame
// 0 moves it to 2, frames 1 and 2 leave it, and frame 3 delivers the last. Frames must come in
// order without gaps, because an event whose frame was passed over would hold up those behind it.
bool ShellHeadlessRun::DeliverEvents(int32_t frame, uint32_t& nextEvent)
{
    const ShellEventScript* script = m_Configuration.script;
    if (!script)
        return true;
    for (; nextEvent < script->GetEventCount() && script->GetEvent(nextEvent).frame == frame; ++nextEvent)
    {
        const ShellScriptEvent& event = script->GetEvent(nextEvent);
        if (event.kind == ShellScriptVerb::Quit)
        {
            ++nextEvent;
            // Events after the Quit in the same frame are not delivered.
            return false;
        }
        DeliverEvent(event);
    }
    return true;
}

void ShellHeadlessRun::DeliverEvent(const ShellScriptEvent& event)
{
    ShellApplicationDelegate& delegate = *m_Application.GetDelegate();
    const ShellEventScript& script = *m_Configuration.script;
    switch (event.kind)
    {
    // DeliverEvents handles Quit before it calls this method.
    case ShellScriptVerb::Quit:
        break;
    case ShellScriptVerb::Resign:
        ResignActive();
        break;
    case ShellScriptVerb::Background:
        EnterBackground();
        break;
    case ShellScriptVerb::Foreground:
        EnterForeground();
        break;
    case ShellScriptVerb::Active:
        BecomeActive();
        break;
    case ShellScriptVerb::MemoryWarning:
        delegate.DidReceiveMemoryWarning();
        break;
    case ShellScriptVerb::OpenURL:
        delegate.OpenURL(script.GetArgument(event, 0).c_str(), ShellOpenURLOptions());
        break;
    case ShellScriptVerb::Screen:
        RunScreenScriptEvent(script, event);
        break;
    case ShellScriptVerb::Touch:
        RunTouchScriptEvent(script, event);
        break;
    case ShellScriptVerb::Tap:
        RunTapScriptEvent(script, event);
        break;
    case ShellScriptVerb::Key:
        RunKeyScriptEvent(script, event);
        break;
    case ShellScriptVerb::Keyboard:
        RunKeyboardScriptEvent(script, event);
        break;
    case ShellScriptVerb::Accel:
        RunAccelScriptEvent(script, event);
        break;
    case ShellScriptVerb::Pad:
        RunPadScriptEvent(script, event);
        break;
    case ShellScriptVerb::Click:
        RunClickScriptEvent(script, event);
        break;
    case ShellScriptVerb::Slide:
        RunSlideScriptEvent(script, event);
        break;
    case ShellScriptVerb::Screenshot:
        ShellRequestScreenshot(script.GetArgument(event, 0).c_str());
        break;
    case ShellScriptVerb::Rotate:
        RunRotateScriptEvent(script, event);
        break;
    case ShellScriptVerb::Resize:
    {
        double width = 0.0, height = 0.0;
        GetResizeScriptSize(script, event, width, height);
        delegate.WindowDidResize(width, height);
        break;
    }
    }
}

// The four activity methods share m_Active and m_InBackground. They do nothing when the state
// already holds, so repeated focus or script events cause no second callback. The flag changes
// before the delegate is called, so a nested call to the same method returns at once. The delegate
// hears of a change before the notification's observers do.
void ShellHeadlessRun::BecomeActive()
{
    if (m_Active)
        return;
    // The kit brings a backgrounded application to the foreground first.
    EnterForeground();
    m_Active = true;
    m_Application.GetDelegate()->DidBecomeActive();
    ShellPostNotification(kShellApplicationDidBecomeActiveNotification, &m_Application);
}

void ShellHeadlessRun::ResignActive()
{
    if (!m_Active)
        return;
    m_Active = false;
    m_Application.GetDelegate()->WillResignActive();
    ShellPostNotification(kShellApplicationWillResignActiveNotification, &m_Application);
}

void ShellHeadlessRun::EnterBackground()
{
    if (m_InBackground)
        return;
    // Only an inactive application goes to the background.
    ResignActive();
    m_InBackground = true;
    m_Application.GetDelegate()->DidEnterBackground();
    ShellPostNotification(kShellApplicationDidEnterBackgroundNotification, &m_Application);
}

// Leaves the application inactive; BecomeActive is still needed to activate it.
void ShellHeadlessRun::EnterForeground()
{
    if (!m_InBackground)
        return;
    m_InBackground = false;
    m_Application.GetDelegate()->WillEnterForeground();
    ShellPostNotification(kShellApplicationWillEnterForegroundNotification, &m_Application);
}

void ShellHeadlessRun::RunFrames()
{
    const int32_t limit = GetFrameLimit();
    uint32_t nextEvent = 0;
    int32_t frame = 0;
    // An application that ends itself is noticed here, after its current frame has finished and
    // been counted.
    for (; frame < limit && !gEndRequested && !gApplicationEnded; ++frame)
    {
        gRunFrame = frame;
        if (!BeginFrame())
            break;
        ShellRunLoopRunOnce();
        // The signal may have come during the run loop's turn; the frame then stops before its
        // events and refresh.
        if (gEndRequested || !DeliverEvents(frame, nextEvent))
            break;
        // Requested before the refresh, so that the refresh of the same frame can serve them.
        for (uint32_t i = 0; i < m_Configuration.screenshotCount; ++i)
        {
            if (m_Configuration.screenshots[i].frame == frame)
                ShellRequestScreenshot(m_Configuration.screenshots[i].path);
        }
        ShellDisplayLink::Refresh();
        ShellRunLoopEndTurn();
        EndFrame();
    }
    gRunFrame = -1;
    // `frame` is now the number of completed frames, since a break skips the increment: a Quit in
    // frame 5 leaves 5.
    DropScreenshotsNotTaken(frame);
    ConsoleLogPrintf("Ran %d frames\n", frame);
}

// Moves the clock by a fixed step, whatever time the frame really took, so headless timing does
// not depend on the machine's speed.
void ShellHeadlessRun::EndFrame()
{
    ShellClockAdvance(m_Configuration.frameTime);
}

void ShellHeadlessRun::DropScreenshotsNotTaken(int32_t framesRun)
{
    for (uint32_t i = 0; i < m_Configuration.screenshotCount; ++i)
    {
        // After 5 frames, requests for frames 0 to 4 have been made; those for 5 and later are
        // made only now, so that the drop below covers them together with any still pending.
        if (m_Configuration.screenshots[i].frame >= framesRun)
            ShellRequestScreenshot(m_Configuration.screenshots[i].path);
    }
    ShellDropPendingScreenshots();
}

void ShellHeadlessRun::EndAfterFrame()
{
    gApplicationEnded = true;
}

void ShellHeadlessRun::Run()
{
    ScopedTerminationSignals signals;
    // Reset before the launch calls, so an EndAfterFrame made during launching is kept and the run
    // then has 0 frames.
    gEndRequested = 0;
    gApplicationEnded = false;
    if (UsesScriptedSensors())
        ShellUseScriptedMotion();
    ShellApplicationDelegate& delegate = *m_Application.GetDelegate();
    delegate.WillFinishLaunching();
    delegate.DidFinishLaunching();
    ShellPostNotification(kShellApplicationDidFinishLaunchingNotification, &m_Application);

    m_Active = false;
    m_InBackground = false;
    // Both flags were just cleared, so this activates without a WillEnterForeground call.
    BecomeActive();

    RunFrames();

    // An application that ended itself has already shut down.
    if (!gApplicationEnded)
    {
        // Resigns activity first if needed, so the delegate hears of resigning, background and
        // termination in that order.
        EnterBackground();
        delegate.WillTerminate();
        ShellPostNotification(kShellApplicationWillTerminateNotification, &m_Application);
    }
    // The input state is reset on both ways out, also when the application has ended itself.
    ResetScriptTouches();
    ShellReleaseHardwareKeys();
    ResetScriptPads();
    ResetShellMotion();
}
