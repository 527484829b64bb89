#pragma once
// Declaring managed classes written in C++. A struct that derives from
// KavexObject (or a managed base struct) is a reference class; any other
// struct, an enum or a primitive is a value type. Types of fields, parameters
// and results are deduced from the member pointers:
//
//     KX_CLASS("mscorlib.dll", "System", "Exception", System::Exception, System::Object)
//         KX_FIELD(m_Message)
//         KX_METHOD(get_Message)
//         KX_STATIC(CreateDefault)            // static method or static field
//         kx.Method("ToString", &Self::ToString, kKavexMethodVirtual);
//     KX_END()
//
// Inside the block `kx` is the builder and `Self` the struct; members register
// in declaration order. The registration runs in the static initialiser pass
// (order 0).
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace KavexBinding
{
template <class P>
P Unpack(void* argument)
{
    using U = std::remove_cv_t<P>;
    if constexpr (std::is_pointer_v<U> && std::is_base_of_v<KavexObject, std::remove_pointer_t<U>>)
        return static_cast<U>(argument);
    else if constexpr (std::is_lvalue_reference_v<P>)
        return *static_cast<std::remove_reference_t<P>*>(argument);
    else if constexpr (KavexIsOut<U>::value)
        return U{static_cast<typename U::Type*>(argument)};
    else
        return *static_cast<U*>(argument);
}

template <class R>
KavexObject* Box(R&& value)
{
    using U = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (std::is_pointer_v<U> && std::is_base_of_v<KavexObject, std::remove_pointer_t<U>>)
        return value;
    else
        return KavexValueBox(gKavexClassSlot<U>, &value);
}

template <class T>
T* Self(void* target)
{
    if constexpr (std::is_base_of_v<KavexObject, T>)
        return static_cast<T*>(target);
    else
        return reinterpret_cast<T*>(static_cast<char*>(target) + kKavexBoxPayloadOffset);
}

// C declares the body; it may be T, a base of T, or a helper struct derived
// from T that only adds member functions.
template <class T, class C, auto Fn, class R, class... A, size_t... I>
KavexObject* CallInstance(void* target, void** arguments, std::index_sequence<I...>)
{
    C* self;
    if constexpr (std::is_base_of_v<C, T> || std::is_base_of_v<T, C>)
        self = static_cast<C*>(Self<T>(target));
    else
        self = reinterpret_cast<C*>(Self<T>(target)); // a sibling helper over the same header

    if constexpr (std::is_void_v<R>)
    {
        (self->*Fn)(Unpack<A>(arguments[I])...);
        return nullptr;
    }
    else
        return Box<R>((self->*Fn)(Unpack<A>(arguments[I])...));
}

template <auto Fn, class R, class... A, size_t... I>
KavexObject* CallStatic(void** arguments, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>)
    {
        Fn(Unpack<A>(arguments[I])...);
        return nullptr;
    }
    else
        return Box<R>(Fn(Unpack<A>(arguments[I])...));
}

template <class... A>
struct ParamList
{
    static inline const KavexType* const kTypes[sizeof...(A) + 1] = {&KavexTypeOf<A>::kType..., nullptr};
};

template <class T, auto Fn>
struct InstanceInvoker;

template <class T, class C, class R, class... A, R (C::*Fn)(A...)>
struct InstanceInvoker<T, Fn>
{
    static KavexObject* Invoke(const KavexMethod*, void* target, void** arguments)
    {
        return CallInstance<T, C, Fn, R, A...>(target, arguments, std::index_sequence_for<A...>());
    }
    using Params = ParamList<A...>;
    using Result = R;
    static constexpr int32_t kParamCount = sizeof...(A);
};

template <class T, class C, class R, class... A, R (C::*Fn)(A...) const>
struct InstanceInvoker<T, Fn>
{
    static KavexObject* Invoke(const KavexMethod*, void* target, void** arguments)
    {
        return CallInstance<T, C, Fn, R, A...>(target, arguments, std::index_sequence_for<A...>());
    }
    using Params = ParamList<A...>;
    using Result = R;
    static constexpr int32_t kParamCount = sizeof...(A);
};

template <auto Fn>
struct StaticInvoker;

template <class R, class... A, R (*Fn)(A...)>
struct StaticInvoker<Fn>
{
    static KavexObject* Invoke(const KavexMethod*, void*, void** arguments)
    {
        return CallStatic<Fn, R, A...>(arguments, std::index_sequence_for<A...>());
    }
    using Params = ParamList<A...>;
    using Result = R;
    static constexpr int32_t kParamCount = sizeof...(A);
};

