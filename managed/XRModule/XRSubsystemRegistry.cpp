// The script-side mirror of the XR subsystem registry: the native manager
// fills and clears these lists through the static methods below, and each
// listed object holds the address of its native descriptor or instance
// (zero once that is gone).
#include "managed/XRModule/XRModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// Null until the static constructor of the owning class has run. The methods below use the lists
// without a null check, so that constructor must come before any call that touches them.
ObjectList* Internal_SubsystemDescriptors::s_IntegratedSubsystemDescriptors = nullptr;
ObjectList* Internal_SubsystemDescriptors::s_StandaloneSubsystemDescriptors = nullptr;
ObjectList* Internal_SubsystemInstances::s_IntegratedSubsystems = nullptr;
ObjectList* Internal_SubsystemInstances::s_StandaloneSubsystems = nullptr;
// Unlike the lists, the event fields have no set-up step: null is simply the state with no handler
// attached.
System::Delegate* SubsystemManager::s_ReloadSubsytemsStarted = nullptr;
System::Delegate* SubsystemManager::s_ReloadSubsytemsCompleted = nullptr;

// Forwards to native code. The target is "this", while the argument is the wrapper to be recorded;
// Internal_InitializeManagedInstance passes the same object for both.
void IntegratedSubsystem::SetHandle(IntegratedSubsystem* instance)
{
    // A function-local static, so the call site is built once, on the first call. The count 1
    // leaves out "this": the C++ signature has two pointers, but the registered method has one
    // parameter.
    static const KavexInternalCallSite<void(IntegratedSubsystem*, IntegratedSubsystem*)> site(&gKavexClassSlot<IntegratedSubsystem>,
                                                                                             "SetHandle", 1);
    site(this, instance);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
// Members the module's own classes and the engine reach: the "assembly" access.
constexpr uint32_t kInternalMember = 0x3;
constexpr uint32_t kPrivateMethod = 0x1;

// The new list is held by nothing but the return value, so the static constructors store it in a
// static field at once.
ObjectList* NewList()
{
    return static_cast<ObjectList*>(KavexObjectNew(gKavexClassSlot<ObjectList>));
}

struct IntegratedSubsystemDescriptorMembers : IntegratedSubsystemDescriptor
{
    // A plain store without a write barrier, because the value is a native address and not a
    // managed object the collector has to follow.
    void set_ptr(void* pointer) { m_Ptr = pointer; }
};

struct SubsystemDescriptorMembers : SubsystemDescriptor
{
    KavexString* get_id() { return m_Id; }
    // The id is a managed string, so the store goes through the write barrier to let the collector
    // see the new reference.
    void set_id(KavexString* id) { KavexGCWriteBarrier(&m_Id, id); }
};

// The descriptor's own set_ptr, found through the interface every managed descriptor implements.
void SetDescriptorPointer(KavexObject* descriptor, void* pointer)
{
    // Looked up once and kept. It takes the first method the interface reports, which is set_ptr
    // because the interface declares nothing else; adding another method to it would make this
    // choice depend on order.
    static KavexMethod* const interfaceMethod = [] {
        void* iterator = nullptr;
        return KavexClassGetMethods(gKavexClassSlot<ISubsystemDescriptorImpl>, &iterator);
    }();
    // A null descriptor yields a null method and so ends in the same InvalidCastException as an
    // object that does not implement the interface.
    KavexMethod* method = descriptor ? KavexObjectGetVirtualMethod(descriptor, interfaceMethod) : nullptr;
    if (!method)
        CorlibRaise("InvalidCastException", "The descriptor is no ISubsystemDescriptorImpl.");
    // The runtime expects the address of a value argument, so the entry is &pointer and not
    // pointer itself.
    void* arguments[] = {&pointer};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(method, descriptor, arguments, &exception);
    // The invoke reports a managed exception through the out parameter. Raising it again stops the
    // caller, which would otherwise go on to list a descriptor whose pointer was not set.
    if (exception)
        KavexRaiseException(exception);
}

// Compares references, not ids: two descriptor objects with the same id count as different. The
// search is linear in the length of the list.
bool Contains(ObjectList* list, KavexObject* item)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i) == item)
            return true;
    return false;
}

