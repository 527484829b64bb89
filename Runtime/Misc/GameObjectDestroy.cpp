/*
 * Decides whether an object may be destroyed at once and carries the destruction out.
 * CanDestroyObject and DestroyObjectUnchecked each sort the object by kind, and
 * DestroyObjectChecked runs the second only if the first agrees. A component is deactivated, told,
 * unlinked from its owner and deleted alone. A game object takes its whole subtree along in
 * passes: look for running activations, deactivate, mark, detach, collect, then delete in one
 * batch. Callbacks run between these steps may destroy objects themselves, so instance ids are
 * kept and resolved again afterwards. The activation state bits of the game objects are what the
 * checks share.
 */
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Scripting/ScriptComponentQueries.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/GameObjectUtility";
// The low four bits of the activation state; one set bit is enough to count as being in an
// activation. kParentWalkingChildren is the subset 1 | 4 = 5, so a state of 2 blocks the
// destruction of the object itself but not, through the parent test, that of its children.
constexpr uint32_t kActivationPhaseMask = 15;
// Bits 0 and 2: a parent walking its children while activating or deactivating.
constexpr uint32_t kParentWalkingChildren = 1 | 4;
constexpr uint64_t kDestroyListGrowth = 256;

const char* const kMultipleDestruction = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectInActivation = "Cannot destroy GameObject while it is being activated or deactivated.";

GameObjectDestroyHook gDestroyHook = nullptr;

// The line comes in as an argument because __LINE__ expands where it is written: each message then
// points at the check that raised it. Without a context object the entry carries instance id 0.
void LogDestroyError(const char* message, const Object* context, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    entry.instanceID = context ? context->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}

bool IsInActivation(const GameObject& gameObject)
{
    return (gameObject.GetActivationState() & kActivationPhaseMask) != 0;
}

bool IsBeingDestroyed(const GameObject& gameObject)
{
    return (gameObject.GetActivationState() & GameObject::kBeingDestroyed) != 0;
}

bool IsImmediateDestructionRestricted()
{
    return (GetMessageRestrictionFlags() & kRestrictImmediateDestruction) != 0;
}

// The game objects of a transform's children, as ids: the calls made while
// walking a subtree may destroy parts of it.
void CollectChildIDs(const GameObject& gameObject, dynamic_array<int32_t>& out)
{
    const Transform* transform = gameObject.GetTransformPtr();
    // An object without a transform has no children to report, and the output array stays as it
    // was.
    if (!transform)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        const Transform* child = transform->GetChild(i);
        if (child && child->GetGameObjectPtr())
            out.push_back(child->GetGameObjectPtr()->GetInstanceID());
    }
}

// Gives null both when the id no longer resolves and when it resolves to something other than a
// game object, so one test covers both for the callers.
GameObject* GameObjectFromInstanceID(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object && object->Is<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
}

// A script component is named by its script class, as in "Player (Script)", but only while it has
// a managed instance; otherwise the native type name is used.
core::string DescribeComponent(const Component& component)
{
    const ScriptComponentQueries& scripts = GetScriptComponentQueries();
    core::string text;
    if (IsScriptComponent(component) && scripts.HasManagedInstance(component))
    {
        text.assign(scripts.GetClassName(scripts.GetComponentScriptClass(component)));
        text += " (Script)";
        return text;
    }
    text.assign(component.GetType()->GetName());
    return text;
}

