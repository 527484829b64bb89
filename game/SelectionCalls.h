#pragma once
// The engine calls of the selection, gesture and line components: component
// lookups up and down the hierarchy, copies, destruction and errors, each
// through its managed method or extern.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace Game
{
// GetComponentInParent / GetComponentInChildren (System.Type) of the
// component's game object: the first one on the object itself, then up its
// parents, or down its children (active ones only).
QuarnEngine::Component* ComponentInParentOfType(QuarnEngine::Component* component, KavexClass* klass);
QuarnEngine::Component* ComponentInChildrenOfType(QuarnEngine::Component* component, KavexClass* klass);
template <class T>
T* ComponentInParent(QuarnEngine::Component* component)
{
    return static_cast<T*>(ComponentInParentOfType(component, gKavexClassSlot<T>));
}
template <class T>
T* ComponentInChildren(QuarnEngine::Component* component)
{
    return static_cast<T*>(ComponentInChildrenOfType(component, gKavexClassSlot<T>));
}

bool IsActiveAndEnabled(QuarnEngine::Behaviour* behaviour);
// Object.Instantiate of the original, as it is or placed.
QuarnEngine::Object* CopyOf(QuarnEngine::Object* original);
QuarnEngine::Object* CopyOfAt(QuarnEngine::Object* original, QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation);
// Object.Destroy: carried out by the engine after the current update.
void DestroyLater(QuarnEngine::Object* object);
// The method the class itself declares (found once by the caller) and the
// most derived override of it on the target, called.
KavexMethod* DeclaredMethod(KavexClass* declaringClass, const char* name, int32_t parameterCount);
void CallOverride(KavexObject* target, KavexMethod* declared, void** arguments);
// Application.OpenURL: the system's one URL policy decides what opens.
void OpenAddress(KavexString* address);
// Debug.LogError of "<text> (<object name>)".
void LogErrorNaming(QuarnEngine::Object* context, const char* text);
} // namespace Game
