// Type lookup by name, method lookup by name and parameter types, method
// infos and delegates created from them.
#include "managed/corlib/CorlibReflection.h"
#include <cstring>
#include <string>
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

using System::Reflection::MethodInfo;

namespace
{
// The prefix of the engine's module assemblies, which the façade forwards to.
const char kEngineModulePrefix[] = "QuarnEngine.";

// Resolves type names to runtime classes, finds methods by name and exact parameter types, and
// makes MethodInfo objects and delegates from the results. CorlibFindType splits a name and picks
// the image, then leaves namespace and nesting to FindInImage; GetMethod climbs the parent classes
// and asks CorlibFindDeclaredMethod about each. A MethodInfo wraps a method pointer, which
// CreateDelegate unwraps and hands to CorlibCreateDelegateChecked for comparison with the
// delegate's Invoke. Lookups that find nothing return null, though GetType can be told to raise
// instead, and a mismatched delegate raises ArgumentException.
std::string TrimmedText(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    return std::string(begin, end);
}

// "Ns.Outer+Inner" in one image.
KavexClass* FindInImage(const KavexImage* image, const std::string& fullName)
{
    // "A.B.Outer+Inner" gives outer "A.B.Outer", split at its last dot into namespace "A.B" and
    // name "Outer". Without a '+', npos makes substr take the whole name; without a dot the
    // namespace is empty.
    const size_t nestedAt = fullName.find('+');
    const std::string outer = fullName.substr(0, nestedAt);
    const size_t dot = outer.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : outer.substr(0, dot);
    const std::string name = dot == std::string::npos ? outer : outer.substr(dot + 1);
    KavexClass* klass = KavexClassFromName(image, nameSpace.c_str(), name.c_str());
    // Each turn takes the name up to the next '+' and searches the current class's nested types. A
    // miss sets klass to null, which ends the loop and becomes the result.
    for (size_t at = nestedAt; klass && at != std::string::npos;)
    {
        const size_t next = fullName.find('+', at + 1);
        const std::string nestedName = fullName.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        void* iterator = nullptr;
        KavexClass* nested = nullptr;
        while ((nested = KavexClassGetNestedTypes(klass, &iterator)))
            if (nestedName == KavexClassGetName(nested))
                break;
        klass = nested;
        at = next;
    }
    return klass;
}

// Searches the images in domain order and returns the first match, so the order decides if two
// modules hold the same full name.
KavexClass* FindInEngineModules(const std::string& fullName)
{
    const KavexDomain* domain = KavexDomainGet();
    for (int32_t i = 0; i < KavexDomainGetImageCount(domain); ++i)
    {
        const KavexImage* image = KavexDomainGetImage(domain, i);
        const char* assembly = KavexImageGetAssemblyName(image);
        // The length leaves out the terminating zero, which turns the comparison into a prefix
        // test.
        if (!assembly || std::strncmp(assembly, kEngineModulePrefix, sizeof(kEngineModulePrefix) - 1) != 0)
            continue;
        if (KavexClass* klass = FindInImage(image, fullName))
            return klass;
    }
    return nullptr;
}

KavexClass* ClassOfType(const KavexType* type)
{
    return type ? KavexTypeGetClass(type) : nullptr;
}

// The primitives are value classes like any other struct to the runtime (a
// reference to one is of the value-type kind): they are known by their class.
bool IsPrimitiveClass(const KavexClass* klass)
{
    // Filled on each call rather than kept static, so it reads the class slots as they are now.
    const KavexClass* const primitives[] = {gKavexClassSlot<bool>,     gKavexClassSlot<char16_t>, gKavexClassSlot<int8_t>,
                                            gKavexClassSlot<uint8_t>,  gKavexClassSlot<int16_t>,  gKavexClassSlot<uint16_t>,
                                            gKavexClassSlot<int32_t>,  gKavexClassSlot<uint32_t>, gKavexClassSlot<int64_t>,
                                            gKavexClassSlot<uint64_t>, gKavexClassSlot<float>,    gKavexClassSlot<double>,
                                            gKavexClassSlot<void*>};
    for (const KavexClass* primitive : primitives)
        if (klass && klass == primitive)
            return true;
    return false;
}

// Also guards the elements of GetMethod's type array: a null entry raises instead of matching
// nothing.
KavexClass* ClassOfSystemType(const KavexTypeObject* type)
{
    if (!type)
        CorlibRaise("ArgumentNullException", "Value cannot be null.");
    return KavexClassFromSystemType(type);
}
} // namespace

