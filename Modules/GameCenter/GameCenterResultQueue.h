#pragma once
// The finished Game Center requests whose results wait for the main thread:
// each holds the prepared call of its script callback (target, method and
// result data) and the handle that keeps the callback's target alive. A
// request's completion queues its result from any thread; the player loop
// delivers them one per call. No requests are made on this player, so the
// queue stays empty unless a test fills it.
#include <cstddef>
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

struct GameCenterResult
{
    ScriptingInvocation callback{ScriptingMethodPtr(nullptr)};
    ScriptingGCHandle callbackHandle;
};

// Any thread.
void GameCenterQueueResult(const GameCenterResult& result);
size_t GetGameCenterQueuedResultCount();
// The oldest result, if any, taken off the queue, handed to its callback and
// its handle released; the callback runs outside the queue's lock, so it may
// queue further results. Main thread.
void GameCenterDeliverQueuedResult();
