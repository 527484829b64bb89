#pragma once
// The script-facing component queries of game objects and components: the
// query settings of each binding, and the native bodies of their internal
// calls, which take the managed `this` first and raise failures into the
// calling script.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

class GameObject;
struct ScriptingGetComponentsArgs;

namespace GameObjectBindings
{
// The query record of each binding.
ScriptingGetComponentsArgs GetComponentArgs(GameObject& gameObject, ScriptingObjectPtr type);
ScriptingGetComponentsArgs GetComponentInChildrenArgs(GameObject& gameObject, ScriptingObjectPtr type, bool includeInactive);
ScriptingGetComponentsArgs GetComponentInParentArgs(GameObject& gameObject, ScriptingObjectPtr type);
ScriptingGetComponentsArgs GetComponentsInternalArgs(GameObject& gameObject, ScriptingObjectPtr type, bool useSearchType,
                                                     bool recursive, bool includeInactive, bool reverse,
                                                     ScriptingObjectPtr resultList);

ScriptingObjectPtr GetComponentFromType(GameObject& gameObject, ScriptingObjectPtr type, ScriptingExceptionPtr* exception);
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr type);
ScriptingObjectPtr GetComponentInChildren(GameObject& gameObject, ScriptingObjectPtr type, bool includeInactive,
                                          ScriptingExceptionPtr* exception);
ScriptingObjectPtr GetComponentInParent(GameObject& gameObject, ScriptingObjectPtr type, ScriptingExceptionPtr* exception);
ScriptingObjectPtr GetComponentsInternal(GameObject& gameObject, ScriptingObjectPtr type, bool useSearchType, bool recursive,
                                         bool includeInactive, bool reverse, ScriptingObjectPtr resultList,
                                         ScriptingExceptionPtr* exception);
} // namespace GameObjectBindings

// Internal calls. A managed `this` whose native object is gone raises
// NullReferenceException.
namespace ComponentQueryInternalCalls
{
// "QuarnEngine.GameObject::GetComponent(System.Type)"
ScriptingObjectPtr GameObjectGetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type);
// "QuarnEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)": the
// result is written into the pointer-sized slot just before the given address.
void GameObjectGetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* oneFurtherThanResult);
// "QuarnEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)"
ScriptingObjectPtr GameObjectGetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive);
// "QuarnEngine.GameObject::GetComponentInParent(System.Type)"
ScriptingObjectPtr GameObjectGetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type);
// "QuarnEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)"
ScriptingObjectPtr GameObjectGetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool useSearchType,
                                                   bool recursive, bool includeInactive, bool reverse,
                                                   ScriptingObjectPtr resultList);
// "QuarnEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)": on the
// component's game object; none raises NullReferenceException (empty message).
void ComponentGetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* oneFurtherThanResult);
// "QuarnEngine.Component::GetComponentsForListInternal(System.Type,System.Object)":
// the game object's own components into the list.
void ComponentGetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr resultList);
} // namespace ComponentQueryInternalCalls
