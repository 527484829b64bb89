/*
 * Finds loaded objects for a managed type and returns them as a managed array. The managed class
 * is first mapped to an engine type, which drives the object search; the results are then filtered
 * by mode and by the exact managed class. The second filter is needed because many script classes
 * share one engine type. A failed lookup logs an error and gives null, while a search without
 * matches gives an empty array.
 */
#include "Runtime/Scripting/ScriptingFindObjects.h"
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
const char kSourceFile[] = "Runtime/Scripting/Scripting";

void LogFindError(const char* text, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(text, kLogModeError, kSourceFile, line));
}

// False when either class is null, which also ends the parent walk in EngineTypeOfClass once there
// is no parent left.
bool Derives(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass && base && Scripting::ClassHasParent(klass, base);
}

// The engine type behind a managed class: the first class from it towards
// the managed Object root whose name is an engine type of the same kind
// (script component or not).
const Type* EngineTypeOfClass(ScriptingClassPtr klass, const CoreScriptingClasses& classes)
{
    const Type* scriptType = KavexBehaviour::GetClassType();
    for (ScriptingClassPtr current = klass; Derives(current, classes.Object); current = Scripting::GetParentClass(current))
    {
        const char* name = Scripting::GetClassName(current);
        const char* nameSpace = Scripting::GetClassNamespace(current);
        // The engine type for scriptable objects is KavexBehaviour too, so the managed name is
        // swapped before the lookup.
        if (strcmp(name, "ScriptableObject") == 0 && nameSpace && strcmp(nameSpace, "QuarnEngine") == 0)
            name = "KavexBehaviour";
        const Type* type = FindTypeByNameGlobal(name);
        if (!type)
            continue;
        const bool scriptClass = Derives(current, classes.KavexBehaviour) || Derives(current, classes.ScriptableObject);
        // Guards against name clashes: if a script class carries the name of an engine type that
        // is no script component, the two sides differ and the walk goes on to its parent.
        if (scriptClass == type->IsDerivedFrom(scriptType))
            return type;
    }
    return nullptr;
}

// Applies the mode to one object. The hide flag test counts in every mode but kFindObjectsAll; the
// checks after it matter to kFindObjectsActiveOnly alone.
bool IsKept(const Object& object, int32_t mode)
{
    if (mode != Scripting::kFindObjectsAll && object.TestHideFlag4())
        return false;
    if (mode != Scripting::kFindObjectsActiveOnly)
        return true;
    if (object.IsPersistent())
        return false;
    if (object.Is<GameObject>())
        return static_cast<const GameObject&>(object).IsActive();
    // Neither game object nor component: there is no active state to ask about, so it is kept.
    if (!object.Is<Component>())
        return true;
    // Scriptable objects are components without game object.
    if (object.GetType() == KavexBehaviour::GetClassType() &&
        static_cast<const KavexBehaviour&>(object).GetScriptType() == kScriptTypeScriptableObject)
        return true;
    const GameObject* gameObject = static_cast<const Component&>(object).GetGameObjectPtr();
    // In active-only mode a component without a game object is dropped, apart from the scriptable
    // objects let through above.
    return gameObject && gameObject->IsActive();
}
} // namespace

ScriptingArrayPtr Scripting::FindAllObjectsOfType(ScriptingObjectPtr systemType, int32_t mode)
{
    ScriptingClassPtr klass = systemType ? Scripting::ClassFromSystemType(systemType) : nullptr;
    if (!klass)
    {
        LogFindError("FindAllObjectsOfType: Invalid Type", __LINE__);
        return nullptr;
    }
    const CoreScriptingClasses* classes = GetCoreScriptingClasses();
    // Missing core classes end in the same error as a type outside the managed Object hierarchy.
    const Type* type = classes ? EngineTypeOfClass(klass, *classes) : nullptr;
    if (!type)
    {
        core::string text("FindAllObjectsOfType: The type has to be derived from QuarnEngine.Object. Type is ");
        text += Scripting::GetClassName(klass);
        text += ".";
        LogFindError(text.c_str(), __LINE__);
        return nullptr;
    }

    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(type, objects, true);
    // Every wrapper is held by its object's strong handle: the list needs no root.
    dynamic_array<ScriptingObjectPtr> wrappers(kMemTempAlloc);
    wrappers.reserve(objects.size());
    for (Object* object : objects)
    {
        if (!IsKept(*object, mode))
            continue;
        ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(object);
        // A search for one script class gets every object of the shared engine type here; only
        // wrappers of klass or its subclasses stay.
        if (wrapper && Scripting::ClassIsSubclassOf(Scripting::GetObjectClass(wrapper), klass))
            wrappers.push_back(wrapper);
    }
    // Created after filtering, so its length is exactly the number of wrappers kept and no element
    // stays null.
    ScriptingArrayPtr array = Scripting::NewScriptingArray(klass, sizeof(void*), static_cast<uint32_t>(wrappers.size()));
    if (!array)
        return nullptr;
    for (size_t i = 0; i < wrappers.size(); ++i)
        Scripting::SetScriptingArrayObjectElement(array, static_cast<uint32_t>(i), wrappers[i]);
    return array;
}
