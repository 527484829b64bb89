#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
Type gGameManagerType;
Type gGlobalGameManagerType;
Type gLevelGameManagerType;

void RegisterAbstract(Type* storage, const Type* base, const char* name, int32_t id, int32_t size, const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(storage, base, name, "", id, size, true);
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}
}

const Type* GameManager::GetClassType()
{
    return &gGameManagerType;
}

const Type* GameManager::GetType() const
{
    return &gGameManagerType;
}

void GameManager::RegisterClass(const char* moduleName)
{
    RegisterAbstract(&gGameManagerType, Object::GetClassType(), "GameManager", 9, sizeof(GameManager), moduleName);
}

void GameManager::CleanupBeforeDelete()
{
    GameManagerTable& table = GetGameManagerTable();
    for (Object*& manager : table.managers)
    {
        if (manager == this)
            manager = nullptr;
    }
}

const Type* GlobalGameManager::GetClassType()
{
    return &gGlobalGameManagerType;
}

const Type* GlobalGameManager::GetType() const
{
    return &gGlobalGameManagerType;
}

void GlobalGameManager::RegisterClass(const char* moduleName)
{
    RegisterAbstract(&gGlobalGameManagerType, GameManager::GetClassType(), "GlobalGameManager", 6, sizeof(GlobalGameManager), moduleName);
}

const char* GlobalGameManager::GetName() const
{
    return GetType()->GetName();
}

const Type* LevelGameManager::GetClassType()
{
    return &gLevelGameManagerType;
}

const Type* LevelGameManager::GetType() const
{
    return &gLevelGameManagerType;
}

void LevelGameManager::RegisterClass(const char* moduleName)
{
    RegisterAbstract(&gLevelGameManagerType, GameManager::GetClassType(), "LevelGameManager", 3, sizeof(LevelGameManager), moduleName);
}

const char* LevelGameManager::GetName() const
{
    return GetType()->GetName();
}
