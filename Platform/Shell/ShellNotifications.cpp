/*
 * Keeps one process-wide list of observers and calls the matching ones, in list order, for each
 * posted notification. Callbacks may add, remove or post again while a post runs, so removal has
 * two steps: entries are marked first, and marked entries leave the list once no post is running.
 * The posting count, shared by removing and posting, tells which case holds.
 */
#include "Platform/Shell/ShellNotifications.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/dynamic_array.h"

const char* const kShellApplicationDidFinishLaunchingNotification = "ShellApplicationDidFinishLaunchingNotification";
const char* const kShellApplicationDidBecomeActiveNotification = "ShellApplicationDidBecomeActiveNotification";
const char* const kShellApplicationWillResignActiveNotification = "ShellApplicationWillResignActiveNotification";
const char* const kShellApplicationDidEnterBackgroundNotification = "ShellApplicationDidEnterBackgroundNotification";
const char* const kShellApplicationWillEnterForegroundNotification = "ShellApplicationWillEnterForegroundNotification";
const char* const kShellApplicationWillTerminateNotification = "ShellApplicationWillTerminateNotification";

namespace
{
struct Observer
{
    // The pointer is kept, not the text, so the string must outlive the registration.
    const char* name;
    ShellNotificationCallback callback;
    void* observer;
    bool removed;
};

// Made on first use and kept for the process.
dynamic_array<Observer>* gObservers = nullptr;

dynamic_array<Observer>& Observers()
{
    if (!gObservers)
    {
        void* memory = AllocateMemory(sizeof(dynamic_array<Observer>), alignof(dynamic_array<Observer>), kMemDefault, 0,
                                      "Platform/Shell/ShellNotifications", __LINE__);
        gObservers = new (memory) dynamic_array<Observer>(kMemDefault);
    }
    return *gObservers;
}

// Moves the kept entries forward over the marked ones, so the calling order survives: A, B
// (marked), C becomes A, C. This shifts indices, so it must not run during a post.
void DropRemoved()
{
    dynamic_array<Observer>& observers = Observers();
    size_t kept = 0;
    for (size_t i = 0; i < observers.size(); ++i)
    {
        if (!observers[i].removed)
            observers[kept++] = observers[i];
    }
    observers.resize(kept);
}

// Depth of nested posts; above 0, a loop is still walking the list by index.
int gPosting = 0;
} // namespace

void ShellAddObserver(const char* name, ShellNotificationCallback callback, void* observer)
{
    if (callback)
        Observers().push_back(Observer{name, callback, observer, false});
}

void ShellRemoveObserver(void* observer)
{
    for (Observer& entry : Observers())
    {
        if (entry.observer == observer)
            entry.removed = true;
    }
    if (gPosting == 0)
        DropRemoved();
}

void ShellPostNotification(const char* name, void* object, void* userInfo)
{
    const ShellNotification notification{name, object, userInfo};
    // Observers added while posting wait for the next notification; removed
    // ones are skipped at once.
    ++gPosting;
    const size_t count = Observers().size();
    for (size_t i = 0; i < count; ++i)
    {
        // A copy, since a callback that adds an observer can make the array move its storage.
        const Observer entry = Observers()[i];
        // Names match by text, not by address; a null posted name reaches only observers
        // registered with null.
        if (!entry.removed && (!entry.name || (name && std::strcmp(entry.name, name) == 0)))
            entry.callback(notification, entry.observer);
    }
    if (--gPosting == 0)
        DropRemoved();
}

void ResetShellNotificationsForTests()
{
    Observers().clear();
}
