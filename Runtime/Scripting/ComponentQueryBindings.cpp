/*
 * Turns component queries coming from scripts into query records and hands them to the shared
 * search. The Args functions hold the settings of each query, and two groups of callers share
 * them. Those in GameObjectBindings take a native game object and pass failures back through an
 * exception pointer. Those in ComponentQueryInternalCalls first resolve the managed object to its
 * native one and then use the raising form of the search. The fast path builds no record here and
 * goes directly to its own function.
 */
#include "Runtime/Scripting/ComponentQueryBindings.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingGetComponent.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace GameObjectBindings
{
ScriptingGetComponentsArgs GetComponentArgs(GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingGetComponentsArgs args = MakeSingleObjectQuery(gameObject, type);
    // The in-children and in-parent records leave this flag as MakeSingleObjectQuery set it, while
    // GetComponentsInternalArgs takes it from the caller.
    args.useSearchType = true;
    return args;
}

ScriptingGetComponentsArgs GetComponentInChildrenArgs(GameObject& gameObject, ScriptingObjectPtr type, bool includeInactive)
{
    // Sets no direction, so the search runs the way MakeSingleObjectQuery chose; only the parent
    // query overrides it.
    ScriptingGetComponentsArgs args = MakeSingleObjectQuery(gameObject, type);
    args.recursive = true;
    args.includeInactive = includeInactive;
    return args;
}

ScriptingGetComponentsArgs GetComponentInParentArgs(GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingGetComponentsArgs args = MakeSingleObjectQuery(gameObject, type);
    args.recursive = true;
    // Fixed to false because this binding has no includeInactive parameter; a caller that needs
    // inactive parents has to go through GetComponentsInternal with recursive and reverse set.
    args.includeInactive = false;
    args.direction = kSearchParents;
    return args;
}

ScriptingGetComponentsArgs GetComponentsInternalArgs(GameObject& gameObject, ScriptingObjectPtr type, bool useSearchType,
                                                     bool recursive, bool includeInactive, bool reverse,
                                                     ScriptingObjectPtr resultList)
{
    ScriptingGetComponentsArgs args = MakeSingleObjectQuery(gameObject, type);
    // The record starts out as a query for one result, so this must be switched off to collect all
    // matches.
    args.single = false;
    args.resultList = resultList;
    args.recursive = recursive;
    args.includeInactive = includeInactive;
    // With recursive and reverse both true the search goes up through the parents; with reverse
    // false it goes down through the children. The direction is filled in even when recursive is
    // false.
    args.direction = reverse ? kSearchParents : kSearchChildren;
    args.useSearchType = useSearchType;
    return args;
}

ScriptingObjectPtr GetComponentFromType(GameObject& gameObject, ScriptingObjectPtr type, ScriptingExceptionPtr* exception)
{
    return ScriptingGetComponentsOfType(GetComponentArgs(gameObject, type), exception);
}

ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr type)
{
    // Takes no exception pointer, unlike its neighbours, so a caller gets nothing back but the
    // result.
    return ScriptingGetComponentFastPath(gameObject, type);
}

ScriptingObjectPtr GetComponentInChildren(GameObject& gameObject, ScriptingObjectPtr type, bool includeInactive,
                                          ScriptingExceptionPtr* exception)
{
    return ScriptingGetComponentsOfType(GetComponentInChildrenArgs(gameObject, type, includeInactive), exception);
}

ScriptingObjectPtr GetComponentInParent(GameObject& gameObject, ScriptingObjectPtr type, ScriptingExceptionPtr* exception)
{
    return ScriptingGetComponentsOfType(GetComponentInParentArgs(gameObject, type), exception);
}

ScriptingObjectPtr GetComponentsInternal(GameObject& gameObject, ScriptingObjectPtr type, bool useSearchType, bool recursive,
                                         bool includeInactive, bool reverse, ScriptingObjectPtr resultList,
                                         ScriptingExceptionPtr* exception)
{
    return ScriptingGetComponentsOfType(
        GetComponentsInternalArgs(gameObject, type, useSearchType, recursive, includeInactive, reverse, resultList), exception);
}
} // namespace GameObjectBindings

namespace
{
GameObject& NativeGameObject(ScriptingObjectPtr self)
{
    // GetReference raises when the native object is gone, so callers can use the reference without
    // a check of their own.
    return ScriptingObjectOfType<GameObject>(self).GetReference();
}

// The fast path's result goes into the pointer-sized slot just before the
// address the managed caller hands over.
void WriteFastPathResult(void* oneFurtherThanResult, ScriptingObjectPtr result)
{
    // Index -1 steps back one pointer. With 8-byte pointers, an address of 0x1008 puts the result
    // at 0x1000; the address itself is not written.
    reinterpret_cast<ScriptingObjectPtr*>(oneFurtherThanResult)[-1] = result;
}

GameObject& GameObjectOfComponent(ScriptingObjectPtr self)
{
    GameObject* gameObject = ScriptingObjectOfType<Component>(self).GetReference().GetGameObjectPtr();
    // The dereference below relies on this raise not returning. A component whose native object is
    // gone has already raised in GetReference, so this message means only that no game object is
    // attached.
    if (!gameObject)
        Scripting::RaiseNullReferenceExceptionFormatted("%s", "The component is not attached to a game object.");
    return *gameObject;
}
} // namespace

namespace ComponentQueryInternalCalls
{
using namespace GameObjectBindings;

ScriptingObjectPtr GameObjectGetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return ScriptingGetComponentsOfTypeOrRaise(GetComponentArgs(NativeGameObject(self), type));
}

void GameObjectGetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* oneFurtherThanResult)
{
    // The arguments are evaluated before the write, so when resolving self raises, the caller's
    // slot keeps its old content.
    WriteFastPathResult(oneFurtherThanResult, ScriptingGetComponentFastPath(NativeGameObject(self), type));
}

ScriptingObjectPtr GameObjectGetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive)
{
    return ScriptingGetComponentsOfTypeOrRaise(GetComponentInChildrenArgs(NativeGameObject(self), type, includeInactive));
}

ScriptingObjectPtr GameObjectGetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return ScriptingGetComponentsOfTypeOrRaise(GetComponentInParentArgs(NativeGameObject(self), type));
}

ScriptingObjectPtr GameObjectGetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool useSearchType,
                                                   bool recursive, bool includeInactive, bool reverse,
                                                   ScriptingObjectPtr resultList)
{
    // Resolves self before the record is built, so a dead object raises before any search starts
    // or the list is handed on.
    GameObject& gameObject = NativeGameObject(self);
    return ScriptingGetComponentsOfTypeOrRaise(
        GetComponentsInternalArgs(gameObject, type, useSearchType, recursive, includeInactive, reverse, resultList));
}

void ComponentGetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* oneFurtherThanResult)
{
    // Does not use GameObjectOfComponent, because that helper raises with a message and this call
    // raises without one.
    GameObject* gameObject = ScriptingObjectOfType<Component>(self).GetReference().GetGameObjectPtr();
    if (!gameObject)
        Scripting::RaiseNullReferenceException();
    WriteFastPathResult(oneFurtherThanResult, ScriptingGetComponentFastPath(*gameObject, type));
}

void ComponentGetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr resultList)
{
    // GetComponents(type, list) of the component's own game object: not recursive, inactive included.
    ScriptingFillComponentListOfObject(GameObjectOfComponent(self), type, resultList);
}
} // namespace ComponentQueryInternalCalls
