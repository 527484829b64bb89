#pragma once
// Reflection of the base class library: types by name, methods by name and
// parameter types, and delegates made from the methods found.
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"

namespace System::Reflection
{
// One method as scripts see it; m_Method is the runtime's method.
struct MethodInfo : KavexObject
{
    void* m_Method;
};

enum BindingFlags : int32_t
{
    kBindingDeclaredOnly = 2,
    kBindingInstance = 4,
    kBindingStatic = 8,
    kBindingPublic = 16,
    kBindingNonPublic = 32,
};
} // namespace System::Reflection

namespace System
{
struct TypeLoadException : SystemException {};
} // namespace System

// The reflection members of System.Type and System.Delegate (registered with those classes).
struct TypeReflectionMembers : KavexTypeObject
{
    // Type.GetType (name, throwOnError): CorlibFindType.
    static KavexTypeObject* GetType(KavexString* name, bool throwOnError);
    // GetMethod (name, binding flags, parameter types): exact parameter
    // types, up the base classes unless DeclaredOnly; null when none.
    System::Reflection::MethodInfo* GetMethod(KavexString* name, int32_t bindingFlags, KavexArrayOf<KavexTypeObject*>* types);
    KavexTypeObject* get_BaseType();
    bool get_IsPrimitive();
    bool IsAssignableFrom(KavexTypeObject* other);
};
struct DelegateReflectionMembers : System::Delegate
{
    static System::Delegate* CreateDelegate(KavexTypeObject* type, KavexObject* target, System::Reflection::MethodInfo* method);
    System::Reflection::MethodInfo* get_Method();
};

// The class an assembly-qualified name names ("Ns.Outer+Inner, Assembly, Version=…"):
// the part after the first comma is the assembly, further parts are ignored.
// Without an assembly the base class library is searched; an assembly without
// classes of its own (the engine's façade) forwards to the engine's module
// assemblies. Null when nothing matches.
KavexClass* CorlibFindType(const char* assemblyQualifiedName);
// The method of that name declared by the class itself (not its bases) whose
// parameters are exactly those classes, in order; instance or static ones as
// asked, public and non-public. Null when none.
KavexMethod* CorlibFindDeclaredMethod(KavexClass* klass, const char* name, KavexClass* const* parameterClasses,
                                      int32_t parameterCount, bool isStatic);
System::Reflection::MethodInfo* CorlibMethodInfoNew(const KavexMethod* method);
const KavexMethod* CorlibMethodInfoGetMethod(const System::Reflection::MethodInfo* info);
// A delegate of the class over (target, method) when the method's signature
// fits the delegate's Invoke: the same count, value types equal, a reference
// parameter of the method taking the delegate's; an instance method needs a
// target. Raises ArgumentException otherwise.
System::Delegate* CorlibCreateDelegateChecked(KavexClass* delegateClass, KavexObject* target, const KavexMethod* method);
