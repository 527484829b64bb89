/*
 * Adds components to game objects in two phases: planning, which only checks and fills lists, and
 * creation, which works through the finished list. Planning recurses through native and script
 * requirements and puts each requirement ahead of the component that needs it, so the requested
 * one is created last. Creation attaches, resets, announces and wakes one component at a time, and
 * looks the object up again by instance ID after steps that may have destroyed it. The entry
 * points by name resolve a string to a native type or a script and then take the same path. Only
 * the restore function at the end skips planning.
 */
#include "Runtime/Misc/GameObjectAddComponent.h"
#include <cstdarg>
#include <cstring>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Scripting/ScriptComponentQueries.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Given as the source file of logged errors; the line number is supplied by the caller of
// LogAddComponentError.
const char* const kSourceFile = "Runtime/Misc/GameObjectUtility";
const char* const kEngineNamespace = "QuarnEngine";
const char* const kEnginePrefix = "QuarnEngine.";
// Passed to every AwakeFromLoad call here, for game objects and components alike.
constexpr int32_t kAwakeFromAdd = 4;

// One planned component. For a script, type is the shared script component type and scriptClass
// tells which script; for a native component scriptClass is null.
struct ComponentEntry
{
    const Type* type;
    ScriptingClassPtr scriptClass;
};
using ComponentEntries = dynamic_array<ComponentEntry>;

