// Managed proxies of Java interfaces, the runnable proxy, the boxing of
// managed values into Java objects and back, and the entry of a call that the
// Java side makes on a proxy.
#include <cstring>
#include <string>
#include <vector>
#include "managed/AndroidJNIModule/AndroidJNIInternal.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibReflection.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
using namespace AndroidJNIInternal;

namespace
{
constexpr const char kMissingMethodPrefix[] = "No such proxy method: ";

// The Java boxing class of each primitive, and the method that reads its value.
struct BoxingClass
{
    Kind kind;
    const char* className;
    const char* valueMethod;
};
const BoxingClass kBoxingClasses[] = {
    {Kind::Int32, "java.lang.Integer", "intValue"},  {Kind::Boolean, "java.lang.Boolean", "booleanValue"},
    {Kind::SByte, "java.lang.Byte", "byteValue"},    {Kind::Int16, "java.lang.Short", "shortValue"},
    {Kind::Int64, "java.lang.Long", "longValue"},    {Kind::Single, "java.lang.Float", "floatValue"},
    {Kind::Double, "java.lang.Double", "doubleValue"}, {Kind::Char, "java.lang.Character", "charValue"},
};

// Java's names of its primitive types, and the managed element type of their arrays.
struct PrimitiveName
{
    const char* javaName;
    KavexClass* const* elementSlot;
};
const PrimitiveName kPrimitiveNames[] = {
    {"int", &gKavexClassSlot<int32_t>},  {"boolean", &gKavexClassSlot<bool>},   {"byte", &gKavexClassSlot<int8_t>},
    {"short", &gKavexClassSlot<int16_t>}, {"long", &gKavexClassSlot<int64_t>},  {"float", &gKavexClassSlot<float>},
    {"double", &gKavexClassSlot<double>}, {"char", &gKavexClassSlot<char16_t>},
};

// The object's primitive value, read with the value method of its boxing class.
KavexObject* BoxedValueOf(AndroidJNIObject* javaObject, const BoxingClass& boxing)
{
    KavexString* method = Managed(boxing.valueMethod);
    AndroidJNIArguments* none = NewArguments({});
    auto box = [](auto value) { return KavexValueBox(gKavexClassSlot<decltype(value)>, &value); };
    switch (boxing.kind)
    {
        case Kind::Int32: return box(javaObject->CallMethod<int32_t>(method, none));
        case Kind::Boolean: return box(javaObject->CallMethod<bool>(method, none));
        case Kind::SByte: return box(javaObject->CallMethod<int8_t>(method, none));
        case Kind::Int16: return box(javaObject->CallMethod<int16_t>(method, none));
        case Kind::Int64: return box(javaObject->CallMethod<int64_t>(method, none));
        case Kind::Single: return box(javaObject->CallMethod<float>(method, none));
        case Kind::Double: return box(javaObject->CallMethod<double>(method, none));
        default: return box(javaObject->CallMethod<char16_t>(method, none));
    }
}

// The method of the class or a base class named so with exactly these
// parameter classes, instance or static, public or not; null when none.
const KavexMethod* FindProxyMethod(KavexClass* klass, const char* name, KavexClass* const* parameters, int32_t count)
{
    for (; klass; klass = KavexClassGetParent(klass))
    {
        for (bool isStatic : {false, true})
            if (const KavexMethod* method = CorlibFindDeclaredMethod(klass, name, parameters, count, isStatic))
                return method;
    }
    return nullptr;
}

// "Type.method(Type1, Type2)".
std::string DescribeCall(KavexClass* proxyClass, const std::string& methodName, const std::vector<KavexClass*>& parameters)
{
    std::string text = TypeName(proxyClass) + "." + methodName + "(";
    for (size_t i = 0; i < parameters.size(); ++i)
        text += (i ? ", " : "") + TypeName(parameters[i]);
    return text + ")";
}

const KavexMethod* DeclaredMethod(KavexClass* klass, const char* name, KavexClass* secondParameter)
{
    void* iterator = nullptr;
    while (const KavexMethod* method = KavexClassGetMethods(klass, &iterator))
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == 2 &&
            KavexTypeGetClassOrElementClass(KavexMethodGetParam(method, 1)) == secondParameter)
            return method;
    return nullptr;
}

