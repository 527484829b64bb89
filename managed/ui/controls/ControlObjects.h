#pragma once
// The engine calls the controls make of objects, behaviours, the clock and
// coroutines, each bound once to its internal call.
#include <initializer_list>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine::UI
{
namespace ControlObjects
{
// A parameterless action calling the target's method of that name.
KavexObject* NewAction(KavexObject* target, const char* method);
void DestroyImmediate(Object* object);
bool BehaviourEnabled(Behaviour* behaviour);
void SetBehaviourEnabled(Behaviour* behaviour, bool enabled);
int32_t ScreenHeight();
float UnscaledTime();
// Starts the enumerator as a coroutine of the behaviour.
Coroutine* StartCoroutine(KavexBehaviour* behaviour, KavexObject* enumerator);
void StopCoroutine(KavexBehaviour* behaviour, Coroutine* coroutine);
// A new game object with the name, carrying components of the classes.
GameObject* NewGameObject(KavexString* name, std::initializer_list<KavexClass*> components);
Component* AddComponent(GameObject* gameObject, KavexClass* klass);
int32_t GetLayer(GameObject* gameObject);
void SetLayer(GameObject* gameObject, int32_t layer);
void SetHideFlags(Object* object, int32_t flags);
void SetName(Object* object, KavexString* name);
void SetActive(GameObject* gameObject, bool active);
bool ActiveSelf(GameObject* gameObject);
// A copy of the object, as scripts instantiate one.
Object* Instantiate(Object* original);
// Destroyed at the frame's end.
void Destroy(Object* object);
// The object's first component of the class (or a subclass), else null.
Component* FindComponent(GameObject* gameObject, KavexClass* klass);
// The object's component of the class, added when it has none.
Component* GetOrAddComponent(GameObject* gameObject, KavexClass* klass);
} // namespace ControlObjects
} // namespace QuarnEngine::UI
