#pragma once
// "Game.dll": the level select and the scene loads of the menu. The locks of
// the unlocked levels are hidden; a level button stores its level and loads
// the level scene, in which all twelve levels are played.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
inline constexpr int32_t kLockCount = 12;

struct LevelSelectMenu : QuarnEngine::KavexBehaviour
{
    int32_t unlockedLevel; // the highest-unlocked key as last read
    KavexArrayOf<QuarnEngine::GameObject*>* lockObjects; // the locks of levels 2 to 13's buttons, in order

    void SetUp();
    void Refresh();
    void UnlockAll();
    void ResetLocks();
};

struct SceneLoader : QuarnEngine::KavexBehaviour
{
    void LoadLevel(int32_t level);
    // 1: the level scene at once; 0: the second scene, remembering the mode; else nothing.
    void ChooseMode(int32_t choice);
};
} // namespace Game
