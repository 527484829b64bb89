#pragma once
// The engine calls the event package makes of game objects and components,
// each bound once to its internal call.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace QuarnEngine::UI
{
// Present: neither missing nor destroyed (engine-object truth).
inline bool IsPresentObject(const Object* object)
{
    return object && object->m_CachedPtr;
}

// Engine-object equality: a destroyed object equals none.
inline bool SameEngineObject(const Object* lhs, const Object* rhs)
{
    return (IsPresentObject(lhs) ? lhs : nullptr) == (IsPresentObject(rhs) ? rhs : nullptr);
}

GameObject* GameObjectOfComponent(Component* component);
Transform* TransformOfGameObject(GameObject* gameObject);
Transform* ParentOfTransform(Transform* transform);
bool IsActiveInHierarchy(GameObject* gameObject);
KavexString* NameOfObject(Object* object);
// Appends the object's components of the class to the list: on the object
// alone (inactive objects included), or on it and its active ancestors,
// nearest first.
void ComponentsOfGameObject(GameObject* gameObject, KavexClass* klass, System::Collections::Generic::List<KavexObject*>* list);
void ComponentsInParents(GameObject* gameObject, KavexClass* klass, System::Collections::Generic::List<KavexObject*>* list);
// The same on the object and its active descendants.
void ComponentsInChildren(GameObject* gameObject, KavexClass* klass, System::Collections::Generic::List<KavexObject*>* list);
} // namespace QuarnEngine::UI
