#include "Platform/Shell/Headless/HeadlessRun.h"
#include <csignal>
#include <cstring>
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/Headless/ScreenScriptVerb.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"

namespace
{
volatile std::sig_atomic_t gEndRequested = 0;

void OnTerminationSignal(int)
{
    gEndRequested = 1;
}

// SIGINT and SIGTERM end the run at the next frame while it runs.
class ScopedTerminationSignals
{
public:
    ScopedTerminationSignals()
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = &OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_PreviousInterrupt);
        sigaction(SIGTERM, &action, &m_PreviousTerminate);
    }
    ~ScopedTerminationSignals()
    {
        sigaction(SIGINT, &m_PreviousInterrupt, nullptr);
        sigaction(SIGTERM, &m_PreviousTerminate, nullptr);
    }
    ScopedTerminationSignals(const ScopedTerminationSignals&) = delete;
    ScopedTerminationSignals& operator=(const ScopedTerminationSignals&) = delete;

private:
    struct sigaction m_PreviousInterrupt;
    struct sigaction m_PreviousTerminate;
};
} // namespace

ShellHeadlessRun::ShellHeadlessRun(ShellApplication& application, const ShellRunConfiguration& configuration)
    : m_Application(application), m_Configuration(configuration)
{
}

int32_t ShellHeadlessRun::GetFrameLimit() const
{
    if (m_Configuration.frames > 0)
        return m_Configuration.frames;
    if (m_Configuration.script && m_Configuration.script->GetEventCount() > 0)
        return m_Configuration.script->GetLastFrame() + 1;
    return kDefaultFrameLimit;
}

bool ShellHeadlessRun::DeliverEvents(int32_t frame, uint32_t& nextEvent)
{
    const ShellEventScript* script = m_Configuration.script;
    if (!script)
        return true;
    for (; nextEvent < script->GetEventCount() && script->GetEvent(nextEvent).frame == frame; ++nextEvent)
    {
        if (std::strcmp(script->GetEvent(nextEvent).verb, "quit") == 0)
        {
            ++nextEvent;
            return false;
        }
        if (std::strcmp(script->GetEvent(nextEvent).verb, kScreenScriptVerb) == 0)
            RunScreenScriptEvent(*script, script->GetEvent(nextEvent));
    }
    return true;
}

void ShellHeadlessRun::RunFrames()
{
    const int32_t limit = GetFrameLimit();
    uint32_t nextEvent = 0;
    for (int32_t frame = 0; frame < limit && !gEndRequested; ++frame)
    {
        ShellRunLoopRunOnce();
        if (gEndRequested || !DeliverEvents(frame, nextEvent))
            return;
        ShellDisplayLink::Refresh();
        ShellClockAdvance(m_Configuration.frameTime);
    }
}

void ShellHeadlessRun::Run()
{
    ScopedTerminationSignals signals;
    gEndRequested = 0;
    ShellApplicationDelegate& delegate = *m_Application.GetDelegate();
    delegate.WillFinishLaunching();
    delegate.DidFinishLaunching();
    ShellPostNotification(kShellApplicationDidFinishLaunchingNotification, &m_Application);

    delegate.DidBecomeActive();
    ShellPostNotification(kShellApplicationDidBecomeActiveNotification, &m_Application);

    RunFrames();

    delegate.WillResignActive();
    ShellPostNotification(kShellApplicationWillResignActiveNotification, &m_Application);
    delegate.DidEnterBackground();
    ShellPostNotification(kShellApplicationDidEnterBackgroundNotification, &m_Application);
    delegate.WillTerminate();
    ShellPostNotification(kShellApplicationWillTerminateNotification, &m_Application);
}