// Calls the proxy's override of its Invoke with that argument array.
KavexObject* InvokeVirtual(AndroidJNIProxy* proxy, KavexClass* argumentElement, KavexString* methodName, KavexArray* arguments)
{
    static KavexClass* cachedFor[2] = {};
    static const KavexMethod* cached[2] = {};
    const int slot = argumentElement == gKavexClassSlot<KavexObject> ? 0 : 1;
    if (cachedFor[slot] != gKavexClassSlot<AndroidJNIProxy>)
    {
        cached[slot] = DeclaredMethod(gKavexClassSlot<AndroidJNIProxy>, "Invoke", argumentElement);
        cachedFor[slot] = gKavexClassSlot<AndroidJNIProxy>;
    }
    KavexMethod* declared = const_cast<KavexMethod*>(cached[slot]);
    void* values[] = {methodName, arguments};
    KavexObject* exception = nullptr;
    KavexObject* result = KavexRuntimeInvoke(KavexObjectGetVirtualMethod(proxy, declared), proxy, values, &exception);
    if (exception)
        KavexRaiseException(exception);
    return result;
}

} // namespace

// ---- AndroidJNIRunnable ----

void AndroidJNIRunnable::Invoke()
{
    CorlibDelegateInvoke(this, nullptr);
}

// ---- AndroidJNIProxy ----

void AndroidJNIProxy::ctor(KavexString* javaInterfaceName)
{
    KavexGCWriteBarrier(&javaInterface, AndroidJNIClass::New(javaInterfaceName));
}

void AndroidJNIProxy::ctorWithClass(AndroidJNIClass* interfaceClass)
{
    proxyObject = nullptr;
    KavexGCWriteBarrier(&javaInterface, interfaceClass);
}

KavexObject* AndroidJNIProxy::Invoke(KavexString* methodName, AndroidJNIArguments* arguments)
{
    return InvokeVirtual(this, gKavexClassSlot<KavexObject>, methodName, arguments);
}

KavexObject* AndroidJNIProxy::InvokeJava(KavexString* methodName, KavexArrayOf<AndroidJNIObject*>* javaArguments)
{
    return InvokeVirtual(this, gKavexClassSlot<AndroidJNIObject>, methodName, javaArguments);
}

KavexObject* AndroidJNIProxy::InvokeWithJavaArguments(KavexString* methodName, KavexArrayOf<AndroidJNIObject*>* javaArguments)
{
    const uintptr_t count = javaArguments ? javaArguments->Length() : 0;
    auto* values = static_cast<AndroidJNIArguments*>(KavexArrayNew(gKavexClassSlot<KavexObject>, count));
    for (uintptr_t i = 0; i < count; ++i)
    {
        AndroidJNIObject* javaArgument = (*javaArguments)[i];
        KavexObject* value = _AndroidJNIHelper::UnboxFromJava(javaArgument);
        KavexGCWriteBarrier(&(*values)[i], value);
        // Arguments that became managed values are done with; wrappers go to the method as they are.
        const bool staysWrapper = value && KavexClassIsSubclassOf(KavexObjectGetClass(value), gKavexClassSlot<AndroidJNIObject>, false);
        if (!staysWrapper && javaArgument)
            javaArgument->Dispose();
    }
    return Invoke(methodName, values);
}

KavexObject* AndroidJNIProxy::InvokeWithValues(KavexString* methodName, AndroidJNIArguments* arguments)
{
    const uintptr_t count = arguments ? arguments->Length() : 0;
    std::vector<KavexClass*> parameters(count);
    std::vector<void*> values(count + 1);
    for (uintptr_t i = 0; i < count; ++i)
    {
        KavexObject* value = (*arguments)[i];
        parameters[i] = value ? KavexObjectGetClass(value) : gKavexClassSlot<AndroidJNIObject>;
        values[i] = value;
    }
    const std::string name = Utf8(methodName);
    KavexClass* proxyClass = KavexObjectGetClass(this);
    const KavexMethod* method = nullptr;
    AndroidJNIObject* answer = nullptr;
    KavexObject* raised = Protected([&] {
        method = FindProxyMethod(proxyClass, name.c_str(), parameters.data(), static_cast<int32_t>(count));
        if (!method)
            return;
        const bool isStatic = (KavexMethodGetFlags(method) & kKavexMethodStatic) != 0;
        KavexObject* exception = nullptr;
        KavexObject* result = KavexRuntimeInvokeConverting(method, isStatic ? nullptr : this, values.data(),
                                                           static_cast<int32_t>(count), &exception);
        if (exception)
            KavexRaiseException(exception);
        answer = _AndroidJNIHelper::BoxToJava(result);
    });
    if (raised)
    {
        const std::string call = DescribeCall(proxyClass, name, parameters);
        KavexClass* wrapperClass = gKavexClassSlot<System::Reflection::TargetInvocationException>;
        KavexException* cause = static_cast<KavexException*>(raised);
        if (KavexObjectGetClass(raised) == wrapperClass && cause->m_InnerException)
            cause = cause->m_InnerException;
        auto* wrapper = static_cast<KavexException*>(KavexObjectNew(wrapperClass));
        KavexGCWriteBarrier(&wrapper->m_Message, Managed(call));
        KavexGCWriteBarrier(&wrapper->m_InnerException, cause);
        KavexRaiseException(wrapper);
    }
    if (!method)
    {
        const std::string call = DescribeCall(proxyClass, name, parameters);
        auto* missing = static_cast<KavexException*>(KavexObjectNew(gKavexClassSlot<System::Exception>));
        KavexGCWriteBarrier(&missing->m_Message, Managed(kMissingMethodPrefix + call));
        AndroidJNIReflection::ReportProxyException(RawProxyHandle(), missing, true);
        return nullptr;
    }
    return answer;
}