// A null passes through unchanged, so callers must test the result. An object of another class
// raises instead of being treated as a wrapper.
IntegratedSubsystem* AsIntegratedSubsystem(KavexObject* object)
{
    if (object && !KavexClassIsSubclassOf(KavexObjectGetClass(object), gKavexClassSlot<IntegratedSubsystem>, false))
        CorlibRaise("InvalidCastException", "Specified cast is not valid.");
    return static_cast<IntegratedSubsystem*>(object);
}

struct DescriptorsMembers : Internal_SubsystemDescriptors
{
    static void cctor()
    {
        KavexGCWriteBarrier(&s_IntegratedSubsystemDescriptors, NewList());
        KavexGCWriteBarrier(&s_StandaloneSubsystemDescriptors, NewList());
    }
    static void Internal_InitializeManagedDescriptor(void* pointer, KavexObject* descriptor)
    {
        // The pointer is set before the object is listed. If setting it raises, the list stays as
        // it was.
        SetDescriptorPointer(descriptor, pointer);
        s_IntegratedSubsystemDescriptors->Add(descriptor);
    }
    static void Internal_ClearManagedDescriptors()
    {
        // Scripts may still hold these descriptors after the list is emptied, so their native
        // addresses are zeroed first. The standalone list is left alone.
        for (int32_t i = 0; i < s_IntegratedSubsystemDescriptors->get_Count(); ++i)
            SetDescriptorPointer(s_IntegratedSubsystemDescriptors->get_Item(i), nullptr);
        s_IntegratedSubsystemDescriptors->Clear();
    }
    static bool Internal_AddDescriptor(SubsystemDescriptor* descriptor)
    {
        // A repeated descriptor returns false here, before the list is changed or analytics are
        // reported.
        if (Contains(s_StandaloneSubsystemDescriptors, descriptor))
            return false;
        s_StandaloneSubsystemDescriptors->Add(descriptor);
        static const KavexInternalCallSite<void(KavexString*)> report(&gKavexClassSlot<SubsystemManager>,
                                                                      "ReportSingleSubsystemAnalytics", 1);
        // A null descriptor is not refused: it is added like any other and reported with a null
        // id.
        report(descriptor ? descriptor->m_Id : nullptr);
        return true;
    }
};

struct InstancesMembers : Internal_SubsystemInstances
{
    static void cctor()
    {
        KavexGCWriteBarrier(&s_IntegratedSubsystems, NewList());
        KavexGCWriteBarrier(&s_StandaloneSubsystems, NewList());
    }
    static void Internal_InitializeManagedInstance(void* pointer, IntegratedSubsystem* instance)
    {
        // The wrapper gets its address before SetHandle runs, so native code that is handed the
        // wrapper finds m_Ptr already set. Listing it comes last.
        instance->m_Ptr = pointer;
        instance->SetHandle(instance);
        s_IntegratedSubsystems->Add(instance);
    }
    static void Internal_ClearManagedInstances()
    {
        for (int32_t i = 0; i < s_IntegratedSubsystems->get_Count(); ++i)
        {
            if (IntegratedSubsystem* instance = AsIntegratedSubsystem(s_IntegratedSubsystems->get_Item(i)))
                instance->m_Ptr = nullptr;
        }
        s_IntegratedSubsystems->Clear();
        // Standalone entries are dropped without being written to; the loop above zeroes m_Ptr for
        // integrated ones alone.
        s_StandaloneSubsystems->Clear();
    }
    static void Internal_RemoveInstanceByPtr(void* pointer)
    {
        // Runs from the end because RemoveAt shifts later entries down. With three entries and a
        // match at index 1, the old entry 2 moves to 1, but it was already checked and the loop
        // goes on with 0.
        for (int32_t i = s_IntegratedSubsystems->get_Count() - 1; i >= 0; --i)
        {
            IntegratedSubsystem* instance = AsIntegratedSubsystem(s_IntegratedSubsystems->get_Item(i));
            if (instance && instance->m_Ptr == pointer)
            {
                // Zeroed before removal, so a script that kept the wrapper no longer sees the old
                // address. The loop does not stop here, and further entries with the same pointer
                // are removed as well.
                instance->m_Ptr = nullptr;
                s_IntegratedSubsystems->RemoveAt(i);
            }
        }
    }
};

