#include "Modules/GameCenter/GameCenterResultQueue.h"
#include <deque>
#include <mutex>
#include "artifacts/iOS/codegenerator/GameCenterScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"

namespace
{
struct GameCenterCallbackQueue
{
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

void QueueGameCenterCallback(const char* methodName, const ScriptingGCHandle& callbackHandle,
                             const ScriptingArguments& arguments)
{
    PendingGameCenterCallback record;
    record.methodName = methodName;
    record.callbackHandle = callbackHandle;
    record.arguments = arguments;
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    std::lock_guard<std::recursive_mutex> guard(queue.lock);
    queue.records.push_back(record);
}

void ExecuteGameCenterCallbacks()
{
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    std::lock_guard<std::recursive_mutex> guard(queue.lock);
    if (queue.records.empty())
        return;
    PendingGameCenterCallback record = queue.records.front();
    InvokeGameCenterCallback(record.methodName, record.arguments);
    record.callbackHandle.ReleaseAndClear();
    queue.records.pop_front();
}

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
    return nullptr;
}