AndroidJNIObject* AndroidJNIProxy::JavaProxyObject()
{
    return AndroidJNIObject::WrapLocalObject(RawProxyHandle());
}

void* AndroidJNIProxy::RawProxyHandle()
{
    void* local = nullptr;
    if (proxyObject)
    {
        local = AndroidJNI::NewLocalRef(proxyObject);
        if (!local)
        {
            // The Java object is gone.
            AndroidJNI::DeleteWeakGlobalRef(proxyObject);
            proxyObject = nullptr;
        }
    }
    if (!local)
    {
        local = AndroidJNIHelper::MakeJavaProxy(this);
        proxyObject = AndroidJNI::NewWeakGlobalRef(local);
    }
    return local;
}

void AndroidJNIProxy::Finalize()
{
    AndroidJNIChecked::DeleteWeakGlobalRef(proxyObject);
}

void AndroidJNIRunnableProxy::ctor(AndroidJNIRunnable* runnable)
{
    AndroidJNIProxy::ctor(Managed(kRunnableName));
    KavexGCWriteBarrier(&mRunnable, runnable);
}

// ---- Boxing ----

AndroidJNIObject* _AndroidJNIHelper::BoxToJava(KavexObject* value)
{
    if (!value)
        return nullptr;
    KavexClass* type = KavexObjectGetClass(value);
    if (IsPrimitiveClass(type))
    {
        Kind kind = KindOf(type);
        kind = kind == Kind::Byte ? Kind::SByte : kind;
        for (const BoxingClass& boxing : kBoxingClasses)
            if (boxing.kind == kind)
                return AndroidJNIObject::New(Managed(boxing.className), NewArguments({value}));
        RaiseUnsupportedArgument(TypeName(type));
    }
    if (type == gKavexClassSlot<KavexString>)
        return AndroidJNIObject::New(Managed(kStringName), NewArguments({value}));
    if (KavexClassIsSubclassOf(type, gKavexClassSlot<AndroidJNIClass>, false))
        return AndroidJNIObject::NewAround(static_cast<AndroidJNIClass*>(value)->RawClassHandle());
    if (KavexClassIsSubclassOf(type, gKavexClassSlot<AndroidJNIObject>, false))
        return static_cast<AndroidJNIObject*>(value);
    if (IsArrayClass(type))
        return AndroidJNIObject::WrapLocalObject(ToJavaArray(static_cast<KavexArray*>(value)));
    if (KavexClassIsSubclassOf(type, gKavexClassSlot<AndroidJNIProxy>, false))
        return static_cast<AndroidJNIProxy*>(value)->JavaProxyObject();
    if (type == gKavexClassSlot<AndroidJNIRunnable>)
        return AndroidJNIObject::WrapLocalObject(MakeJavaRunnable(static_cast<AndroidJNIRunnable*>(value)));
    RaiseUnsupportedArgument(TypeName(type));
}

KavexObject* _AndroidJNIHelper::UnboxFromJava(AndroidJNIObject* javaObject)
{
    if (!javaObject)
        return nullptr;
    AndroidJNIObject* javaClass = javaObject->CallMethod<AndroidJNIObject*>(Managed(kGetClassMethod), NewArguments({}));
    KavexObject* value = nullptr;
    KavexObject* failure = Protected([&] {
        if (!javaClass)
            RaiseNullReference();
        const std::string name = Utf8(javaClass->CallMethod<KavexString*>(Managed(kGetNameMethod), NewArguments({})));
        for (const BoxingClass& boxing : kBoxingClasses)
        {
            if (name == boxing.className)
            {
                value = BoxedValueOf(javaObject, boxing);
                return;
            }
        }
        if (name == kStringName)
            value = javaObject->CallMethod<KavexString*>(Managed(kToStringMethod), NewArguments({}));
        else if (name == kClassName)
            value = AndroidJNIClass::NewAround(javaObject->RawObjectHandle());
        else if (javaClass->CallMethod<bool>(Managed(kIsArrayMethod), NewArguments({})))
            value = UnboxJavaArray(javaObject);
        else
            value = javaObject;
    });
    if (javaClass)
        javaClass->Dispose();
    if (failure)
        KavexRaiseException(failure);
    return value;
}

