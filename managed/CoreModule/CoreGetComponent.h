#pragma once
// The generic GetComponent of scripts, as compiled managed code has it: the
// result slot on the caller's stack, the fast-path extern called through its
// call site with the type of T (looked up once per class slot) and the
// address one past the slot, into which the engine writes the component.
//
//     Light* light = QuarnEngine::GetComponent<Light>(gameObject);
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"

namespace QuarnEngine
{
template <class T, class Owner>
T* GetComponent(Owner* owner)
{
    static_assert(std::is_same_v<Owner, GameObject> || std::is_base_of_v<Component, Owner>);
    using Declaring = std::conditional_t<std::is_same_v<Owner, GameObject>, GameObject, Component>;
    static const KavexInternalCallSite<void(Declaring*, KavexTypeObject*, void*)> site(&gKavexClassSlot<Declaring>,
                                                                                    "GetComponentFastPath", 2);
    // A domain set-up replaces the class; its Type object is then looked up again.
    static KavexClass* typeClass = nullptr;
    static KavexTypeObject* type = nullptr;
    if (typeClass != gKavexClassSlot<T>) [[unlikely]]
    {
        typeClass = gKavexClassSlot<T>;
        type = static_cast<KavexTypeObject*>(KavexClassGetSystemType(typeClass));
    }
    struct
    {
        T* result;
        void* end;
    } slot{nullptr, nullptr};
    site(owner, type, &slot.end);
    return slot.result;
}
} // namespace QuarnEngine