using ReloadAction = Events::QuarnActionOf<>;

struct ManagerMembers : SubsystemManager
{
    static void cctor()
    {
        // The count 0 matches the registered method, which takes no parameters. The native set-up
        // therefore runs as part of the class's static construction.
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<SubsystemManager>, "StaticConstructScriptingClassMap", 0);
        site();
    }
    static void add_reloadSubsytemsStarted(ReloadAction* handler) { CorlibEventAdd(&s_ReloadSubsytemsStarted, handler); }
    static void remove_reloadSubsytemsStarted(ReloadAction* handler) { CorlibEventRemove(&s_ReloadSubsytemsStarted, handler); }
    static void add_reloadSubsytemsCompleted(ReloadAction* handler) { CorlibEventAdd(&s_ReloadSubsytemsCompleted, handler); }
    static void remove_reloadSubsytemsCompleted(ReloadAction* handler) { CorlibEventRemove(&s_ReloadSubsytemsCompleted, handler); }
    // Passes null for the argument array, since ReloadAction handlers take no parameters.
    static void Internal_ReloadSubsystemsStarted() { CorlibEventRaise(&s_ReloadSubsytemsStarted, nullptr); }
    static void Internal_ReloadSubsystemsCompleted() { CorlibEventRaise(&s_ReloadSubsytemsCompleted, nullptr); }
};

// The generic forms that typed subsystems and descriptors are closed from.
struct IntegratedSubsystemDefinition : IntegratedSubsystem {};
// Adds no members. It gives the generic class a C++ type of its own, because the plain
// IntegratedSubsystemDescriptor is already tied to the non-generic class.
struct IntegratedSubsystemDescriptorDefinition : IntegratedSubsystemDescriptor {};
} // namespace

