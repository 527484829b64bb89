#pragma once
// The headless run of an application: no window and no sleeping. Each frame
// is one turn of the main run loop, the event script's events of the frame,
// one display refresh, and one step of the virtual clock. Screenshots asked for a frame are written
// by the present of its refresh. A windowed run is this run with a window's
// frame source (Desktop/DesktopRun).
#include <cstdint>
#include "Platform/Shell/ShellApplication.h"

struct ShellScriptEvent;

// The frame a run is in, numbered as the event script numbers its frames (the
// first is 0); -1 outside a run. Observers in the tests stamp what they see
// with it.
int32_t ShellRunFrame();

class ShellHeadlessRun
{
public:
    static constexpr int32_t kDefaultFrameLimit = 300;

    ShellHeadlessRun(ShellApplication& application, const ShellRunConfiguration& configuration);
    virtual ~ShellHeadlessRun() = default;
    ShellHeadlessRun(const ShellHeadlessRun&) = delete;
    ShellHeadlessRun& operator=(const ShellHeadlessRun&) = delete;

    // Launch, activation, the frames, then resigning, background and
    // termination; after EndAfterFrame only the frames up to that one.
    void Run();
    // The run that is going on stops after its current frame, as if the
    // application were gone: none of the steps after the frames follow.
    static void EndAfterFrame();

protected:
    virtual int32_t GetFrameLimit() const;
    // Before a frame's turn: false ends the run.
    virtual bool BeginFrame() { return true; }
    // After the frame's refresh: the virtual clock's step.
    virtual void EndFrame();
    // The machine's accelerometer is the event script's.
    virtual bool UsesScriptedSensors() const { return true; }
    // Each step tells the delegate, then posts its notification; a step the
    // application is already past (resigning while inactive) is not repeated.
    void BecomeActive();
    void ResignActive();

    const ShellRunConfiguration& GetConfiguration() const { return m_Configuration; }
    ShellApplicationDelegate& GetDelegate() const { return *m_Application.GetDelegate(); }

private:
    // The events of the frame; false when one ends the run.
    bool DeliverEvents(int32_t frame, uint32_t& nextEvent);
    void DeliverEvent(const ShellScriptEvent& event);
    void RunFrames();
    // Screenshots asked for frames that did not run or present are logged as not taken.
    void DropScreenshotsNotTaken(int32_t framesRun);
    void EnterBackground();
    void EnterForeground();

    ShellApplication& m_Application;
    ShellRunConfiguration m_Configuration;
    bool m_Active = false;
    bool m_InBackground = false;
};
