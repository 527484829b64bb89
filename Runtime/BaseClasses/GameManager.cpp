/*
 * Registers the three abstract manager types and keeps destroyed managers out of the manager
 * table.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
Type gGameManagerType;
Type gGlobalGameManagerType;
Type gLevelGameManagerType;
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(GameManager, Object, 9, .isAbstract = true)

void GameManager::CleanupBeforeDelete()
{
    GameManagerTable& table = GetGameManagerTable();
    for (Object*& manager : table.managers)
    {
        // The loop variable is a reference, so the assignment clears the table slot itself. The
        // scan goes on after a match because one manager may fill several slots.
        if (manager == this)
            manager = nullptr;
    }
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(GlobalGameManager, GameManager, 6, .isAbstract = true)

const char* GlobalGameManager::GetName() const
{
    return GetType()->GetName();
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(LevelGameManager, GameManager, 3, .isAbstract = true)

const char* LevelGameManager::GetName() const
{
    return GetType()->GetName();
}
