#include "Runtime/Export/Resources/ResourcesBindings.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Kavex/TextAsset.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/ComponentQueryBindings.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingExceptionSlot.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
bool IsOfClass(ScriptingObjectPtr wrapper, ScriptingClassPtr klass)
{
    const ScriptingClassPtr wrapperClass = Scripting::GetObjectClass(wrapper);
    return wrapperClass == klass || Scripting::ClassIsSubclassOf(wrapperClass, klass);
}

ScriptingObjectPtr LoadFromContainer(const core::string& path, ScriptingObjectPtr systemType, ScriptingExceptionPtr* exception)
{
    ResourceManager* resources = GetResourceManagerPtr();
    if (!resources)
        return nullptr;
    core::string slashed(path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const ScriptingClassPtr klass = Scripting::ClassFromSystemType(systemType);
    const ResourceManager::PathRange range = resources->GetPathRange(slashed.c_str());
    for (const ResourceContainerEntry* entry = range.first; entry != range.last; ++entry)
    {
        Object* object = entry->second.Resolve();
        if (!object)
            continue;
        resources->PreloadDependencies(object->GetInstanceID());
        const ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(object);
        if (wrapper && klass && IsOfClass(wrapper, klass))
            return wrapper;
        if (!object->Is<GameObject>())
            continue;
        const ScriptingObjectPtr component =
            GameObjectBindings::GetComponentFromType(static_cast<GameObject&>(*object), systemType, exception);
        if (*exception || component)
            return component;
    }
    return nullptr;
}
} // namespace

ScriptingObjectPtr Resources_Bindings::Load(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance)
{
    Scripting::CheckArgumentNotNull(systemTypeInstance, "systemTypeInstance");
    return Scripting::WithExceptionSlot([&](ScriptingExceptionPtr* exception) {
        ManagedStringArgument pathText(path);
        return LoadFromContainer(pathText.ToCoreString(), systemTypeInstance, exception);
    });
}

ScriptingObjectPtr Resources_Bindings::GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path)
{
    Scripting::CheckArgumentNotNull(type, "type");
    return Scripting::WithExceptionSlot([&](ScriptingExceptionPtr* exception) {
        ManagedStringArgument pathText(path);
        return GetBuiltinResourceForScripts(type, pathText.ToCoreString().c_str(), exception);
    });
}

ScriptingStringPtr TextAssetBindings::get_text(ScriptingObjectPtr self)
{
    const TextAsset& asset = ScriptingObjectOfType<TextAsset>(self).GetReference();
    const core::string& bytes = asset.GetScriptText();
    return Scripting::NewStringWithLength(bytes.c_str(), bytes.size());
}
