#include "Modules/GameCenter/GameCenterResultQueue.h"
#include <deque>
#include <mutex>

namespace GameCenterQueue
{
std::mutex gLock;
std::deque<GameCenterResult> gResults;
} // namespace GameCenterQueue

void GameCenterQueueResult(const GameCenterResult& result)
{
    std::lock_guard<std::mutex> guard(GameCenterQueue::gLock);
    GameCenterQueue::gResults.push_back(result);
}

size_t GetGameCenterQueuedResultCount()
{
    std::lock_guard<std::mutex> guard(GameCenterQueue::gLock);
    return GameCenterQueue::gResults.size();
}

void GameCenterDeliverQueuedResult()
{
    GameCenterResult result;
    {
        std::lock_guard<std::mutex> guard(GameCenterQueue::gLock);
        if (GameCenterQueue::gResults.empty())
            return;
        result = GameCenterQueue::gResults.front();
        GameCenterQueue::gResults.pop_front();
    }
    result.callback.InvokeChecked();
    result.callbackHandle.ReleaseAndClear();
}