// Signature of an abstract (interface) method: never called.
template <class Signature>
struct AbstractSignature;

template <class R, class... A>
struct AbstractSignature<R(A...)>
{
    using Params = ParamList<A...>;
    using Result = R;
    static constexpr int32_t kParamCount = sizeof...(A);
};

KavexObject* AbstractMethodInvoker(const KavexMethod* method, void* target, void** arguments);

// Internal calls are bound by name to native functions written against the
// engine's own types (a managed object is a KavexObject* there), so the
// function-type check of indirect calls does not apply to the native call.
#if defined(__clang__)
#define KAVEX_BOUND_BY_NAME __attribute__((no_sanitize("function")))
#else
#define KAVEX_BOUND_BY_NAME
#endif

template <class R, class F, class... Args>
KAVEX_BOUND_BY_NAME KavexObject* CallNative(F function, Args&&... arguments)
{
    if constexpr (std::is_void_v<R>)
    {
        function(std::forward<Args>(arguments)...);
        return nullptr;
    }
    else
        return Box<R>(function(std::forward<Args>(arguments)...));
}

// An internal call: the native function is found by name on the first call.
// Static ones take the parameters; instance ones take the object first.
template <class T, bool IsStatic, class Signature>
struct InternalCallInvoker;

template <class T, bool IsStatic, class R, class... A>
struct InternalCallInvoker<T, IsStatic, R(A...)>
{
    using Function = std::conditional_t<IsStatic, R (*)(A...), R (*)(T*, A...)>;
    static KavexObject* Invoke(const KavexMethod* method, void* target, void** arguments)
    {
        const Function function =
            reinterpret_cast<Function>(const_cast<void*>(KavexMethodResolveInternalCall(method)));
        return Call(function, target, arguments, std::index_sequence_for<A...>());
    }
    template <size_t... I>
    static KavexObject* Call(Function function, [[maybe_unused]] void* target, [[maybe_unused]] void** arguments,
                             std::index_sequence<I...>)
    {
        if constexpr (IsStatic)
            return CallNative<R>(function, Unpack<A>(arguments[I])...);
        else
            return CallNative<R>(function, Self<T>(target), Unpack<A>(arguments[I])...);
    }
    using Params = ParamList<A...>;
    using Result = R;
    static constexpr int32_t kParamCount = sizeof...(A);
};

template <class T, class F>
int32_t FieldOffset(F T::*member)
{
    // Managed structs have no virtual functions, so member offsets are fixed
    // and can be read from an uninitialised, suitably aligned block.
    alignas(T) static unsigned char storage[sizeof(T)];
    const T* object = reinterpret_cast<const T*>(storage);
    return static_cast<int32_t>(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}
} // namespace KavexBinding

template <class T>
class KavexClassBuilder
{
public:
    explicit KavexClassBuilder(KavexClass* klass) : m_Class(klass) {}

    static constexpr bool kIsValueType = !std::is_base_of_v<KavexObject, T>;

    template <class F, class C>
    KavexClassBuilder& Field(const char* name, F C::*member, uint32_t flags = kKavexFieldPublic)
    {
        int32_t offset = KavexBinding::FieldOffset<T, F>(static_cast<F T::*>(member));
        if constexpr (kIsValueType)
            offset += static_cast<int32_t>(kKavexObjectHeaderSize);
        if constexpr (std::is_const_v<F>)
            flags |= kKavexFieldInitOnly;
        m_LastField = KavexRegisterField(m_Class, name, &KavexTypeOf<std::remove_cv_t<F>>::kType, offset, nullptr, flags);
        return *this;
    }

    template <auto Fn>
    KavexClassBuilder& Method(const char* name, uint32_t flags = kKavexMethodPublic)
    {
        using Binding = KavexBinding::InstanceInvoker<T, Fn>;
        m_LastMethod = KavexRegisterMethod(m_Class, name, &Binding::Invoke, &KavexTypeOf<typename Binding::Result>::kType,
                                           Binding::Params::kTypes, Binding::kParamCount, flags);
        return *this;
    }

