/*
 * Declares the managed classes that the component-query tests look up by name, and gives them
 * static methods that forward straight to the internal calls. The script classes form a small
 * hierarchy: one derives from another, one implements the interface, and one is unrelated to both.
 * The probe class sits in an image of its own, so that it is found as an engine class, yet it
 * implements the same interface.
 */
#include "tests/Runtime/Scripting/ComponentQueryTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ComponentQueryBindings.h"

namespace QueryTests
{
KavexObject* Caller::GetComponent(KavexObject* gameObject, KavexObject* type)
{
    return ComponentQueryInternalCalls::GameObjectGetComponent(gameObject, type);
}

KavexObject* Caller::GetComponentFastPath(KavexObject* gameObject, KavexObject* type)
{
    // The call gets the address of the second slot and the answer is read from the first, one
    // pointer before it. Both slots start as null, so a call that writes nothing there returns
    // null.
    KavexObject* result[2] = {nullptr, nullptr};
    ComponentQueryInternalCalls::GameObjectGetComponentFastPath(gameObject, type, &result[1]);
    return result[0];
}

KavexObject* Caller::GetComponents(KavexObject* gameObject, KavexObject* type, KavexObject* list)
{
    return ComponentQueryInternalCalls::GameObjectGetComponentsInternal(gameObject, type, true, false, true, false, list);
}

void Caller::GetComponentsOfComponent(KavexObject* component, KavexObject* type, KavexObject* list)
{
    ComponentQueryInternalCalls::ComponentGetComponentsForListInternal(component, type, list);
}


// The interface has void as its parent, unlike the classes, which name a managed base.
KX_CLASS(kImage, "QueryTests", "ITarget", ITarget, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
KX_END()

KX_CLASS(kImage, "QueryTests", "Seeker", Seeker, QuarnEngine::KavexBehaviour)
KX_END()

KX_CLASS(kImage, "QueryTests", "SubSeeker", SubSeeker, Seeker)
KX_END()

KX_CLASS(kImage, "QueryTests", "Other", Other, QuarnEngine::KavexBehaviour)
KX_END()

KX_CLASS(kImage, "QueryTests", "Targeted", Targeted, QuarnEngine::KavexBehaviour)
    kx.Implements<ITarget>();
KX_END()

KX_CLASS(kImage, "QueryTests", "Caller", Caller, KavexObject)
    KX_STATIC(GetComponent)
    KX_STATIC(GetComponentFastPath)
    KX_STATIC(GetComponents)
    KX_STATIC(GetComponentsOfComponent)
KX_END()

KX_CLASS(kProbeImage, "QuarnEngine", "QueryProbe", QuarnEngine::QueryProbe, QuarnEngine::Component)
    kx.Implements<ITarget>();
KX_END()
} // namespace QueryTests
