#pragma once
// The default notification centre: observers of a name (or of every name)
// are called, in the order they were added, with each notification posted
// under it. Main thread only.

struct ShellNotification
{
    const char* name;
    void* object;   // the poster
    void* userInfo; // what the name's documentation says, or null
};

using ShellNotificationCallback = void (*)(const ShellNotification& notification, void* observer);

// Null name: every notification.
void ShellAddObserver(const char* name, ShellNotificationCallback callback, void* observer);
// Every registration of the observer.
void ShellRemoveObserver(void* observer);
void ShellPostNotification(const char* name, void* object, void* userInfo = nullptr);
void ResetShellNotificationsForTests();

// The application's lifecycle notifications.
extern const char* const kShellApplicationDidFinishLaunchingNotification;
extern const char* const kShellApplicationDidBecomeActiveNotification;
extern const char* const kShellApplicationWillResignActiveNotification;
extern const char* const kShellApplicationDidEnterBackgroundNotification;
extern const char* const kShellApplicationWillEnterForegroundNotification;
extern const char* const kShellApplicationWillTerminateNotification;
