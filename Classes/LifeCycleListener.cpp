/*
 * Connects listener objects to the application's lifecycle notifications through one table, whose
 * rows pair a call with its notification and a small function that forwards to the matching
 * method. Registration walks the table once, and the destructor undoes it.
 */
#include "Classes/LifeCycleListener.h"
#include "Platform/Shell/ShellNotifications.h"

namespace
{
LifeCycleListener& ListenerOf(void* observer)
{
    // The cast is valid because registration passes a LifeCycleListener pointer, not one to a
    // subclass, whose address could differ.
    return *static_cast<LifeCycleListener*>(observer);
}

struct LifeCycleRoute
{
    LifeCycleListener::Call call;
    // Points to the variable holding the notification, which is read at registration and not when
    // the table is built.
    const char* const* notification;
    ShellNotificationCallback deliver;
};

// In registration order.
const LifeCycleRoute kLifeCycleRoutes[] = {
    {LifeCycleListener::kDidFinishLaunching, &kShellApplicationDidFinishLaunchingNotification,
     [](const ShellNotification& n, void* o) { ListenerOf(o).DidFinishLaunching(n); }},
    {LifeCycleListener::kDidBecomeActive, &kShellApplicationDidBecomeActiveNotification,
     [](const ShellNotification& n, void* o) { ListenerOf(o).DidBecomeActive(n); }},
    {LifeCycleListener::kWillResignActive, &kShellApplicationWillResignActiveNotification,
     [](const ShellNotification& n, void* o) { ListenerOf(o).WillResignActive(n); }},
    {LifeCycleListener::kDidEnterBackground, &kShellApplicationDidEnterBackgroundNotification,
     [](const ShellNotification& n, void* o) { ListenerOf(o).DidEnterBackground(n); }},
    {LifeCycleListener::kWillEnterForeground, &kShellApplicationWillEnterForegroundNotification,
     [](const ShellNotification& n, void* o) { ListenerOf(o).WillEnterForeground(n); }},
    {LifeCycleListener::kWillTerminate, &kShellApplicationWillTerminateNotification,
     [](const ShellNotification& n, void* o) { ListenerOf(o).WillTerminate(n); }},
};
} // namespace

LifeCycleListener::~LifeCycleListener()
{
    ShellRemoveObserver(this);
}

void RegisterLifeCycleListener(LifeCycleListener* listener)
{
    if (!listener)
        return;
    for (const LifeCycleRoute& route : kLifeCycleRoutes)
    {
        // Asked only here, so a later change of the answer has no effect. Registering from the
        // base constructor would reach the base version, which returns false.
        if (listener->Implements(route.call))
            ShellAddObserver(*route.notification, route.deliver, listener);
    }
}