// The first test that fails logs its message and ends the check, so one refusal gives one log
// entry. Nothing is changed on the component, whatever the answer.
bool CanDestroyComponent(Component& component, bool skipRequirementCheck)
{
    if (IsScriptComponent(component) && GetScriptComponentQueries().IsBeingDestroyed(component))
    {
        LogDestroyError(kMultipleDestruction, &component, __LINE__);
        return false;
    }
    // A component without an owner passes here, before the restriction, activation and requirement
    // tests are reached.
    GameObject* gameObject = component.GetGameObjectPtr();
    if (!gameObject)
        return true;
    if (IsImmediateDestructionRestricted())
    {
        LogDestroyError("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or "
                 "OnValidate. You must use Destroy instead.",
                 &component, __LINE__);
        return false;
    }
    if (IsBeingDestroyed(*gameObject))
    {
        LogDestroyError(kMultipleDestruction, &component, __LINE__);
        return false;
    }
    if (IsInActivation(*gameObject))
    {
        LogDestroyError("Cannot destroy Component while GameObject is being activated or deactivated.", &component, __LINE__);
        return false;
    }
    const bool isTransform = component.Is<Transform>();
    if (!skipRequirementCheck)
    {
        core::string reason;
        // A plain Transform is already refused inside this call, with its own text. For a type
        // derived from Transform, handing over Transform as the ignored base leaves out
        // requirements that Transform itself meets, so that the refusal below gives the reason
        // instead of a list of dependents.
        if (!CanRemoveComponent(component, isTransform ? Transform::GetClassType() : nullptr, reason))
        {
            LogDestroyError(reason.c_str(), &component, __LINE__);
            return false;
        }
    }
    // Reached when the requirement check was skipped, or for a type derived from Transform.
    // Skipping that check therefore does not lift the ban on removing a transform from its game
    // object.
    if (isTransform)
    {
        const char* className = component.GetType()->GetName();
        const core::string message = Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                                            "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                                            className, gameObject->GetName(), className);
        LogDestroyError(message.c_str(), &component, __LINE__);
        return false;
    }
    return true;
}

bool CanDestroyGameObject(GameObject& gameObject)
{
    if (IsImmediateDestructionRestricted())
    {
        LogDestroyError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or "
                 "OnValidate. You must use Destroy instead.",
                 &gameObject, __LINE__);
        return false;
    }
    if (IsBeingDestroyed(gameObject))
    {
        LogDestroyError(kMultipleDestruction, &gameObject, __LINE__);
        return false;
    }
    if (IsInActivation(gameObject))
    {
        LogDestroyError(kGameObjectInActivation, &gameObject, __LINE__);
        return false;
    }
    // The object can be idle while its parent is in the middle of a loop over its children, and
    // removing a child would change the list under that loop. Only the direct parent is looked at:
    // a parent state of 4 refuses (4 & 5 = 4), a state of 8 does not (8 & 5 = 0).
    const Transform* transform = gameObject.GetTransformPtr();
    const Transform* parent = transform ? transform->GetParent() : nullptr;
    const GameObject* parentObject = parent ? parent->GetGameObjectPtr() : nullptr;
    if (parentObject && (parentObject->GetActivationState() & kParentWalkingChildren) != 0)
    {
        LogDestroyError("Cannot destroy GameObject while it's parent is being activated or deactivated.", &gameObject, __LINE__);
        return false;
    }
    return true;
}

// Runs no permission checks; those belong to CanDestroyComponent. The component stays in its
// owner's list until both notifications are over, so code run by them still finds it there.
void DestroyComponent(Component& component, int32_t flags)
{
    (void)flags; // the activity test of this build has no variants
    const int32_t instanceID = component.GetInstanceID();
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject && gameObject->IsActive())
    {
        component.Deactivate(1);
        // Deactivation can end in the destruction of this very component. Comparing the id lookup
        // with the address tells so without reading the component, which may be freed memory by
        // now.
        if (Object::IDToPointer(instanceID) != &component)
            return;
    }
    component.WillDestroyComponent();
    if (Object::IDToPointer(instanceID) != &component)
        return;
    // The owner is fetched anew because the pointer read at the top predates both notifications.
    gameObject = component.GetGameObjectPtr();
    if (gameObject)
    {
        const int32_t index = gameObject->GetComponentIndex(&component);
        // A component its owner does not list is reported, and the deletion still goes ahead.
        if (index < 0)
            LogDestroyError("Component Removing internal failure", &component, __LINE__);
        else
            gameObject->RemoveComponentAtIndex(index);
    }
    DestroySingleObject(&component);
}

// Marks the subtree as being destroyed; returns how many objects it holds.
uint64_t MarkSubtree(GameObject& gameObject)
{
    // Tested again although DestroyGameObject scanned the subtree, because deactivation and the
    // hook have run code since. Zero can only mean refusal: an accepted object counts at least
    // itself.
    if (IsInActivation(gameObject))
    {
        LogDestroyError(kGameObjectInActivation, &gameObject, __LINE__);
        return 0;
    }
    // The hook sees each object before its WillDestroyGameObject call, and a parent before its
    // children, while the hierarchy is still linked.
    if (gDestroyHook)
        gDestroyHook(gameObject);
    gameObject.WillDestroyGameObject();
    uint64_t count = static_cast<uint64_t>(gameObject.GetComponentCount()) + 1;

    dynamic_array<int32_t> children(kMemTempAlloc);
    CollectChildIDs(gameObject, children);
    for (const int32_t id : children)
    {
        // A child destroyed by the calls made for an earlier sibling no longer resolves and adds
        // nothing to the count.
        if (GameObject* child = GameObjectFromInstanceID(id))
            count += MarkSubtree(*child);
    }
    return count;
}

