#pragma once
// The windowed run: the headless run's frames with the window as their
// source. Each frame first takes the window's events (focus gained and lost
// make the application active and inactive, a resize tells the delegate the
// window's new size in points (its views take it and are laid out), closing
// the window ends the run, which then terminates as a headless run
// does); after its refresh the run sleeps until the next refresh at the
// display links' rate is due, and the kit's clock moves by the time that
// passed. Without --frames or an event script it runs until the window closes.
#include "Platform/Shell/Headless/HeadlessRun.h"
#include "Platform/Shell/ShellRefreshPacer.h"

class ShellDesktopRun : public ShellHeadlessRun
{
public:
    ShellDesktopRun(ShellApplication& application, const ShellRunConfiguration& configuration);

    // The run body of a windowed run (ShellRunConfiguration::run).
    static void RunInWindow(ShellApplication& application, const ShellRunConfiguration& configuration);

protected:
    int32_t GetFrameLimit() const override;
    bool BeginFrame() override;
    void EndFrame() override;
    // A desktop machine has no motion sensors.
    bool UsesScriptedSensors() const override { return false; }

private:
    void Resize(int widthPixels, int heightPixels);

    ShellRefreshPacer m_Pacer;
    double m_LastFrameEnd;
};
