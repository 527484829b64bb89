#pragma once
// The native bodies of QuarnEngine.GameObject, Component, Behaviour and
// LayerMask: creation, adding components by managed type, activation, layer,
// lookup by name, and the enabled flags. Bodies on `this` raise
// NullReferenceException (empty message) for a null or destroyed object.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class Component;
class GameObject;

// A new game object with a transform, named "New Game Object" for null.
GameObject* CreateGameObjectWithDefaultName(const char* name);
// Adds a component of the managed type; refusals are logged with the game
// object's id and give null.
Component* AddComponentFromScripting(GameObject& gameObject, ScriptingObjectPtr systemType);

namespace GameObjectExport
{
// QuarnEngine.GameObject
void Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name);
ScriptingObjectPtr Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr systemType);
ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self);
int32_t get_layer(ScriptingObjectPtr self);
void set_layer(ScriptingObjectPtr self, int32_t layer);
void SetActive(ScriptingObjectPtr self, bool value);
// The older name of SetActive: one native each, the same step.
void set_active(ScriptingObjectPtr self, bool value);
bool get_activeSelf(ScriptingObjectPtr self);
bool get_activeInHierarchy(ScriptingObjectPtr self);
ScriptingObjectPtr Find(ScriptingStringPtr name);
// QuarnEngine.Component
ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self);
ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self);
// QuarnEngine.Behaviour
bool get_enabled(ScriptingObjectPtr self);
void set_enabled(ScriptingObjectPtr self, bool value);
bool get_isActiveAndEnabled(ScriptingObjectPtr self);
// QuarnEngine.LayerMask: -1 for a name no layer has; null looks up "".
int32_t NameToLayer(ScriptingStringPtr name);
} // namespace GameObjectExport
