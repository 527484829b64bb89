/*
 * Holds finished GameCenter requests in a locked first-in, first-out queue and delivers them to
 * static managed callbacks. The two Queue functions build a record and append it;
 * ExecuteGameCenterCallbacks takes one record per call, invokes its method and then drops it. Text
 * travels as native UTF-8 and becomes a managed string only at delivery.
 */
#include "Modules/GameCenter/GameCenterResultQueue.h"
#include <deque>
#include <mutex>
#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"

namespace
{
struct GameCenterCallbackQueue
{
    // Recursive because it stays held while a managed callback runs: a callback that queues
    // another request on the same thread would otherwise deadlock. Other threads that queue
    // meanwhile wait until the callback returns.
    std::recursive_mutex lock;
    std::deque<PendingGameCenterCallback> records;
};

// Built on first use and kept to process exit: completions may still arrive
// from other threads while static objects are destroyed.
GameCenterCallbackQueue& GetGameCenterCallbackQueue()
{
    static GameCenterCallbackQueue* queue = new GameCenterCallbackQueue();
    return *queue;
}
} // namespace

void InvokeGameCenterCallback(const char* methodName, const ScriptingArguments& arguments)
{
    // Comes first so that the thread is attached before the invocation is built, and is left only
    // after the invocation has been destroyed.
    ScriptingThreadAttachScope attach;
    ScriptingInvocation invocation(GetGameCenterScriptingClasses()->GameCenterPlatform, methodName);
    invocation.Arguments() = arguments;
    invocation.InvokeChecked();
}

ScriptingArguments GameCenterCallbackArguments(const ScriptingGCHandle& callbackHandle)
{
    ScriptingArguments arguments;
    arguments.AddObject(callbackHandle.Resolve());
    return arguments;
}

namespace
{
void AppendRecord(PendingGameCenterCallback&& record)
{
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    std::lock_guard<std::recursive_mutex> guard(queue.lock);
    queue.records.push_back(std::move(record));
}
} // namespace

void QueueGameCenterCallback(const char* methodName, const ScriptingGCHandle& callbackHandle,
                             const ScriptingArguments& arguments)
{
    PendingGameCenterCallback record;
    record.methodName = methodName;
    record.callbackHandle = callbackHandle;
    record.arguments = arguments;
    AppendRecord(std::move(record));
}

void QueueGameCenterTextCallback(const char* methodName, const ScriptingArguments& arguments, const char* utf8)
{
    PendingGameCenterCallback record;
    record.methodName = methodName;
    record.arguments = arguments;
    record.hasTextArgument = true;
    // A null text leaves textArgument unset and is delivered as a null managed string, whereas ""
    // is delivered as an empty one.
    if (utf8)
        record.textArgument = core::string(utf8);
    AppendRecord(std::move(record));
}

// Delivers at most one record per call, so three queued results need three calls.
void ExecuteGameCenterCallbacks()
{
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    std::lock_guard<std::recursive_mutex> guard(queue.lock);
    if (queue.records.empty())
        return;
    PendingGameCenterCallback record = queue.records.front();
    // The text is added after the arguments already queued, so it is the managed method's last
    // parameter.
    if (record.hasTextArgument)
        record.arguments.AddString(record.textArgument ? Scripting::NewString(record.textArgument->c_str())
                                                       : ScriptingStringPtr(nullptr));
    InvokeGameCenterCallback(record.methodName, record.arguments);
    // Released only after the call, so the handle keeps its callback object alive while the
    // managed method runs.
    record.callbackHandle.ReleaseAndClear();
    queue.records.pop_front();
}

// The record being delivered is removed only after its callback returns, so a call from inside
// that callback still counts it: with two queued, the first callback sees 2.
size_t GetGameCenterQueuedCallbackCount()
{
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    std::lock_guard<std::recursive_mutex> guard(queue.lock);
    return queue.records.size();
}

ScriptingClassPtr GetGameCenterRecordClass(GameCenterRecordClass record)
{
    const GameCenterScriptingClasses* classes = GetGameCenterScriptingClasses();
    switch (record)
    {
    case GameCenterRecordClass::UserProfile:
        return classes->GcUserProfileData;
    case GameCenterRecordClass::AchievementDescription:
        return classes->GcAchievementDescriptionData;
    case GameCenterRecordClass::Achievement:
        return classes->GcAchievementData;
    case GameCenterRecordClass::Score:
        return classes->GcScoreData;
    }
    // Reached only by a value outside the four enumerators above, which gets a null class.
    return nullptr;
}
