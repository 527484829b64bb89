#pragma once
// Adding components to game objects at run time: the rule checks (conflicts,
// duplicates, abstract classes, scripts), the required components added first,
// then creation, attachment, reset and wake-up in dependency order. Refusals
// are reported through the optional error text only; the operations that take
// class names log them.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class Component;
class GameObject;
struct Type;

// The component of the requested class, or null. A refusal changes nothing.
Component* AddComponent(GameObject& gameObject, const Type* type, ScriptingClassPtr scriptClass, core::string* error);
// A native class name (with or without "QuarnEngine."), else a script's class name.
Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error);
// Names end with a null; each refusal is logged and the next name follows.
void AddComponents(GameObject& gameObject, const char* firstClassName, ...);
// A new, reset, awake and active game object with the named components.
GameObject* CreateGameObject(const char* name, const char* firstClassName, ...);
// As CreateGameObject, with hide flags set at once and activation only when asked.
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags, const char* firstClassName, ...);

// Restores a missing component without checks and without messages.
Component* AddComponentWithoutChecks(GameObject& gameObject, const Type* type);
// A registered, reset component of the class, or null with a reason.
Component* CreateComponentObject(const Type* type, core::string* error);