KavexArray* _AndroidJNIHelper::UnboxJavaArray(AndroidJNIObject* javaObject)
{
    if (!javaObject)
        return nullptr;
    // The temporary wrappers are left to the collector.
    AndroidJNIClass* arrayUtility = AndroidJNIClass::New(Managed(kArrayUtilityName));
    AndroidJNIArguments* none = NewArguments({});
    AndroidJNIObject* javaClass = javaObject->CallMethod<AndroidJNIObject*>(Managed(kGetClassMethod), none);
    if (!javaClass)
        RaiseNullReference();
    AndroidJNIObject* component = javaClass->CallMethod<AndroidJNIObject*>(Managed(kComponentTypeMethod), none);
    if (!component)
        RaiseNullReference();
    const std::string componentName = Utf8(component->CallMethod<KavexString*>(Managed(kGetNameMethod), none));
    const int32_t length = arrayUtility->CallStaticMethod<int32_t>(Managed(kArrayLengthMethod), NewArguments({javaObject}));

    KavexClass* element = nullptr;
    if (component->CallMethod<bool>(Managed(kIsPrimitiveMethod), none))
    {
        for (const PrimitiveName& primitive : kPrimitiveNames)
            if (componentName == primitive.javaName)
                element = *primitive.elementSlot;
        if (!element)
            RaiseUnsupportedArgument(componentName);
    }
    else if (componentName == kStringName)
        element = gKavexClassSlot<KavexString>;
    else if (componentName == kClassName)
        element = gKavexClassSlot<AndroidJNIClass>;
    else
        element = gKavexClassSlot<AndroidJNIObject>;

    KavexArray* array = KavexArrayNew(element, static_cast<uintptr_t>(length > 0 ? length : 0));
    for (int32_t i = 0; i < length; ++i)
    {
        AndroidJNIObject* item = arrayUtility->CallStaticMethod<AndroidJNIObject*>(
            Managed(kArrayElementMethod), NewArguments({javaObject, KavexValueBox(gKavexClassSlot<int32_t>, &i)}));
        StoreElement(array, element, static_cast<uintptr_t>(i), UnboxFromJava(item));
    }
    return array;
}

void* _AndroidJNIHelper::InvokeProxyMethod(AndroidJNIProxy* proxy, void* methodNameHandle, void* argumentsHandle)
{
    void* answer = nullptr;
    KavexObject* failure = Protected([&] {
        const int32_t count = argumentsHandle ? AndroidJNIChecked::GetArrayLength(argumentsHandle) : 0;
        auto* javaArguments = static_cast<KavexArrayOf<AndroidJNIObject*>*>(
            KavexArrayNew(gKavexClassSlot<AndroidJNIObject>, static_cast<uintptr_t>(count > 0 ? count : 0)));
        for (int32_t i = 0; i < count; ++i)
        {
            void* element = AndroidJNIChecked::GetObjectArrayElement(argumentsHandle, i);
            if (element)
                KavexGCWriteBarrier(&(*javaArguments)[i], AndroidJNIObject::NewAround(element));
        }
        KavexString* methodName = AndroidJNI::GetStringChars(methodNameHandle);
        KavexObject* invoked = proxy->InvokeJava(methodName, javaArguments);
        if (!invoked)
            return;
        // An override of Invoke answers a wrapper, as the proxy's own does.
        if (!KavexClassIsSubclassOf(KavexObjectGetClass(invoked), gKavexClassSlot<AndroidJNIObject>, false))
            CorlibRaise("InvalidCastException", "Specified cast is not valid.");
        auto* result = static_cast<AndroidJNIObject*>(invoked);
        KavexObject* released = Protected([&] { answer = AndroidJNI::NewLocalRef(result->RawObjectHandle()); });
        result->Dispose();
        if (released)
            KavexRaiseException(released);
    });
    if (failure)
    {
        AndroidJNIReflection::ReportProxyException(proxy->RawProxyHandle(), static_cast<KavexException*>(failure), false);
        return nullptr;
    }
    return answer;
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNIRunnable", AndroidJNIRunnable, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNIProxy", AndroidJNIProxy, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("javaInterface", &Self::javaInterface);
    kx.Field("proxyObject", &Self::proxyObject, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::ctorWithClass>(".ctor");
    kx.Method<&Self::InvokeWithValues>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::InvokeWithJavaArguments>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::JavaProxyObject>("JavaProxyObject");
    kx.Method<&Self::RawProxyHandle>("RawProxyHandle");
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()

KX_CLASS(kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNIRunnableProxy", AndroidJNIRunnableProxy, AndroidJNIProxy)
    kx.Flags(kKavexClassSealed);
    kx.Field("mRunnable", &Self::mRunnable, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
KX_END()