// Sets the error text when the caller wants one; always returns false.
bool Refuse(core::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Refuse(core::string* error, const char* format, ...)
{
    // Without an error string the format is never expanded, though the caller has already
    // evaluated the arguments. The constant false lets a check refuse and leave in one return
    // statement.
    if (!error)
        return false;
    va_list args;
    va_start(args, format);
    *error = VFormat(format, args);
    va_end(args);
    return false;
}

// Attaches the log entry to the context object through its instance ID, or to none with 0 when
// context is null.
void LogAddComponentError(const char* message, const Object* context, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    entry.instanceID = context ? context->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}

// The result can be null, so callers test it before use.
const Component* ComponentAt(const GameObject& gameObject, int32_t index)
{
    return gameObject.GetComponentPairAtIndex(index).component;
}

bool HasComponentDerivedFrom(const GameObject& gameObject, const Type* type)
{
    return gameObject.QueryComponentByType(type) != nullptr;
}

// Counterpart of HasComponentDerivedFrom for components that are planned but not yet attached.
bool HasPendingDerivedFrom(const ComponentEntries& pending, const Type* type)
{
    for (const ComponentEntry& entry : pending)
    {
        if (entry.type->IsDerivedFrom(type))
            return true;
    }
    return false;
}

// "'A' or 'B'": the concrete classes below an abstract one, in registry order.
core::string ListConcreteClasses(const Type* type)
{
    dynamic_array<const Type*> derived(kMemTempAlloc);
    FindAllDerivedTypesGlobal(type, derived, true);
    core::string text;
    for (const Type* concrete : derived)
    {
        if (!text.empty())
            text += " or ";
        text += "'";
        text += concrete->GetName();
        text += "'";
    }
    return text;
}

bool RefuseAbstractRequirement(const Type* required, const GameObject& gameObject, core::string* error)
{
    // Leaves early because building the class list searches the type registry, which is wasted
    // when nobody reads the text.
    if (!error)
        return false;
    return Refuse(error, "Adding component failed. Add required component of type %s to the game object '%s' first.",
                  ListConcreteClasses(required).c_str(), gameObject.GetName());
}

// The managed class that stands for a component or pending entry: its script
// class, else the class representing its native class.
ScriptingClassPtr ManagedClassOf(const Component& component)
{
    const ScriptComponentQueries& scripts = GetScriptComponentQueries();
    if (IsScriptComponent(component))
        return scripts.GetComponentScriptClass(component);
    return scripts.GetManagedClassForType(component.GetType());
}

// A native entry has no script class, so the managed class is found through its type. The result
// may still be null, and callers check for that.
ScriptingClassPtr ManagedClassOf(const ComponentEntry& entry)
{
    return entry.scriptClass ? entry.scriptClass : GetScriptComponentQueries().GetManagedClassForType(entry.type);
}

bool IsEngineNamespace(const char* space)
{
    // Compares whole namespace parts: "QuarnEngine" and "QuarnEngine.UI" pass, while
    // "QuarnEngineExtras" fails because an E follows the prefix. Reading space[length] stays
    // within the string, as equal prefixes mean that at least length characters are there.
    const size_t length = strlen(kEngineNamespace);
    return strncmp(space, kEngineNamespace, length) == 0 && (space[length] == '\0' || space[length] == '.');
}

// Declared ahead because planning is mutually recursive: a script's requirements are collected by
// the function that calls CheckScriptRules.
bool CollectComponentsToAdd(GameObject& gameObject, const Type* type, ScriptingClassPtr scriptClass, ComponentEntries& creation,
                            ComponentEntries& pending, core::string* error);

// Runs three checks in turn: the script's class is usable, no attached script rules out a second
// one, and the managed classes it requires are present or can be planned. The last step adds to
// creation and pending, so after a refusal both lists may be half filled and must be thrown away.
bool CheckScriptRules(GameObject& gameObject, ScriptingClassPtr scriptClass, ComponentEntries& creation, ComponentEntries& pending,
                      core::string* error)
{
    ScriptComponentQueries& scripts = GetScriptComponentQueries();
    Object* script = scriptClass ? scripts.FindScriptForClass(scriptClass) : nullptr;
    if (script)
    {
        // A script that has no class yet is treated as not compiled, whatever status it would
        // report.
        const int32_t status = scripts.GetScriptClass(*script) ? scripts.GetScriptClassStatus(*script) : kScriptClassNotCompiled;
        const char* name = script->GetName();
        switch (status)
        {
        case kScriptClassUsable:
            break;
        case kScriptClassNameMismatch:
            return Refuse(error, "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!", name);
        case kScriptClassGeneric:
            return Refuse(error, "Can't add script behaviour %s. Generic KavexBehaviours are not supported!", name);
        case kScriptClassInterface:
            return Refuse(error, "Can't add script behaviour %s. The script can't be an interface!", name);
        case kScriptClassAbstract:
            return Refuse(error, "Can't add script behaviour %s. The script class can't be abstract!", name);
        case kScriptClassNotCompiled:
            return Refuse(error, "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.", name);
        default:
            return Refuse(error, "Can't add script behaviour %s. The script needs to derive from KavexBehaviour!", name);
        }
    }
    const char* scriptText = script ? scripts.GetClassName(scripts.GetScriptClass(*script)) : "<NULL>";

    // single is the class the rule is tied to, which may be a base of scriptClass. With a rule on
    // Base, an attached DerivedA blocks DerivedB: DerivedA passes the subclass test but differs
    // from Base, so the longer message names both classes. If the attached class is Base itself,
    // the short message is enough.
    if (ScriptingClassPtr single = scriptClass ? scripts.GetDisallowMultipleClass(scriptClass) : nullptr)
    {
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            const Component* component = ComponentAt(gameObject, i);
            if (!component || !IsScriptComponent(*component))
                continue;
            ScriptingClassPtr present = scripts.GetComponentScriptClass(*component);
            if (!present || !scripts.ClassIsSubclassOf(present, single))
                continue;
            const char* presentName = scripts.GetClassName(present);
            if (present == single)
                return Refuse(error, "Can't add '%s' to %s because a '%s' is already added to the game object!", scriptText,
                              gameObject.GetName(), presentName);
            return Refuse(error, "Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only contain one '%s' component.",
                          scriptText, gameObject.GetName(), presentName, scripts.GetClassName(single));
        }
    }

    // Requirements are read from the managed class, so with none there is nothing left to check.
    if (!scriptClass)
        return true;
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    scripts.GetRequiredScriptClasses(scriptClass, required);
    for (ScriptingClassPtr wanted : required)
    {
        // A requirement is met by a planned or an attached component whose managed class is the
        // wanted one or derives from it. Pending also holds the script being checked, so two
        // scripts that require each other do not recurse forever.
        bool present = false;
        for (const ComponentEntry& entry : pending)
        {
            const ScriptingClassPtr managed = ManagedClassOf(entry);
            present = present || (managed && scripts.ClassIsSubclassOf(managed, wanted));
        }
        for (int32_t i = 0; i < gameObject.GetComponentCount() && !present; ++i)
        {
            const Component* component = ComponentAt(gameObject, i);
            const ScriptingClassPtr managed = component ? ManagedClassOf(*component) : nullptr;
            present = managed && scripts.ClassIsSubclassOf(managed, wanted);
        }
        if (present)
            continue;

        const Type* addType = nullptr;
        ScriptingClassPtr addScriptClass = nullptr;
        // A class in the engine namespace is first tried as a native type under its bare name.
        // Classes with no matching native component type fall through to the script lookup below.
        if (IsEngineNamespace(scripts.GetClassNamespace(wanted)))
        {
            const Type* native = FindTypeByNameGlobal(scripts.GetClassName(wanted));
            if (native && native->IsDerivedFrom(Component::GetClassType()))
                addType = native;
        }
        if (!addType)
        {
            Object* requiredScript = scripts.FindScriptForClass(wanted);
            // A requirement that leads to neither a native type nor a script is skipped and does
            // not refuse the request.
            if (!requiredScript)
                continue;
            addType = scripts.GetScriptComponentType();
            addScriptClass = scripts.GetScriptClass(*requiredScript);
        }
        if (!addType)
            continue;
        if (addType->IsAbstract())
            return RefuseAbstractRequirement(addType, gameObject, error);
        // The same two lists are passed down, so whatever this requirement brings along already
        // counts as present for the next one.
        if (!CollectComponentsToAdd(gameObject, addType, addScriptClass, creation, pending, error))
            return false;
    }
    return true;
}

