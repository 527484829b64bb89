#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptComponentQueries.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kGameObjectExportSource[] = "Runtime/Export/Scripting/GameObjectExport";
const char kDefaultGameObjectName[] = "New Game Object";

void LogForGameObject(const char* message, int32_t mode, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, mode, kGameObjectExportSource, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

GameObject& NativeGameObject(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<GameObject>(self).GetReference();
}

ScriptingObjectPtr WrapperOfTransform(GameObject& gameObject)
{
    return Scripting::ScriptingWrapperFor(gameObject.GetTransformPtr());
}
} // namespace

GameObject* CreateGameObjectWithDefaultName(const char* name)
{
    return CreateGameObject(name ? name : kDefaultGameObjectName, "Transform", nullptr);
}

Component* AddComponentFromScripting(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    const int32_t instanceID = gameObject.GetInstanceID();
    ScriptingClassPtr klass = systemType ? Scripting::ClassFromSystemType(systemType) : nullptr;
    if (!klass)
    {
        LogForGameObject("AddComponent asking for invalid type", kLogModeAssetWarning, instanceID, __LINE__);
        return nullptr;
    }
    ScriptComponentQueries& scripts = GetScriptComponentQueries();
    const Type* scriptType = scripts.GetScriptComponentType();
    ScriptingClassPtr behaviourClass = scriptType ? scripts.GetManagedClassForType(scriptType) : nullptr;
    const Type* type = nullptr;
    ScriptingClassPtr scriptClass = nullptr;
    if (behaviourClass && klass == behaviourClass)
    {
        LogForGameObject("AddComponent with KavexBehaviour is not allowed. Create a class that derives from KavexBehaviour and add it instead.",
                         kLogModeError, instanceID, __LINE__);
        return nullptr;
    }
    if (behaviourClass && scripts.ClassIsSubclassOf(klass, behaviourClass))
    {
        // A class no loaded script names gets a script made for it now.
        if (!scripts.FindScriptForClass(klass))
            CreateKavexScriptForClass(klass);
        type = scriptType;
        scriptClass = klass;
    }
    else
    {
        const char* className = Scripting::GetClassName(klass);
        type = FindTypeByNameGlobal(className);
        if (!type)
        {
            const core::string message = Format("AddComponent asking for \"%s\" which is not a Quarn engine type.", className);
            LogForGameObject(message.c_str(), kLogModeAssetWarning, instanceID, __LINE__);
            return nullptr;
        }
    }
    core::string error;
    Component* component = AddComponent(gameObject, type, scriptClass, &error);
    // Script code run by the add may have destroyed the game object.
    if (!component && !error.empty())
        LogForGameObject(error.c_str(), kLogModeLog, Object::IDToPointer(instanceID) ? instanceID : 0, __LINE__);
    return component;
}

void GameObjectExport::Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ManagedStringArgument text(name);
    GameObject* gameObject = CreateGameObjectWithDefaultName(text.ToCStringOrNull());
    Scripting::ConnectScriptingWrapperToObject(self, gameObject);
}

ScriptingObjectPtr GameObjectExport::Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr systemType)
{
    return Scripting::ScriptingWrapperFor(AddComponentFromScripting(NativeGameObject(self), systemType));
}

ScriptingObjectPtr GameObjectExport::GameObject_get_transform(ScriptingObjectPtr self)
{
    return WrapperOfTransform(NativeGameObject(self));
}

int32_t GameObjectExport::get_layer(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(NativeGameObject(self).GetLayer());
}

void GameObjectExport::set_layer(ScriptingObjectPtr self, int32_t layer)
{
    // Negative layers wrap to values far above 31 and are refused as those.
    NativeGameObject(self).SetLayer(static_cast<uint32_t>(layer));
}

void GameObjectExport::SetActive(ScriptingObjectPtr self, bool value)
{
    NativeGameObject(self).SetSelfActive(value);
}

void GameObjectExport::set_active(ScriptingObjectPtr self, bool value)
{
    NativeGameObject(self).SetSelfActive(value);
}

bool GameObjectExport::get_activeSelf(ScriptingObjectPtr self)
{
    return NativeGameObject(self).IsSelfActive();
}

bool GameObjectExport::get_activeInHierarchy(ScriptingObjectPtr self)
{
    return NativeGameObject(self).IsActive();
}

ScriptingObjectPtr GameObjectExport::Find(ScriptingStringPtr name)
{
    ManagedStringArgument text(name);
    Transform* found = FindActiveGameObject(text.ToCoreString().c_str());
    return found ? Scripting::ScriptingWrapperFor(found->GetGameObjectPtr()) : nullptr;
}

ScriptingObjectPtr GameObjectExport::Component_get_transform(ScriptingObjectPtr self)
{
    GameObject* gameObject = ScriptingObjectOfType<Component>(self).GetReference().GetGameObjectPtr();
    if (!gameObject)
        Scripting::RaiseQuarnException("%s", "The component is not attached to any game object!");
    return WrapperOfTransform(*gameObject);
}

ScriptingObjectPtr GameObjectExport::Component_get_gameObject(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(ScriptingObjectOfType<Component>(self).GetReference().GetGameObjectPtr());
}

bool GameObjectExport::get_enabled(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Component>(self).GetReference().GetEnabled();
}

void GameObjectExport::set_enabled(ScriptingObjectPtr self, bool value)
{
    ScriptingObjectOfType<Component>(self).GetReference().SetEnabled(value);
}

bool GameObjectExport::get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Behaviour>(self).GetReference().IsAddedToManager();
}

int32_t GameObjectExport::NameToLayer(ScriptingStringPtr name)
{
    ManagedStringArgument text(name);
    const TagManager* tags = GetTagManager();
    return tags ? tags->NameToLayer(text.ToCoreString().c_str()) : -1;
}