    template <auto Fn>
    KavexClassBuilder& StaticMethod(const char* name, uint32_t flags = kKavexMethodPublic)
    {
        using Binding = KavexBinding::StaticInvoker<Fn>;
        m_LastMethod = KavexRegisterMethod(m_Class, name, &Binding::Invoke, &KavexTypeOf<typename Binding::Result>::kType,
                                           Binding::Params::kTypes, Binding::kParamCount, flags | kKavexMethodStatic);
        return *this;
    }

    template <class F>
    KavexClassBuilder& StaticField(const char* name, F* address, uint32_t flags = kKavexFieldPublic)
    {
        if constexpr (std::is_const_v<F>)
            flags |= kKavexFieldInitOnly;
        m_LastField = KavexRegisterField(m_Class, name, &KavexTypeOf<std::remove_cv_t<F>>::kType, 0,
                                         const_cast<std::remove_cv_t<F>*>(address), flags | kKavexFieldStatic);
        return *this;
    }

    // An interface method or an abstract method: the signature, no body.
    template <class Signature>
    KavexClassBuilder& Abstract(const char* name, uint32_t flags = kKavexMethodPublic | kKavexMethodVirtual)
    {
        using Binding = KavexBinding::AbstractSignature<Signature>;
        KavexRegisterMethod(m_Class, name, &KavexBinding::AbstractMethodInvoker,
                            &KavexTypeOf<typename Binding::Result>::kType, Binding::Params::kTypes,
                            Binding::kParamCount, flags | kKavexMethodAbstract);
        return *this;
    }

    // A method whose body is a native function registered under its full name.
    // Instance ones receive the object as the first native parameter.
    template <class Signature>
    KavexClassBuilder& InternalCall(const char* name, uint32_t flags = kKavexMethodPublic)
    {
        using Binding = KavexBinding::InternalCallInvoker<T, false, Signature>;
        m_LastMethod = KavexRegisterMethod(m_Class, name, &Binding::Invoke, &KavexTypeOf<typename Binding::Result>::kType,
                                           Binding::Params::kTypes, Binding::kParamCount,
                                           flags | kKavexMethodInternalCall);
        return *this;
    }
    template <class Signature>
    KavexClassBuilder& StaticInternalCall(const char* name, uint32_t flags = kKavexMethodPublic)
    {
        using Binding = KavexBinding::InternalCallInvoker<T, true, Signature>;
        m_LastMethod = KavexRegisterMethod(m_Class, name, &Binding::Invoke, &KavexTypeOf<typename Binding::Result>::kType,
                                           Binding::Params::kTypes, Binding::kParamCount,
                                           flags | kKavexMethodInternalCall | kKavexMethodStatic);
        return *this;
    }

    // The class's static constructor: a static function without parameters,
    // run once before the first invoke of any method of the class.
    template <auto Fn>
    KavexClassBuilder& StaticConstructor()
    {
        StaticMethod<Fn>(".cctor", 0);
        KavexClassSetStaticConstructor(m_Class, m_LastMethod);
        return *this;
    }

    // Custom attributes, in declaration order. Init (may be null) sets the
    // constructor and field values of each new instance.
    template <class Attribute>
    KavexClassBuilder& ClassAttribute(KavexAttributeInit init = nullptr)
    {
        KavexClassAddAttribute(m_Class, &gKavexClassSlot<Attribute>, init);
        return *this;
    }
    // On the method or field registered last.
    template <class Attribute>
    KavexClassBuilder& MethodAttribute(KavexAttributeInit init = nullptr)
    {
        KavexMethodAddAttribute(m_LastMethod, &gKavexClassSlot<Attribute>, init);
        return *this;
    }
    template <class Attribute>
    KavexClassBuilder& FieldAttribute(KavexAttributeInit init = nullptr)
    {
        KavexFieldAddAttribute(m_LastField, &gKavexClassSlot<Attribute>, init);
        return *this;
    }

    KavexClassBuilder& Flags(uint32_t flags)
    {
        KavexClassSetFlags(m_Class, flags);
        return *this;
    }
    template <class Outer>
    KavexClassBuilder& NestedIn()
    {
        KavexClassSetDeclaringClass(m_Class, &gKavexClassSlot<Outer>);
        return *this;
    }
    template <class Interface>
    KavexClassBuilder& Implements()
    {
        KavexClassAddInterface(m_Class, &gKavexClassSlot<Interface>);
        return *this;
    }
    // An open generic definition ("List`1").
    KavexClassBuilder& GenericDefinition()
    {
        KavexClassSetGeneric(m_Class, nullptr);
        return *this;
    }
    // A closed instance of the definition registered for Definition.
    template <class Definition>
    KavexClassBuilder& InflatedFrom()
    {
        KavexClassSetGeneric(m_Class, &gKavexClassSlot<Definition>);
        return *this;
    }
    // How references to this class are typed: String, Object (others are derived).
    KavexClassBuilder& ReferenceKind(int32_t kind)
    {
        KavexClassSetReferenceKind(m_Class, kind);
        return *this;
    }

private:
    KavexClass* m_Class;
    KavexMethod* m_LastMethod = nullptr;
    KavexField* m_LastField = nullptr;
};