// Plans one component and, depth first, everything it requires, without touching the game object.
// Pending records what has been accepted so far and answers "is it already coming?"; creation
// records the order in which to build. If A requires B, pending becomes A, B and creation becomes
// B, A. A false return ends the whole plan.
bool CollectComponentsToAdd(GameObject& gameObject, const Type* type, ScriptingClassPtr scriptClass, ComponentEntries& creation,
                            ComponentEntries& pending, core::string* error)
{
    const char* typeName = type ? type->GetName() : "";
    if ((gameObject.GetActivationState() & GameObject::kBeingDestroyed) != 0)
        return Refuse(error, "Can't add component to object that is being destroyed.");
    // The null test comes first, so a null type is refused with an empty name in the message and
    // never dereferenced.
    if (!type || !type->IsDerivedFrom(Component::GetClassType()))
        return Refuse(error, "Can't add component because '%s' is not derived from Component.", typeName);

    // Conflicts match by derivation and are sought both among the attached components and among
    // the planned ones, so a required component cannot slip past a conflict with the component
    // that asked for it.
    const ComponentTypeSet& conflicts = GetConflictingComponents(type);
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const Component* component = ComponentAt(gameObject, i);
        if (!component)
            continue;
        for (const Type* conflict : conflicts)
        {
            if (component->IsDerivedFrom(conflict))
                return Refuse(error, "Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                              typeName, gameObject.GetName(), component->GetType()->GetName());
        }
    }
    for (const ComponentEntry& entry : pending)
    {
        for (const Type* conflict : conflicts)
        {
            if (entry.type->IsDerivedFrom(conflict))
                return Refuse(error, "Can't add component '%s' to %s because it conflicts with the '%s' derived component!", typeName,
                              gameObject.GetName(), conflict->GetName());
        }
    }
    // An attached component of a derived class counts as a duplicate too, unless the type allows
    // several.
    if (HasComponentDerivedFrom(gameObject, type) && !CanAddMultipleComponents(type))
        return Refuse(error, "Can't add component '%s' to %s because such a component is already added to the game object!", typeName,
                      gameObject.GetName());
    if (type->IsAbstract())
        return Refuse(error, "Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                      typeName, typeName);

    // Must come before the recursion. If A requires B and B requires A, A is found in pending
    // while B is being planned and the recursion stops; pushed later, A and B would keep planning
    // each other.
    pending.push_back(ComponentEntry{type, scriptClass});

    for (const Type* required : GetRequiredComponents(type))
    {
        if (HasComponentDerivedFrom(gameObject, required) || HasPendingDerivedFrom(pending, required))
            continue;
        if (required->IsAbstract())
            return RefuseAbstractRequirement(required, gameObject, error);
        // Native requirements carry no script class, hence the null.
        if (!CollectComponentsToAdd(gameObject, required, nullptr, creation, pending, error))
            return false;
    }

    if (IsScriptComponentType(type) && !CheckScriptRules(gameObject, scriptClass, creation, pending, error))
        return false;

    // Pushed only after all requirements, which makes the requested component the last entry of
    // the list.
    creation.push_back(ComponentEntry{type, scriptClass});
    return true;
}

// Puts the transform at the front of the component list. If the object already has a transform,
// the new one takes its place and is reset through ResetReplacement instead of the usual Reset and
// AfterReset pair.
void AttachAtFront(GameObject& gameObject, Transform& transform)
{
    if (gameObject.GetTransformPtr())
    {
        gameObject.ReplaceTransform(transform);
        transform.ResetReplacement();
        return;
    }
    gameObject.AddComponentAtFront(&transform);
    transform.Reset();
    transform.AfterReset();
}

// Builds one planned entry: create, attach, bind the script, reset, announce, wake. Null means
// that creation failed, the script could not be set, or the component did not survive a step.
Component* AddComponentUnchecked(GameObject& gameObject, const Type* type, ScriptingClassPtr scriptClass, core::string* error)
{
    ScriptComponentQueries& scripts = GetScriptComponentQueries();
    Object* script = scriptClass ? scripts.FindScriptForClass(scriptClass) : nullptr;

    // Only an exact Transform blocks another one. If the object holds a transform of a different
    // class, the request goes on and AttachAtFront replaces it.
    if (type == Transform::GetClassType() && gameObject.QueryComponentByExactType(type))
    {
        Refuse(error, "Can't add a %s component because one is already added.", "Transform");
        return nullptr;
    }
    Component* component = CreateComponentObject(type, error);
    if (!component)
        return nullptr;
    // Taken now because the pointer may dangle later. The tests below look up this ID and compare
    // addresses, so they never read a destroyed component.
    const int32_t instanceID = component->GetInstanceID();

    if (component->Is<Transform>())
    {
        AttachAtFront(gameObject, *static_cast<Transform*>(component));
    }
    else
    {
        // The component is attached before its reset and inherits the object's hide flags; the
        // announcement is sent separately further down, once the reset is done.
        gameObject.AddComponentNoNotify(component);
        component->SetHideFlags(gameObject.GetHideFlags());
        gameObject.UpdateSupportedMessages();
        const bool isScript = IsScriptComponent(*component);
        // The order matters: the script is set first, and only if that succeeds is the component
        // checked for having survived it.
        if (isScript && (!scripts.SetScriptOfComponent(*component, script, scriptClass) || Object::IDToPointer(instanceID) != component))
            return nullptr;
        component->Reset();
        component->AfterReset();
        if (isScript && Object::IDToPointer(instanceID) != component)
            return nullptr;
    }

    // Receivers see a component that is attached and reset but not yet awake. One of them may
    // destroy it, so it is looked up once more before AwakeFromLoad.
    MessageData data = MessageData::FromPointer(Component::GetClassType(), component);
    gameObject.SendMessageAny(kOnDidAddComponent, data);
    if (Object::IDToPointer(instanceID) != component)
        return nullptr;
    component->AwakeFromLoad(kAwakeFromAdd);
    return component;
}

// Walks the names up to the null terminator; without that terminator va_arg would read past the
// arguments. The caller owns the va_list and has to end it.
void VAddComponents(GameObject& gameObject, const char* firstClassName, va_list names)
{
    const int32_t instanceID = gameObject.GetInstanceID();
    for (const char* name = firstClassName; name; name = va_arg(names, const char*))
    {
        // A fresh string for each name keeps one refusal's text out of the next log entry.
        core::string error;
        if (!AddComponentByName(gameObject, name, &error) && !error.empty())
            LogAddComponentError(error.c_str(), &gameObject, __LINE__);
        // Adding a component may destroy the game object itself. The lookup by ID notices this
        // without touching the object, and the remaining names are dropped.
        if (Object::IDToPointer(instanceID) != &gameObject)
            return;
    }
}

GameObject* NewGameObject(const char* name, bool setHideFlags, uint32_t hideFlags)
{
    Object* object = Object::Produce(GameObject::GetClassType(), GameObject::GetClassType(), 0, kMemBaseObject, kCreateRegistered);
    if (!object)
        return nullptr;
    GameObject* gameObject = static_cast<GameObject*>(object);
    // Set before the object wakes and before components are added, since AddComponentUnchecked
    // copies these flags to non-transform components.
    if (setHideFlags)
        gameObject->SetHideFlags(hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kAwakeFromAdd);
    return gameObject;
}
} // namespace

