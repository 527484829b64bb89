#pragma once
// An object that hears of the application's lifecycle through the default
// notification centre. Every call is optional: an object is registered only
// for the calls it implements.
struct ShellNotification;

class LifeCycleListener
{
public:
    // The optional calls of a listener and of a render plug-in's delegate.
    enum Call
    {
        kDidFinishLaunching,
        kDidBecomeActive,
        kWillResignActive,
        kDidEnterBackground,
        kWillEnterForeground,
        kWillTerminate,
        kOnBeforeMainDisplaySurfaceRecreate,
        kOnAfterMainDisplaySurfaceRecreate,
        kOnFrameResolved,
    };

    // A listener that goes away stops listening.
    virtual ~LifeCycleListener();

    // Whether this object implements the call (a subclass overriding it says so).
    virtual bool Implements(Call call) const
    {
        (void)call;
        return false;
    }
    virtual void DidFinishLaunching(const ShellNotification& notification) { (void)notification; }
    virtual void DidBecomeActive(const ShellNotification& notification) { (void)notification; }
    virtual void WillResignActive(const ShellNotification& notification) { (void)notification; }
    virtual void DidEnterBackground(const ShellNotification& notification) { (void)notification; }
    virtual void WillEnterForeground(const ShellNotification& notification) { (void)notification; }
    virtual void WillTerminate(const ShellNotification& notification) { (void)notification; }
};

// Observes, for each lifecycle call the object implements (in the order of
// `LifeCycleListener::Call`), the application's notification of that step,
// from any sender.
void RegisterLifeCycleListener(LifeCycleListener* listener);