// One registration: an entry of the static initialiser pass (order 0) whose
// clean-up takes the class out again.
template <class T, class Parent>
class KavexClassRegistration
{
public:
    using Describe = void (*)(KavexClassBuilder<T>& builder);

    KavexClassRegistration(const char* image, const char* nameSpace, const char* name, Describe describe)
        : m_Image(image), m_Namespace(nameSpace), m_Name(name), m_Describe(describe),
          m_Entry(&Register, &Unregister, 0, this)
    {
    }

private:
    static void Register(void* userData)
    {
        KavexClassRegistration* self = static_cast<KavexClassRegistration*>(userData);
        KavexClassDefinition definition{};
        definition.m_ImageName = self->m_Image;
        definition.m_Namespace = self->m_Namespace;
        definition.m_Name = self->m_Name;
        definition.m_Slot = &gKavexClassSlot<T>;
        if constexpr (!std::is_void_v<Parent>)
            definition.m_ParentSlot = &gKavexClassSlot<Parent>;
        definition.m_IsValueType = KavexClassBuilder<T>::kIsValueType;
        if constexpr (KavexClassBuilder<T>::kIsValueType)
        {
            definition.m_ValueSize = static_cast<int32_t>(sizeof(T));
            definition.m_InstanceSize = static_cast<int32_t>(kKavexObjectHeaderSize + sizeof(T));
        }
        else
            definition.m_InstanceSize = static_cast<int32_t>(sizeof(T));
        if constexpr (std::is_enum_v<T>)
        {
            definition.m_IsEnum = true;
            definition.m_EnumBaseType = &KavexTypeOf<std::underlying_type_t<T>>::kType;
        }
        KavexClass* klass = KavexRegisterClass(definition);
        if (!klass)
            return;
        KavexClassBuilder<T> builder(klass);
        self->m_Describe(builder);
    }
    static void Unregister(void*)
    {
        if (gKavexClassSlot<T>)
            KavexUnregisterClass(gKavexClassSlot<T>);
    }

    const char* m_Image;
    const char* m_Namespace;
    const char* m_Name;
    Describe m_Describe;
    StaticInitCleanupEntry m_Entry;
};

#define KX_JOIN_INNER(a, b) a##b
#define KX_JOIN(a, b) KX_JOIN_INNER(a, b)

// The describe function and the registration are named after a counter, so
// that several sources compiled as one unit never give two the same name.
#define KX_CLASS(image, nameSpace, name, Type, Parent) KX_CLASS_NUMBERED(__COUNTER__, image, nameSpace, name, Type, Parent)
#define KX_CLASS_NUMBERED(id, image, nameSpace, name, Type, Parent)                                      \
    static void KX_JOIN(KavexDescribe, id)(KavexClassBuilder<Type> & kx);                                \
    static KavexClassRegistration<Type, Parent> KX_JOIN(gKavexRegistration, id)(image, nameSpace, name, \
                                                                             &KX_JOIN(KavexDescribe, id)); \
    static void KX_JOIN(KavexDescribe, id)([[maybe_unused]] KavexClassBuilder<Type> & kx)                \
    {                                                                                                     \
        using Self [[maybe_unused]] = Type;
#define KX_FIELD(member) kx.Field(#member, &Self::member);
#define KX_METHOD(member) kx.Method<&Self::member>(#member);
// A static method, or with a data member a static field.
#define KX_STATIC(member) KavexRegisterStatic<&Self::member>(kx, #member);
#define KX_END() }

template <auto Member, class T>
void KavexRegisterStatic(KavexClassBuilder<T>& builder, const char* name)
{
    if constexpr (std::is_function_v<std::remove_pointer_t<decltype(Member)>>)
        builder.template StaticMethod<Member>(name);
    else
        builder.StaticField(name, Member);
}