Component* CreateComponentObject(const Type* type, core::string* error)
{
    Object* object = Object::Produce(Component::GetClassType(), type, 0, kMemBaseObject, kCreateRegistered);
    if (!object)
    {
        // A null type is reported with an empty name and the ID 0x00000000.
        Refuse(error, "Failure to create component of type '%s' (0x%08X)", type ? type->GetName() : "",
               type ? static_cast<uint32_t>(type->GetPersistentTypeID()) : 0u);
        return nullptr;
    }
    // Gives the new component its default state while it belongs to no game object.
    // AddComponentUnchecked resets non-transform components again once they are attached.
    object->Reset();
    return static_cast<Component*>(object);
}

// Finishes planning before anything is created, then builds the entries in order. The result of
// the final entry is returned, and that entry is the requested component.
Component* AddComponent(GameObject& gameObject, const Type* type, ScriptingClassPtr scriptClass, core::string* error)
{
    ComponentEntries creation(kMemTempAlloc);
    ComponentEntries pending(kMemTempAlloc);
    if (!CollectComponentsToAdd(gameObject, type, scriptClass, creation, pending, error) || creation.empty())
        return nullptr;
    Component* last = nullptr;
    for (const ComponentEntry& entry : creation)
    {
        // Refuse overwrites its target, so each entry writes to its own string, which is then
        // appended; earlier texts survive that way.
        core::string entryError;
        last = AddComponentUnchecked(gameObject, entry.type, entry.scriptClass, error ? &entryError : nullptr);
        if (error && !entryError.empty())
            *error += entryError;
    }
    return last;
}

Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error)
{
    const char* name = className ? className : "";
    // Removes the prefix once: "QuarnEngine.Transform" is looked up as "Transform". The shortened
    // name is used for the script search and the messages as well.
    if (strncmp(name, kEnginePrefix, strlen(kEnginePrefix)) == 0)
        name += strlen(kEnginePrefix);
    const Type* native = FindTypeByNameGlobal(name);
    if (native && native->IsDerivedFrom(Component::GetClassType()))
        return AddComponent(gameObject, native, nullptr, error);

    ScriptComponentQueries& scripts = GetScriptComponentQueries();
    const Type* scriptType = scripts.GetScriptComponentType();
    // Scripts are tried even when a native type has this name but is not a component. Without a
    // script component type the search is skipped.
    if (Object* script = scriptType ? scripts.FindScriptByClassName(name) : nullptr)
        return AddComponent(gameObject, scriptType, scripts.GetScriptClass(*script), error);

    // Tells a known class that is no component apart from a name nobody knows.
    if (native)
        Refuse(error, "Can't add component because '%s' is not derived from Component.", name);
    else
        Refuse(error, "Can't add component because class '%s' doesn't exist!", name);
    return nullptr;
}

