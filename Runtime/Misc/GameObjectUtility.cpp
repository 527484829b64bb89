/*
 * Answers questions about game objects and their hierarchy, sends a message to the active ones and
 * builds readable names for log texts. Functions that take any object first reduce it to a game
 * object through GameObjectOf, and a null from there runs through to a null or empty result.
 * Script classes are reached only through the ScriptComponentQueries interface. The one piece of
 * state kept here is the camera type with its enabled test, which SetMainCameraClass must supply
 * before FindMainCamera can find anything.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Scripting/ScriptComponentQueries.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr uint16_t kMainCameraTag = 5;

const Type* gCameraType = nullptr;
CameraEnabledQuery gCameraEnabled = nullptr;

// Null stands for a null input, a component without an owner and any other kind of object alike,
// so callers test only the result.
const GameObject* GameObjectOf(const Object* object)
{
    if (!object)
        return nullptr;
    if (object->Is<GameObject>())
        return static_cast<const GameObject*>(object);
    if (object->Is<Component>())
        return static_cast<const Component*>(object)->GetGameObjectPtr();
    return nullptr;
}

void CollectInChildren(const GameObject& gameObject, uint32_t flags, const Type* type, dynamic_array<Component*>& out)
{
    // The activity test covers this object's own components alone. Matches are appended in
    // component order, a parent's before its children's.
    if ((flags & kComponentsIncludeInactive) != 0 || gameObject.IsActive())
    {
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component& component = gameObject.GetComponentAtIndex(i);
            if (component.IsDerivedFrom(type))
                out.push_back(&component);
        }
    }
    // Children are walked even under an inactive parent: they answer for themselves.
    const Transform* transform = gameObject.GetTransformPtr();
    if (!transform)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (const GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
            CollectInChildren(*child, flags, type, out);
    }
}

// Recurses to the root before writing, so names come out from the top down: C under B under A
// gives "A/B/C". A root adds no slash.
void AppendPath(const Transform& transform, core::string& path)
{
    if (const Transform* parent = transform.GetParent())
    {
        AppendPath(*parent, path);
        path += "/";
    }
    path += transform.GetName();
}
}

// The search starts at the object itself, then climbs; the nearest match wins and inactive objects
// are not skipped. A transform without a game object ends it.
Component* GetComponentInParent(const GameObject& gameObject, const Type* type)
{
    for (const Transform* level = gameObject.GetTransformPtr(); level; level = level->GetParent())
    {
        const GameObject* owner = level->GetGameObjectPtr();
        if (!owner)
            return nullptr;
        if (Component* found = owner->QueryComponentByType(type))
            return found;
    }
    return nullptr;
}

void GetComponentsInChildren(const GameObject& gameObject, uint32_t flags, const Type* type, dynamic_array<Component*>& out)
{
    // The output array is appended to and not cleared, so results of several calls can gather in
    // it. A null type adds nothing.
    if (!type)
        return;
    CollectInChildren(gameObject, flags, type, out);
}

Component* FindComponentByTypeAndScript(const GameObject& gameObject, const Type* type, const Object* script)
{
    if (!type)
        return nullptr;
    const ScriptComponentQueries& queries = GetScriptComponentQueries();
    const Type* scriptComponentType = queries.GetScriptComponentType();
    // The script argument counts only when the script component type itself is asked for; for
    // another type it is ignored and the plain lookup answers.
    if (!scriptComponentType || type != scriptComponentType)
        return gameObject.QueryComponentByType(type);
    if (!script)
        return nullptr;
    const ScriptingClassPtr scriptClass = queries.GetScriptClass(*script);
    if (!scriptClass)
        return nullptr;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        // Filters first, so that the script class is asked only of script components.
        if (!component.IsDerivedFrom(scriptComponentType))
            continue;
        const ScriptingClassPtr componentClass = queries.GetComponentScriptClass(component);
        // A component whose class derives from the wanted one matches too, and the first in
        // component order is returned.
        if (componentClass && queries.ClassIsSubclassOf(componentClass, scriptClass))
            return &component;
    }
    return nullptr;
}

Transform* GetTransformOfObject(Object* object)
{
    const GameObject* gameObject = GameObjectOf(object);
    return gameObject ? gameObject->GetTransformPtr() : nullptr;
}

// Both values are needed: with either one null, FindMainCamera returns null.
void SetMainCameraClass(const Type* cameraType, CameraEnabledQuery isEnabled)
{
    gCameraType = cameraType;
    gCameraEnabled = isEnabled;
}

void ResetMainCameraClassForTests()
{
    SetMainCameraClass(nullptr, nullptr);
}

Component* FindMainCamera()
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (!lists || !gCameraType || !gCameraEnabled)
        return nullptr;
    // The list is circular and its head is a marker without a game object of interest, so the walk
    // ends on coming back to it; an empty list points at itself.
    for (GameObjectListNode* node = lists->tagged.next; node != &lists->tagged; node = node->next)
    {
        const GameObject* gameObject = node->owner;
        if (!gameObject || gameObject->GetTag() != kMainCameraTag)
            continue;
        Component* camera = gameObject->QueryComponentByType(gCameraType);
        // A tagged object whose camera is missing or disabled does not end the search; a later one
        // may still qualify.
        if (camera && gCameraEnabled(*camera))
            return camera;
    }
    return nullptr;
}

void SendMessageToActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    // Receivers may destroy objects: hold ids and resolve each one when its turn comes.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(GameObject::GetClassType(), ids);
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (!object || !object->Is<GameObject>())
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        // Activity is tested when the object's turn comes, so one deactivated by an earlier
        // receiver is passed over. Objects created during the loop have no id in the list and get
        // no message.
        if (gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}

void ResetAndAwakeObject(Object& object)
{
    // The order matters: AwakeFromLoad comes last so that it works on the values the reset has put
    // in place.
    object.Reset();
    object.AfterReset();
    object.AwakeFromLoad(0);
}

// A script Player in namespace Game on an object named Hero gives "Hero (Game.Player)", or "Hero
// (Player)" without a namespace. Null gives the text "null".
core::string GetObjectDescription(const Object* object)
{
    core::string text;
    if (!object)
    {
        text.assign("null");
        return text;
    }
    text.assign(object->GetName());
    // A script object is named by its script's class, "Namespace.Class".
    const ScriptComponentQueries& scripts = GetScriptComponentQueries();
    const Type* scriptType = scripts.GetScriptComponentType();
    // The cast to Component is valid only because the type test before it has passed. A script
    // component without a class falls through to the native type name.
    ScriptingClassPtr scriptClass = scriptType && object->IsDerivedFrom(scriptType)
                                        ? scripts.GetComponentScriptClass(static_cast<const Component&>(*object))
                                        : nullptr;
    if (scriptClass)
    {
        const char* nameSpace = scripts.GetClassNamespace(scriptClass);
        text += " (";
        if (nameSpace && nameSpace[0])
        {
            text += nameSpace;
            text += ".";
        }
        text += scripts.GetClassName(scriptClass);
        text += ")";
        return text;
    }
    text += " (QuarnEngine.";
    text += object->GetType()->GetName();
    text += ")";
    return text;
}

// The path is empty when the object leads to no game object or no transform.
core::string GetHierarchyPath(const Object* object)
{
    core::string path;
    const GameObject* gameObject = GameObjectOf(object);
    const Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (transform)
        AppendPath(*transform, path);
    return path;
}

core::string GetHierarchyPathDescription(const Object* object)
{
    const core::string path = GetHierarchyPath(object);
    core::string text;
    // Returns nothing rather than a label around empty quotes, so callers can append the result as
    // it is.
    if (path.empty())
        return text;
    text.assign("Scene hierarchy path \"");
    text += path;
    text += "\"";
    return text;
}