void AppendForDeletion(Object& object, dynamic_array<Object*>& list)
{
    // Capacity grows by a fixed step instead of doubling: a full list of 7 goes to 263.
    // DestroyGameObject reserves the marked count beforehand, so this is needed only if more
    // objects turn up than were counted.
    if (list.size() == list.capacity())
        list.reserve(list.capacity() + kDestroyListGrowth);
    // The tie to the persistent manager is cut before the object is queued, so the batch deletes
    // objects that are no longer registered as persistent.
    if (object.IsPersistent())
    {
        GetPersistentManager().MakeObjectUnpersistent(object.GetInstanceID(), 1);
        object.SetIsPersistent(false);
    }
    list.push_back(&object);
}

// Children before their parent; a game object's components before itself.
void CollectSubtree(GameObject& gameObject, dynamic_array<Object*>& list)
{
    if (IsInActivation(gameObject))
    {
        LogDestroyError(kGameObjectInActivation, &gameObject, __LINE__);
        return;
    }
    // For a root with one child the list reads: child's components, child, root's components,
    // root. The recursion has to come before the two appends below to keep that order.
    if (const Transform* transform = gameObject.GetTransformPtr())
    {
        for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            const Transform* child = transform->GetChild(i);
            if (child && child->GetGameObjectPtr())
                CollectSubtree(*child->GetGameObjectPtr(), list);
        }
    }
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Component* component = gameObject.GetComponentPairAtIndex(i).component)
            AppendForDeletion(*component, list);
    }
    AppendForDeletion(gameObject, list);
}

// Whether an activation walk is under way somewhere in the subtree.
bool IsSubtreeInActivation(const GameObject& gameObject)
{
    if (IsInActivation(gameObject))
        return true;
    const Transform* transform = gameObject.GetTransformPtr();
    if (!transform)
        return false;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        const Transform* child = transform->GetChild(i);
        if (child && child->GetGameObjectPtr() && IsSubtreeInActivation(*child->GetGameObjectPtr()))
            return true;
    }
    return false;
}

void DestroyGameObject(GameObject& gameObject)
{
    // An object whose activation walk is on the stack must outlive it, and so
    // must the ancestors its transform points at: refuse the whole subtree
    // rather than free a parent under a live child.
    if (IsSubtreeInActivation(gameObject))
    {
        LogDestroyError(kGameObjectInActivation, &gameObject, __LINE__);
        return;
    }
    // Taken before Deactivate, since the object may not be readable afterwards.
    const int32_t instanceID = gameObject.GetInstanceID();
    gameObject.Deactivate(2);
    // Deactivation callbacks may have destroyed it already.
    if (GameObjectFromInstanceID(instanceID) != &gameObject)
        return;

    // Marking walks the hierarchy through the transforms, so it has to come before the detach. The
    // count serves to size the list below.
    const uint64_t count = MarkSubtree(gameObject);

    if (Transform* transform = gameObject.GetTransformPtr())
    {
        // Only a root that is not persistent leaves the scene by this call; a child goes straight
        // to the detach. The parent is read first because the detach follows.
        if (!transform->GetParent() && !transform->IsPersistent())
            transform->LeaveSceneForDestroy();
        transform->DetachForDestroy();
    }
    if (count == 0)
        return;

    dynamic_array<Object*> list(kMemTempAlloc);
    // A root with 3 components and a child with 2 give (3 + 1) + (2 + 1) = 7 slots, so the usual
    // case fills the list without reallocating.
    list.reserve(count);
    CollectSubtree(gameObject, list);
    BatchDeleteObjects::DeleteObjects(list.data(), list.size());
}
} // namespace

