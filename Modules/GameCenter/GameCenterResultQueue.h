#pragma once
// How the social module's results reach GameCenterPlatform's static methods:
// intermediate data at once on the calling thread, each operation's final
// completion through a queue that the player loop drains on the main thread,
// one record per frame.
#include <cstddef>
#include <optional>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

// One queued delivery: a static method of GameCenterPlatform by name (a
// string literal), the strong handle on the operation's callback object (none
// for deliveries without one) and the arguments, the callback object first.
// A text argument waits as UTF-8 and becomes a managed string at delivery
// (null when it has no value): the queue lives in memory that the collector
// does not see.
struct PendingGameCenterCallback
{
    const char* methodName = nullptr;
    ScriptingGCHandle callbackHandle;
    ScriptingArguments arguments;
    bool hasTextArgument = false;
    std::optional<core::string> textArgument;
};

// Calls the named static method of GameCenterPlatform now, on the calling
// thread, attached to the scripting runtime for the call; a managed exception
// is logged and goes no further. Any thread.
void InvokeGameCenterCallback(const char* methodName, const ScriptingArguments& arguments);
// An argument block whose first argument is the handle's object, resolved
// now (the cached object of a strong handle, else the handle's target);
// queued callers add their own arguments after it.
ScriptingArguments GameCenterCallbackArguments(const ScriptingGCHandle& callbackHandle);
// Appends a record; the handle is the record's until it has been delivered
// (none for deliveries without a callback object). Any thread.
void QueueGameCenterCallback(const char* methodName, const ScriptingGCHandle& callbackHandle,
                             const ScriptingArguments& arguments);
// A record without a handle whose last argument is the text (null: a null string).
void QueueGameCenterTextCallback(const char* methodName, const ScriptingArguments& arguments, const char* utf8);
// Delivers the oldest record, if any, then releases its handle. The queue's
// lock is recursive and held during the delivery: a method that queues on
// the main thread goes on, another thread that queues waits for it. Main thread.
void ExecuteGameCenterCallbacks();
size_t GetGameCenterQueuedCallbackCount();

// The managed classes of the records handed to GameCenterPlatform, from the
// module's class table (null when the managed module lacks one).
enum class GameCenterRecordClass
{
    UserProfile,
    AchievementDescription,
    Achievement,
    Score,
};
ScriptingClassPtr GetGameCenterRecordClass(GameCenterRecordClass record);
