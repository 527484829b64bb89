#pragma once
// The application object and its delegate: the kit's form of the process's
// application, which makes the delegate of a class named at start, tells it
// of each step of its life and runs the main run loop in between.
#include <cstdint>

class ShellEventScript;
struct ShellScreenshotRequest;

// What the kit passes with a URL to open; null entries are absent.
struct ShellOpenURLOptions
{
    const char* sourceApplication = nullptr;
    const void* annotation = nullptr;
};

// What an application's delegate hears, in the order of a run: launch,
// activation, frames (through the run loop and display links), resigning,
// background, termination.
class ShellApplicationDelegate
{
public:
    virtual ~ShellApplicationDelegate() = default;
    virtual bool WillFinishLaunching() { return true; }
    virtual bool DidFinishLaunching() { return true; }
    virtual void DidBecomeActive() {}
    virtual void WillResignActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void DidReceiveMemoryWarning() {}
    virtual void WillTerminate() {}
    // The application's window took a new size in points (a resized desktop
    // window, or the headless script's resize): its views take the size and
    // are laid out.
    virtual void WindowDidResize(double widthPoints, double heightPoints)
    {
        (void)widthPoints;
        (void)heightPoints;
    }
    // Another application asked this one to open a URL (never null).
    virtual bool OpenURL(const char* url, const ShellOpenURLOptions& options)
    {
        (void)url;
        (void)options;
        return false;
    }
};

using ShellDelegateFactory = ShellApplicationDelegate* (*)();

// Makes a delegate class known by name; a static object of the class's unit.
class ShellDelegateClass
{
public:
    ShellDelegateClass(const char* name, ShellDelegateFactory factory);

    static ShellDelegateFactory Find(const char* name);

private:
    const char* m_Name;
    ShellDelegateFactory m_Factory;
    ShellDelegateClass* m_Next;
};

class ShellApplication;
struct ShellRunConfiguration;
// A run other than the headless one (a window's): launch to termination.
using ShellRunBody = void (*)(ShellApplication& application, const ShellRunConfiguration& configuration);

// How a headless run goes: the virtual clock's step per frame, the frame
// limit (0: the script's last frame + 1, else 300) and the event script.
struct ShellRunConfiguration
{
    // Null: the headless run.
    ShellRunBody run = nullptr;
    double frameTime = 1.0 / 30.0;
    int32_t frames = 0;
    const ShellEventScript* script = nullptr;
    // Each writes the picture presented by its frame's refresh.
    const ShellScreenshotRequest* screenshots = nullptr;
    uint32_t screenshotCount = 0;
};

class ShellApplication
{
public:
    // Stands in for the platform's application main: makes the delegate of
    // the named class, then launches, activates and runs it headless until
    // the run ends (its frame limit, a "quit" event, or SIGINT / SIGTERM), and
    // resigns, backgrounds and terminates it. Answers 0, or 1 with a message
    // on standard error when no delegate class has the name.
    static int Run(int argumentCount, char** arguments, const char* principalClassName, const char* delegateClassName);
    static void Configure(const ShellRunConfiguration& configuration);

    // Null outside Run.
    static ShellApplication* Shared();
    // The application ends itself from inside a frame, as the kit's exit
    // does: the run stops after the frame that is running, and the delegate
    // hears of no later step (no resigning, background or termination: the
    // application has shut down), so Run returns 0 and the process leaves its
    // main. False outside a run, where nothing is changed.
    static bool EndRunAfterFrame();
    // While ignoring, the run loop delivers no touch or key events; calls nest.
    static void BeginIgnoringInteractionEvents();
    static void EndIgnoringInteractionEvents();
    static bool IsIgnoringInteractionEvents();
    // The system idle timer that lets the screen sleep; enabled at start.
    static void SetIdleTimerDisabled(bool disabled);
    static bool IsIdleTimerDisabled();
    ShellApplicationDelegate* GetDelegate() const { return m_Delegate; }

private:
    explicit ShellApplication(ShellApplicationDelegate* delegate) : m_Delegate(delegate) {}

    ShellApplicationDelegate* m_Delegate;
};