KavexTypeObject* TypeReflectionMembers::GetType(KavexString* name, bool throwOnError)
{
    if (!name)
        CorlibRaise("ArgumentNullException", "Value cannot be null.");
    KavexClass* klass = CorlibFindType(Scripting::ScriptingStringToCoreString(name).c_str());
    // throwOnError covers only a failed lookup; a null name raises either way.
    if (!klass && throwOnError)
        CorlibRaise("TypeLoadException", "Could not load the type.");
    return klass ? static_cast<KavexTypeObject*>(KavexClassGetSystemType(klass)) : nullptr;
}

MethodInfo* TypeReflectionMembers::GetMethod(KavexString* name, int32_t bindingFlags, KavexArrayOf<KavexTypeObject*>* types)
{
    if (!name || !types)
        CorlibRaise("ArgumentNullException", "Value cannot be null.");
    constexpr int32_t kFixedCapacity = 8;
    KavexClass* parameters[kFixedCapacity];
    const uintptr_t count = types->Length();
    // The classes go into a fixed array on the stack, so a list of more than eight types yields
    // null without a search.
    if (count > kFixedCapacity)
        return nullptr;
    for (uintptr_t i = 0; i < count; ++i)
        parameters[i] = ClassOfSystemType((*types)[i]);
    const core::string text = Scripting::ScriptingStringToCoreString(name);
    // Only the static and declared-only bits are read. The static bit is exact: set, it finds
    // static methods alone; clear, instance methods alone.
    const bool isStatic = (bindingFlags & System::Reflection::kBindingStatic) != 0;
    const bool declaredOnly = (bindingFlags & System::Reflection::kBindingDeclaredOnly) != 0;
    // Goes from the class itself towards its ancestors, so the most derived match wins.
    for (KavexClass* klass = KavexClassFromSystemType(this); klass; klass = KavexClassGetParent(klass))
    {
        if (KavexMethod* method = CorlibFindDeclaredMethod(klass, text.c_str(), parameters, int32_t(count), isStatic))
            return CorlibMethodInfoNew(method);
        if (declaredOnly)
            break;
    }
    return nullptr;
}

// Null for a class without a parent.
KavexTypeObject* TypeReflectionMembers::get_BaseType()
{
    KavexClass* parent = KavexClassGetParent(KavexClassFromSystemType(this));
    return parent ? static_cast<KavexTypeObject*>(KavexClassGetSystemType(parent)) : nullptr;
}

bool TypeReflectionMembers::get_IsPrimitive()
{
    return IsPrimitiveClass(KavexClassFromSystemType(this));
}

bool TypeReflectionMembers::IsAssignableFrom(KavexTypeObject* other)
{
    // The other type is tested as the subclass and this one as the base: the type of Exception
    // accepts that of FormatException, but not the reverse. Null gives false.
    return other && KavexClassIsSubclassOf(KavexClassFromSystemType(other), KavexClassFromSystemType(this), true);
}