void AddComponents(GameObject& gameObject, const char* firstClassName, ...)
{
    va_list names;
    va_start(names, firstClassName);
    VAddComponents(gameObject, firstClassName, names);
    va_end(names);
}

GameObject* CreateGameObject(const char* name, const char* firstClassName, ...)
{
    GameObject* gameObject = NewGameObject(name, false, 0);
    if (!gameObject)
        return nullptr;
    // Activated before the components are added, so they join an active object.
    gameObject->Activate();
    va_list names;
    va_start(names, firstClassName);
    VAddComponents(*gameObject, firstClassName, names);
    va_end(names);
    return gameObject;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags, const char* firstClassName, ...)
{
    GameObject* gameObject = NewGameObject(name, true, hideFlags);
    if (!gameObject)
        return nullptr;
    // When activation is not asked for, the components are added to an object that this function
    // has not activated.
    if (activate)
        gameObject->Activate();
    va_list names;
    va_start(names, firstClassName);
    VAddComponents(*gameObject, firstClassName, names);
    va_end(names);
    return gameObject;
}

// Does its own creation and a single reset after attaching. It plans no requirements, binds no
// script and takes no separate path for transforms.
Component* AddComponentWithoutChecks(GameObject& gameObject, const Type* type)
{
    Object* object = Object::Produce(Component::GetClassType(), type, 0, kMemBaseObject, kCreateRegistered);
    if (!object)
        return nullptr;
    Component* component = static_cast<Component*>(object);
    gameObject.AddComponentNoNotify(component);
    component->SetHideFlags(gameObject.GetHideFlags());
    gameObject.UpdateSupportedMessages();
    component->Reset();
    component->AfterReset();
    component->AwakeFromLoad(kAwakeFromAdd);
    return component;
}