// Tells whether the component can leave its owner without breaking another component's
// requirements. On success the text is emptied. For a component that has no owner, or that its
// owner does not list, the answer is false and the text is left untouched.
bool CanRemoveComponent(const Component& component, const Type* ignoredBase, core::string& text)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    if (!gameObject || gameObject->GetComponentIndex(&component) < 0)
        return false;
    // An exact type comparison: types derived from Transform go on to the scan below.
    if (component.GetType() == Transform::GetClassType())
    {
        text = Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on "
                      "the game object instead. Destroying the transform component is not allowed.",
                      gameObject->GetName());
        return false;
    }

    const ScriptComponentQueries& scripts = GetScriptComponentQueries();
    const bool isScript = IsScriptComponent(component);
    const ScriptingClassPtr scriptClass = isScript ? scripts.GetComponentScriptClass(component) : nullptr;
    const Type* componentType = component.GetType();
    core::string dependents;
    int32_t likeCount = 0;
    // One pass gathers two things: the names of components with a requirement this one meets, and
    // the number of components like this one, itself included.
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const Component* entry = gameObject->GetComponentPairAtIndex(i).component;
        if (!entry)
            continue;
        const Component& other = *entry;
        for (const Type* required : GetRequiredComponents(other.GetType()))
        {
            // A requirement matters if this component's type satisfies it, directly or through a
            // base type, and the ignored base does not satisfy it too.
            if (!componentType->IsDerivedFrom(required) || (ignoredBase && ignoredBase->IsDerivedFrom(required)))
                continue;
            if (!dependents.empty())
                dependents += ", ";
            dependents += other.GetType()->GetName();
            // One match is enough; going on would list the same dependent twice when it has
            // several requirements met by this component.
            break;
        }
        // Script components are compared by script class rather than native type, so a different
        // script on the same object does not count as a replacement.
        if (isScript)
            likeCount += IsScriptComponent(other) && scripts.GetComponentScriptClass(other) == scriptClass ? 1 : 0;
        else
            likeCount += other.GetType() == componentType ? 1 : 0;
    }
    // The count includes the component itself, so 2 means that another of its kind remains to
    // satisfy the dependents. With one A and a B that requires A the count is 1 and removal is
    // refused; with two As it is 2 and either may go.
    if (!dependents.empty() && likeCount < 2)
    {
        text = Format("Can't remove %s because %s depends on it", DescribeComponent(component).c_str(), dependents.c_str());
        return false;
    }
    text.assign("");
    return true;
}

// Null passes, as does an object that is neither a component nor a game object: only those two
// kinds have conditions to meet.
bool CanDestroyObject(Object* object, bool skipRequirementCheck)
{
    if (!object)
        return true;
    if (object->Is<Component>())
        return CanDestroyComponent(*static_cast<Component*>(object), skipRequirementCheck);
    if (object->Is<GameObject>())
        return CanDestroyGameObject(*static_cast<GameObject*>(object));
    return true;
}

void DestroyObjectUnchecked(Object* object, int32_t flags)
{
    // Null is accepted quietly, which matches CanDestroyObject letting it through.
    if (!object)
        return;
    if (object->Is<Component>())
        DestroyComponent(*static_cast<Component*>(object), flags);
    else if (object->Is<GameObject>())
        DestroyGameObject(*static_cast<GameObject*>(object));
    else
        DestroySingleObject(object);
}

// Skipping the requirement check leaves the other tests in force. A refusal has been logged by the
// time this returns, and the object is left alone.
void DestroyObjectChecked(Object* object, bool skipRequirementCheck)
{
    if (CanDestroyObject(object, skipRequirementCheck))
        DestroyObjectUnchecked(object, 0);
}

// A separate test on the hide flags, not part of CanDestroyObject, so a caller that wants it has
// to ask for it. Null counts as allowed.
bool IsDestructionAllowedNow(Object* object)
{
    if (!object || (object->GetHideFlags() & kHideFlagNotDestroyable) == 0)
        return true;
    const core::string message = Format("Destroying object \"%s\" is not allowed at this time.", object->GetName());
    LogDestroyError(message.c_str(), object, __LINE__);
    return false;
}

// There is a single slot: a new hook replaces the previous one, and null turns the call in
// MarkSubtree off.
void SetGameObjectDestroyHook(GameObjectDestroyHook hook)
{
    gDestroyHook = hook;
}

void ResetGameObjectDestroyHookForTests()
{
    gDestroyHook = nullptr;
}