namespace
{
struct MethodInfoMembers : MethodInfo
{
    KavexString* get_Name() { return KavexStringNew(KavexMethodGetName(CorlibMethodInfoGetMethod(this))); }
    bool get_IsStatic() { return (KavexMethodGetFlags(CorlibMethodInfoGetMethod(this)) & kKavexMethodStatic) != 0; }
    KavexTypeObject* get_DeclaringType()
    {
        return static_cast<KavexTypeObject*>(KavexClassGetSystemType(KavexMethodGetClass(CorlibMethodInfoGetMethod(this))));
    }
    // CorlibMethodInfoNew makes a new object on each call, so identity would not do; two infos are
    // equal when they wrap the same method. The class test comes first because it makes the cast
    // valid.
    bool Equals(KavexObject* other)
    {
        return other && KavexObjectGetClass(other) == gKavexClassSlot<MethodInfo> &&
               static_cast<MethodInfo*>(other)->m_Method == m_Method;
    }
    // Derived from the pointer Equals compares, so equal infos hash alike. The shift drops the low
    // bits, which pointer alignment tends to leave at zero.
    int32_t GetHashCode() { return int32_t(reinterpret_cast<uintptr_t>(m_Method) >> 3); }
};

} // namespace

System::Delegate* DelegateReflectionMembers::CreateDelegate(KavexTypeObject* type, KavexObject* target, MethodInfo* method)
{
    // A null target is let through, since static methods need none; the checked creation rejects
    // it for instance methods.
    if (!type || !method)
        CorlibRaise("ArgumentNullException", "Value cannot be null.");
    return CorlibCreateDelegateChecked(KavexClassFromSystemType(type), target, CorlibMethodInfoGetMethod(method));
}

MethodInfo* DelegateReflectionMembers::get_Method()
{
    const KavexMethod* method = CorlibDelegateGetMethod(this);
    // A new info on each call, so compare two results with Equals and not by reference.
    return method ? CorlibMethodInfoNew(method) : nullptr;
}

KavexClass* CorlibFindType(const char* assemblyQualifiedName)
{
    if (!assemblyQualifiedName)
        return nullptr;
    const char* end = assemblyQualifiedName + std::strlen(assemblyQualifiedName);
    // "Ns.Type, Asm, Version=1" gives the type "Ns.Type" and the assembly "Asm"; whatever follows
    // the second comma is ignored.
    const char* comma = std::strchr(assemblyQualifiedName, ',');
    const std::string fullName = TrimmedText(assemblyQualifiedName, comma ? comma : end);
    if (fullName.empty())
        return nullptr;
    // A name without an assembly is looked up in the base class library only.
    if (!comma)
        return FindInImage(KavexGetCorlib(), fullName);
    const char* assemblyEnd = std::strchr(comma + 1, ',');
    const std::string assembly = TrimmedText(comma + 1, assemblyEnd ? assemblyEnd : end);
    const KavexImage* image = KavexFindImage(assembly.c_str());
    if (!image)
        return nullptr;
    // An image without classes of its own stands for the engine's modules, so the type is searched
    // for in those instead.
    if (KavexImageGetClassCount(image) == 0)
        return FindInEngineModules(fullName);
    return FindInImage(image, fullName);
}

// Looks only at methods the class itself declares and needs an exact match, without conversions: a
// method taking int32_t is not found when int64_t is asked for. The parameter array must hold
// parameterCount entries.
KavexMethod* CorlibFindDeclaredMethod(KavexClass* klass, const char* name, KavexClass* const* parameterClasses,
                                      int32_t parameterCount, bool isStatic)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (((KavexMethodGetFlags(method) & kKavexMethodStatic) != 0) != isStatic ||
            KavexMethodGetParamCount(method) != parameterCount || std::strcmp(KavexMethodGetName(method), name) != 0)
            continue;
        bool same = true;
        for (int32_t i = 0; i < parameterCount && same; ++i)
        {
            const KavexType* parameter = KavexMethodGetParam(method, i);
            // By-reference parameters are refused outright, because comparing classes alone would
            // not tell them from by-value ones.
            same = !KavexTypeIsByRef(parameter) && ClassOfType(parameter) == parameterClasses[i];
        }
        if (same)
            return method;
    }
    return nullptr;
}

