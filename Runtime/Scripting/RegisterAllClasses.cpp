#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

void RegisterAllClasses()
{
    // Core module.
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    GameManager::RegisterClass("Core");
    GlobalGameManager::RegisterClass("Core");
    LevelGameManager::RegisterClass("Core");
    TagManager::RegisterClass("Core");
    GameObject::RegisterClass("Core");
    Component::RegisterClass("Core");
    Behaviour::RegisterClass("Core");
    Transform::RegisterClass("Core");
    RectTransform::RegisterClass("Core");
    PreloadData::RegisterClass("Core");
    BuildSettings::RegisterClass("Core");
    RuntimeInitializeOnLoadManager::RegisterClass("Core"); // class id 300

    // The message parameter pseudo-types come after the classes.
    RegisterMessageParameterTypes();
}
