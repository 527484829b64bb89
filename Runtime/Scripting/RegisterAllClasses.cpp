#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"

void RegisterAllClasses()
{
    // Core module.
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    GameManager::RegisterClass("Core");
    GlobalGameManager::RegisterClass("Core");
    LevelGameManager::RegisterClass("Core");
}