System::Reflection::MethodInfo* CorlibMethodInfoNew(const KavexMethod* method)
{
    auto* info = static_cast<MethodInfo*>(KavexObjectNew(gKavexClassSlot<MethodInfo>));
    // The field's type is not const, hence the cast; CorlibMethodInfoGetMethod hands the pointer
    // out as const again.
    info->m_Method = const_cast<KavexMethod*>(method);
    return info;
}

// The members above reach the method through this, so a null info ends as a
// NullReferenceException.
const KavexMethod* CorlibMethodInfoGetMethod(const System::Reflection::MethodInfo* info)
{
    if (!info)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    return static_cast<const KavexMethod*>(info->m_Method);
}

System::Delegate* CorlibCreateDelegateChecked(KavexClass* delegateClass, KavexObject* target, const KavexMethod* method)
{
    const char kIncompatible[] = "method arguments are incompatible";
    if (!delegateClass || !method ||
        !KavexClassIsSubclassOf(delegateClass, gKavexClassSlot<System::MulticastDelegate>, false))
        CorlibRaise("ArgumentException", "Type must derive from Delegate.");
    const bool isStatic = (KavexMethodGetFlags(method) & kKavexMethodStatic) != 0;
    // Has to precede the next check, which reads the target's class.
    if (!isStatic && !target)
        CorlibRaise("ArgumentException", kIncompatible);
    // The method's class must be the target's own class or one of its bases, or the method would
    // run on an object of another type.
    if (!isStatic && !KavexClassIsSubclassOf(KavexObjectGetClass(target), KavexMethodGetClass(method), true))
        CorlibRaise("ArgumentException", kIncompatible);
    void* iterator = nullptr;
    const KavexMethod* invoke = nullptr;
    // Runs through all the methods without stopping, so the last one named Invoke is used.
    while (const KavexMethod* candidate = KavexClassGetMethods(delegateClass, &iterator))
        if (std::strcmp(KavexMethodGetName(candidate), "Invoke") == 0)
            invoke = candidate;
    // Equal counts are also what lets the loop below index both parameter lists with one counter.
    if (!invoke || KavexMethodGetParamCount(invoke) != KavexMethodGetParamCount(method))
        CorlibRaise("ArgumentException", kIncompatible);
    for (int32_t i = 0; i < KavexMethodGetParamCount(method); ++i)
    {
        KavexClass* wanted = ClassOfType(KavexMethodGetParam(method, i));
        KavexClass* given = ClassOfType(KavexMethodGetParam(invoke, i));
        // A reference parameter may be a base of what Invoke passes: an Invoke taking a string
        // fits a method taking an object, but not the reverse. Value types must be identical,
        // since passing one as an object would need boxing.
        const bool fits = wanted == given || (wanted && given && !KavexClassIsValueType(wanted) &&
                                              !KavexClassIsValueType(given) && KavexClassIsSubclassOf(given, wanted, true));
        if (!fits)
            CorlibRaise("ArgumentException", kIncompatible);
    }
    // A static method has no receiver, so a target given with one is dropped.
    return CorlibDelegateCreate(delegateClass, isStatic ? nullptr : target, method);
}

// The block registers no constructor; instances come from CorlibMethodInfoNew, which sets
// m_Method.
KX_CLASS(kCorlibImage, "System.Reflection", "MethodInfo", MethodInfo, KavexObject)
    kx.Field("m_Method", &Self::m_Method, kKavexFieldPrivate);
    kx.Method<&MethodInfoMembers::get_Name>("get_Name");
    kx.Method<&MethodInfoMembers::get_IsStatic>("get_IsStatic");
    kx.Method<&MethodInfoMembers::get_DeclaringType>("get_DeclaringType");
    // Equals and GetHashCode are virtual and belong together: changing what one compares means
    // changing what the other hashes.
    kx.Method<&MethodInfoMembers::Equals>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&MethodInfoMembers::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()


KX_CLASS(kCorlibImage, "System", "TypeLoadException", System::TypeLoadException, System::SystemException)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
KX_END()