KX_CLASS(kXRModuleImage, "QuarnEngine", "ISubsystemDescriptorImpl", ISubsystemDescriptorImpl, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    // SetDescriptorPointer depends on this being the interface's first method.
    kx.Abstract<void(void*)>("set_ptr");
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine", "IntegratedSubsystem", IntegratedSubsystem, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Field("m_Ptr", &Self::m_Ptr, kInternalMember);
    kx.Field("m_subsystemDescriptor", &Self::m_subsystemDescriptor, kInternalMember);
    // The name and parameter list here must agree with the call site in
    // IntegratedSubsystem::SetHandle, which finds the method by the string and the count 1.
    kx.InternalCall<void(IntegratedSubsystem*)>("SetHandle", kInternalMember);
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine", "IntegratedSubsystem`1", IntegratedSubsystemDefinition, IntegratedSubsystem)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    // Marks the class as an open generic. The "`1" in its name is the .NET notation for one type
    // parameter.
    kx.GenericDefinition();
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine", "IntegratedSubsystemDescriptor", IntegratedSubsystemDescriptor, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Implements<ISubsystemDescriptorImpl>();
    kx.Field("m_Ptr", &Self::m_Ptr, kInternalMember);
    // Virtual, so that the lookup from the interface method on a given descriptor arrives at this
    // implementation.
    kx.Method<&IntegratedSubsystemDescriptorMembers::set_ptr>("set_ptr", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine", "IntegratedSubsystemDescriptor`1", IntegratedSubsystemDescriptorDefinition,
         IntegratedSubsystemDescriptor)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.GenericDefinition();
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine", "SubsystemDescriptor", SubsystemDescriptor, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Field("m_Id", &Self::m_Id, kKavexFieldPrivate);
    kx.Method<&SubsystemDescriptorMembers::get_id>("get_id");
    kx.Method<&SubsystemDescriptorMembers::set_id>("set_id");
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine", "Internal_SubsystemDescriptors", Internal_SubsystemDescriptors, KavexObject)
    kx.Flags(kKavexClassAbstract | kKavexClassSealed);
    kx.StaticField("s_IntegratedSubsystemDescriptors", &Self::s_IntegratedSubsystemDescriptors, kInternalMember);
    kx.StaticField("s_StandaloneSubsystemDescriptors", &Self::s_StandaloneSubsystemDescriptors, kInternalMember);
    // Creates both lists. Without this entry they would stay null and the first Add would fail.
    kx.StaticConstructor<&DescriptorsMembers::cctor>();
    kx.StaticMethod<&DescriptorsMembers::Internal_AddDescriptor>("Internal_AddDescriptor", kInternalMember);
    kx.StaticMethod<&DescriptorsMembers::Internal_InitializeManagedDescriptor>("Internal_InitializeManagedDescriptor",
                                                                                kInternalMember);
    kx.StaticMethod<&DescriptorsMembers::Internal_ClearManagedDescriptors>("Internal_ClearManagedDescriptors", kInternalMember);
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine", "Internal_SubsystemInstances", Internal_SubsystemInstances, KavexObject)
    kx.Flags(kKavexClassAbstract | kKavexClassSealed);
    kx.StaticField("s_IntegratedSubsystems", &Self::s_IntegratedSubsystems, kInternalMember);
    kx.StaticField("s_StandaloneSubsystems", &Self::s_StandaloneSubsystems, kInternalMember);
    kx.StaticConstructor<&InstancesMembers::cctor>();
    kx.StaticMethod<&InstancesMembers::Internal_InitializeManagedInstance>("Internal_InitializeManagedInstance", kInternalMember);
    kx.StaticMethod<&InstancesMembers::Internal_ClearManagedInstances>("Internal_ClearManagedInstances", kInternalMember);
    kx.StaticMethod<&InstancesMembers::Internal_RemoveInstanceByPtr>("Internal_RemoveInstanceByPtr", kInternalMember);
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine", "SubsystemManager", SubsystemManager, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    kx.StaticField("reloadSubsytemsStarted", &Self::s_ReloadSubsytemsStarted, kKavexFieldPrivate);
    kx.StaticField("reloadSubsytemsCompleted", &Self::s_ReloadSubsytemsCompleted, kKavexFieldPrivate);
    // Called from Internal_AddDescriptor through a call site that repeats this name and signature,
    // so the two must be changed together.
    kx.StaticInternalCall<void(KavexString*)>("ReportSingleSubsystemAnalytics", kInternalMember);
    kx.StaticInternalCall<void()>("StaticConstructScriptingClassMap", kPrivateMethod);
    kx.StaticConstructor<&ManagerMembers::cctor>();
    kx.StaticMethod<&ManagerMembers::add_reloadSubsytemsStarted>("add_reloadSubsytemsStarted");
    kx.StaticMethod<&ManagerMembers::remove_reloadSubsytemsStarted>("remove_reloadSubsytemsStarted");
    kx.StaticMethod<&ManagerMembers::add_reloadSubsytemsCompleted>("add_reloadSubsytemsCompleted");
    kx.StaticMethod<&ManagerMembers::remove_reloadSubsytemsCompleted>("remove_reloadSubsytemsCompleted");
    kx.StaticMethod<&ManagerMembers::Internal_ReloadSubsystemsStarted>("Internal_ReloadSubsystemsStarted", kInternalMember);
    kx.StaticMethod<&ManagerMembers::Internal_ReloadSubsystemsCompleted>("Internal_ReloadSubsystemsCompleted", kInternalMember);
KX_END()
