/*
 * Keeps the lock pictures of the level menu in step with the stored highest level, and starts the
 * scenes. The preference is the source of truth: the menu's actions write it first and then
 * refresh, which reads it back and hides locks accordingly. Loading a level or the second scene
 * likewise stores the choice before the load begins.
 */
#include "game/LevelSelect.h"
#include "game/GameController.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "game/SettingsMenuCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace Game
{
namespace
{
// Here k counts from 1 while the array counts from 0. A missing array, or one shorter than k,
// raises the managed index error.
QuarnEngine::GameObject* LockOf(KavexArrayOf<QuarnEngine::GameObject*>* locks, int32_t k)
{
    if (!locks || locks->Length() < static_cast<uintptr_t>(k))
        CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return (*locks)[k - 1];
}
} // namespace

void LevelSelectMenu::SetUp()
{
    Refresh();
}

// With 5 stored, locks 1 to 4 are hidden, which frees levels 2 to 5; with 0 or 1 the loop does not
// run. It only hides and never shows a lock again.
void LevelSelectMenu::Refresh()
{
    unlockedLevel = PreferenceInt(kHighestUnlockedLevelKey);
    // Level 1 has no lock; lock k belongs to level k + 1.
    for (int32_t k = 1; k <= kLockCount && unlockedLevel >= k + 1; ++k)
        SetShown(LockOf(lockObjects, k), false);
}

void LevelSelectMenu::UnlockAll()
{
    SetPreferenceInt(kHighestUnlockedLevelKey, kLevelCount);
    Refresh();
}

void LevelSelectMenu::ResetLocks()
{
    // Every lock has to be shown here first, since Refresh cannot bring one back. After the 0 is
    // stored, Refresh hides none and only updates unlockedLevel.
    for (int32_t k = 1; k <= kLockCount; ++k)
        SetShown(LockOf(lockObjects, k), true);
    SetPreferenceInt(kHighestUnlockedLevelKey, 0);
    Refresh();
}

void SceneLoader::LoadLevel(int32_t level)
{
    SetPreferenceInt(kCurrentLevelKey, level);
    LoadSceneAsync(kLevelScene);
}

void SceneLoader::ChooseMode(int32_t choice)
{
    // This choice leaves the stored mode as it was; only choice 0 writes it.
    if (choice == 1)
        LoadScene(kLevelScene);
    else if (choice == 0)
    {
        SetPreferenceString(kModeKey, kModeSecondScene);
        LoadScene(kSecondScene);
    }
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "LevelSelectMenu", LevelSelectMenu, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(unlockedLevel)
    KX_FIELD(lockObjects)
    kx.Method<&Self::SetUp>("Start");
    KX_METHOD(Refresh)
    KX_METHOD(UnlockAll)
    KX_METHOD(ResetLocks)
KX_END()

KX_CLASS(kGameImage, "Game", "SceneLoader", SceneLoader, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_METHOD(LoadLevel)
    KX_METHOD(ChooseMode)
KX_END()
