/*
 * Resolves framework classes lazily into one process-wide table. The accessors all go through
 * GetGameKitClass, which runs LoadGameKit before indexing the table, so callers need no separate
 * initialisation. The table is filled under the lock and published by an atomic flag, which lets
 * later calls skip the lock.
 */
#include "Modules/GameCenter/GameKitLoader.h"
#include <atomic>
#include <mutex>
#include "Platform/Absent/GameKit.h"

namespace
{
// The order must match kGameKitClassNames, since one index serves both tables; a new class goes at
// the same place in each, before kGameKitClassCount.
enum GameKitClassIndex
{
    kScoreClass,
    kAchievementClass,
    kAchievementDescriptionClass,
    kLeaderboardClass,
    kPlayerClass,
    kViewControllerClass,
    kLocalPlayerClass,
    kGameKitClassCount
};

constexpr const char* kGameKitClassNames[kGameKitClassCount] = {
    "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard", "GKPlayer", "GKGameCenterViewController",
    "GKLocalPlayer"};

// Completion threads reach the accessors too: the attempt is made under a
// lock and the table is read only after it has been made.
std::mutex gGameKitLoadLock;
std::atomic<bool> gGameKitLoadAttempted{false};
GameKitClass* gGameKitClasses[kGameKitClassCount] = {};

GameKitClass* GetGameKitClass(GameKitClassIndex index)
{
    LoadGameKit();
    return gGameKitClasses[index];
}
} // namespace

void LoadGameKit()
{
    if (gGameKitLoadAttempted.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(gGameKitLoadLock);
    // Two threads can both pass the unlocked test; the one that waited finds the work done here.
    // The lock already orders this read, so relaxed is enough.
    if (gGameKitLoadAttempted.load(std::memory_order_relaxed))
        return;
    GameKitProvider& provider = GetGameKitProvider();
    if (provider.LoadBundle(kGameKitBundlePath))
    {
        for (int i = 0; i < kGameKitClassCount; ++i)
            gGameKitClasses[i] = provider.FindClass(kGameKitClassNames[i]);
    }
    // The store comes last, even after a failed load: set earlier, it would let another thread
    // read entries not yet filled.
    gGameKitLoadAttempted.store(true, std::memory_order_release);
}

GameKitClass* GetGKScoreClass() { return GetGameKitClass(kScoreClass); }
GameKitClass* GetGKAchievementClass() { return GetGameKitClass(kAchievementClass); }
GameKitClass* GetGKAchievementDescriptionClass() { return GetGameKitClass(kAchievementDescriptionClass); }
GameKitClass* GetGKLeaderboardClass() { return GetGameKitClass(kLeaderboardClass); }
GameKitClass* GetGKPlayerClass() { return GetGameKitClass(kPlayerClass); }
GameKitClass* GetGKGameCenterViewControllerClass() { return GetGameKitClass(kViewControllerClass); }
GameKitClass* GetGKLocalPlayerClass() { return GetGameKitClass(kLocalPlayerClass); }

void ResetGameKitForTests()
{
    std::lock_guard<std::mutex> guard(gGameKitLoadLock);
    for (GameKitClass*& entry : gGameKitClasses)
        entry = nullptr;
    gGameKitLoadAttempted.store(false, std::memory_order_release);
}
