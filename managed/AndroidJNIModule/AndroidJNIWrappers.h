#pragma once
// The Android bridge above its checked layer: wrappers that own JNI global
// references of Java objects and classes and call them by name, proxies that
// implement Java interfaces in managed code, and the helpers that build JNI
// signatures, convert argument values and arrays, look up IDs and box values.
//
// The generic members are templates, as compiled managed code has them; each
// passes the class of its type argument to one body that tests it at run time.
//
//     AndroidJNIObject* text = AndroidJNIObject::New(KavexStringNew("java.lang.String"), arguments);
//     int32_t length = text->CallMethod<int32_t>(KavexStringNew("length"), nullptr);
#include <cstdint>
#include <type_traits>
#include "managed/AndroidJNIModule/AndroidJNIModuleTypes.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"

namespace QuarnEngine
{
using AndroidJNIArguments = KavexArrayOf<KavexObject*>;
using AndroidJNIValues = KavexArrayOf<jvalue>;

// The class a type argument of a generic member names.
template <class T>
KavexClass* AndroidJNITypeClass()
{
    if constexpr (KavexIsArrayPtr<T>::value)
        return KavexClassGetArrayClass(AndroidJNITypeClass<typename std::remove_pointer_t<T>::ElementType>(), 1);
    else if constexpr (kKavexIsReference<T>)
        return gKavexClassSlot<std::remove_cv_t<std::remove_pointer_t<T>>>;
    else
        return gKavexClassSlot<T>;
}

// The managed value a generic member answers, from the boxed value of its body
// (null: the type's default).
template <class T>
T AndroidJNIUnboxResult(KavexObject* value)
{
    if constexpr (std::is_pointer_v<T>)
        return static_cast<T>(value);
    else
        return value ? *static_cast<T*>(KavexObjectUnbox(value)) : T{};
}

// One JNI global reference; released once, by Dispose or the finalizer.
struct AndroidJNIGlobalRef : KavexObject
{
    bool m_Released;
    void* m_Handle;

    static AndroidJNIGlobalRef* New(void* handle);
    void ctor(void* handle);
    // The stored handle, also after release.
    static void* op_Implicit(AndroidJNIGlobalRef* reference);
    void Release();
    void Dispose() { Release(); }
    void Finalize() { Release(); }
};

struct AndroidJNIClass;

// A Java object: its global reference and that of its class.
struct AndroidJNIObject : KavexObject
{
    AndroidJNIGlobalRef* m_jobject;
    AndroidJNIGlobalRef* m_jclass;
    static bool debugLogging;

    // new AndroidJNIObject (class name, arguments...): a null arguments array is one null argument.
    static AndroidJNIObject* New(KavexString* className, AndroidJNIArguments* arguments);
    // Inside the module: a wrapper of an object the caller keeps its handle of; 0 raises.
    static AndroidJNIObject* NewAround(void* objectHandle);
    void ctor(KavexString* className, AndroidJNIArguments* arguments);
    void ctorAround(void* objectHandle);

    void Dispose();
    void Finalize();
    void ReleaseHandles(bool disposing);

    void CallMethod(KavexString* methodName, AndroidJNIArguments* arguments);
    void CallStaticMethod(KavexString* methodName, AndroidJNIArguments* arguments);
    template <class R>
    R CallMethod(KavexString* methodName, AndroidJNIArguments* arguments)
    {
        return AndroidJNIUnboxResult<R>(CallWithResult(methodName, arguments, AndroidJNITypeClass<R>(), false));
    }
    template <class R>
    R CallStaticMethod(KavexString* methodName, AndroidJNIArguments* arguments)
    {
        return AndroidJNIUnboxResult<R>(CallWithResult(methodName, arguments, AndroidJNITypeClass<R>(), true));
    }
    template <class F>
    F GetStaticField(KavexString* fieldName)
    {
        return AndroidJNIUnboxResult<F>(GetStaticFieldOfType(fieldName, AndroidJNITypeClass<F>()));
    }
    template <class F>
    void SetField(KavexString* fieldName, F value)
    {
        KavexObject* boxed;
        if constexpr (std::is_pointer_v<F>)
            boxed = value;
        else
            boxed = KavexValueBox(gKavexClassSlot<F>, &value);
        SetFieldOfType(fieldName, AndroidJNITypeClass<F>(), boxed);
    }

    void* RawObjectHandle();
    void* RawClassHandle();
    // A new wrapper of the local handle, which is released afterwards in every case.
    static AndroidJNIObject* WrapLocalObject(void* localHandle);
    static AndroidJNIClass* WrapLocalClass(void* localHandle);
    static void LogDebug(KavexString* text);

    // The bodies of the generic members: the result boxed (null for a reference
    // or the default), by the class of the result or field type.
    KavexObject* CallWithResult(KavexString* methodName, AndroidJNIArguments* arguments, KavexClass* resultClass, bool isStatic);
    KavexObject* GetStaticFieldOfType(KavexString* fieldName, KavexClass* fieldClass);
    void SetFieldOfType(KavexString* fieldName, KavexClass* fieldClass, KavexObject* value);
};

// A Java class: its object reference holds 0.
struct AndroidJNIClass : AndroidJNIObject
{
    static AndroidJNIClass* New(KavexString* className);
    // Inside the module: a wrapper of a class the caller keeps its handle of; 0 raises.
    static AndroidJNIClass* NewAround(void* classHandle);
    void ctor(KavexString* className);
    void ctorAround(void* classHandle);
};

// A delegate without arguments and without result.
struct AndroidJNIRunnable : System::MulticastDelegate
{
    void Invoke();
};

// A managed object standing for a Java interface; the Java side's proxy object
// forwards each call to Invoke.
struct AndroidJNIProxy : KavexObject
{
    AndroidJNIClass* javaInterface;
    // A weak global reference to the Java proxy object; 0 until first needed.
    void* proxyObject;

    void ctor(KavexString* javaInterfaceName);
    void ctorWithClass(AndroidJNIClass* javaInterface);
    // Both dispatch to the proxy's own override, when it has one.
    KavexObject* Invoke(KavexString* methodName, AndroidJNIArguments* arguments);
    KavexObject* InvokeJava(KavexString* methodName, KavexArrayOf<AndroidJNIObject*>* javaArguments);
    AndroidJNIObject* JavaProxyObject();
    void* RawProxyHandle();
    void Finalize();

    // The registered bodies, reached through the proxy's class.
    KavexObject* InvokeWithValues(KavexString* methodName, AndroidJNIArguments* arguments);
    KavexObject* InvokeWithJavaArguments(KavexString* methodName, KavexArrayOf<AndroidJNIObject*>* javaArguments);
};

// The proxy of a Java runnable around a managed delegate.
struct AndroidJNIRunnableProxy : AndroidJNIProxy
{
    AndroidJNIRunnable* mRunnable;

    void ctor(AndroidJNIRunnable* runnable);
};

// The bodies of the helpers: signatures, argument values, arrays, ID lookups,
// boxing and the entry of a call from the Java side.
struct _AndroidJNIHelper : KavexObject
{
    static void* FindConstructorID(void* classHandle, KavexString* signature);
    static void* FindConstructorIDOf(void* classHandle, AndroidJNIArguments* arguments);
    static void* FindMethodID(void* classHandle, KavexString* methodName, KavexString* signature, bool isStatic);
    static void* FindMethodIDOf(void* classHandle, KavexString* methodName, AndroidJNIArguments* arguments, bool isStatic);
    template <class R>
    static void* FindMethodID(void* classHandle, KavexString* methodName, AndroidJNIArguments* arguments, bool isStatic)
    {
        return FindMethodIDWithResult(classHandle, methodName, arguments, isStatic, AndroidJNITypeClass<R>());
    }
    static void* FindFieldID(void* classHandle, KavexString* fieldName, KavexString* signature, bool isStatic);
    template <class F>
    static void* FindFieldID(void* classHandle, KavexString* fieldName, bool isStatic)
    {
        return FindFieldIDOfType(classHandle, fieldName, isStatic, AndroidJNITypeClass<F>());
    }
    static void* FindMethodIDDirect(void* classHandle, KavexString* methodName, KavexString* signature, bool isStatic);

    static void* MakeJavaRunnable(AndroidJNIRunnable* runnable);
    static void* MakeJavaProxy(void* proxyHandle, AndroidJNIProxy* proxy);
    static void* ToJavaArray(KavexArray* array);
    template <class A>
    static A FromJavaArray(void* arrayHandle)
    {
        static_assert(KavexIsArrayPtr<A>::value);
        return static_cast<A>(FromJavaArrayOfType(arrayHandle, AndroidJNITypeClass<A>()));
    }
    static AndroidJNIValues* MakeArgumentValues(AndroidJNIArguments* arguments);
    static void ReleaseArgumentValues(AndroidJNIArguments* arguments, AndroidJNIValues* values);

    // One value, a System.Type, or null.
    static KavexString* SignatureOf(KavexObject* value);
    // "(...)V" of the arguments.
    static KavexString* SignatureOfArguments(AndroidJNIArguments* arguments);
    template <class R>
    static KavexString* SignatureOf(AndroidJNIArguments* arguments)
    {
        return SignatureOfWithResult(arguments, AndroidJNITypeClass<R>());
    }

    static AndroidJNIObject* BoxToJava(KavexObject* value);
    static KavexObject* UnboxFromJava(AndroidJNIObject* javaObject);
    static KavexArray* UnboxJavaArray(AndroidJNIObject* javaObject);
    static void* InvokeProxyMethod(AndroidJNIProxy* proxy, void* methodNameHandle, void* argumentsHandle);

    // The bodies of the generic members, by the class of the type argument.
    static void* FindMethodIDWithResult(void* classHandle, KavexString* methodName, AndroidJNIArguments* arguments, bool isStatic,
                                        KavexClass* resultClass);
    static void* FindFieldIDOfType(void* classHandle, KavexString* fieldName, bool isStatic, KavexClass* fieldClass);
    static KavexArray* FromJavaArrayOfType(void* arrayHandle, KavexClass* arrayClass);
    static KavexString* SignatureOfWithResult(AndroidJNIArguments* arguments, KavexClass* resultClass);
};

// The script-facing face of the helpers: each forwards to _AndroidJNIHelper,
// except MakeJavaProxy, which holds the proxy in a GC handle for the Java side.
struct AndroidJNIHelper : KavexObject
{
    static void* FindConstructorID(void* classHandle, KavexString* signature)
    {
        return _AndroidJNIHelper::FindConstructorID(classHandle, signature);
    }
    static void* FindConstructorIDOf(void* classHandle, AndroidJNIArguments* arguments)
    {
        return _AndroidJNIHelper::FindConstructorIDOf(classHandle, arguments);
    }
    static void* FindMethodID(void* classHandle, KavexString* methodName, KavexString* signature, bool isStatic)
    {
        return _AndroidJNIHelper::FindMethodID(classHandle, methodName, signature, isStatic);
    }
    static void* FindMethodIDOf(void* classHandle, KavexString* methodName, AndroidJNIArguments* arguments, bool isStatic)
    {
        return _AndroidJNIHelper::FindMethodIDOf(classHandle, methodName, arguments, isStatic);
    }
    template <class R>
    static void* FindMethodID(void* classHandle, KavexString* methodName, AndroidJNIArguments* arguments, bool isStatic)
    {
        return _AndroidJNIHelper::FindMethodID<R>(classHandle, methodName, arguments, isStatic);
    }
    static void* FindFieldID(void* classHandle, KavexString* fieldName, KavexString* signature, bool isStatic)
    {
        return _AndroidJNIHelper::FindFieldID(classHandle, fieldName, signature, isStatic);
    }
    template <class F>
    static void* FindFieldID(void* classHandle, KavexString* fieldName, bool isStatic)
    {
        return _AndroidJNIHelper::FindFieldID<F>(classHandle, fieldName, isStatic);
    }
    static void* MakeJavaRunnable(AndroidJNIRunnable* runnable) { return _AndroidJNIHelper::MakeJavaRunnable(runnable); }
    static void* MakeJavaProxy(AndroidJNIProxy* proxy);
    static void* ToJavaArray(KavexArray* array) { return _AndroidJNIHelper::ToJavaArray(array); }
    template <class A>
    static A FromJavaArray(void* arrayHandle)
    {
        return _AndroidJNIHelper::FromJavaArray<A>(arrayHandle);
    }
    static AndroidJNIValues* MakeArgumentValues(AndroidJNIArguments* arguments)
    {
        return _AndroidJNIHelper::MakeArgumentValues(arguments);
    }
    static void ReleaseArgumentValues(AndroidJNIArguments* arguments, AndroidJNIValues* values)
    {
        _AndroidJNIHelper::ReleaseArgumentValues(arguments, values);
    }
};

// The Java reflection helper: its class, held globally, and its five static methods.
struct AndroidJNIReflection : KavexObject
{
    static AndroidJNIGlobalRef* s_ReflectionHelperClass;
    static void* s_FindConstructorMethod;
    static void* s_FindMethodMethod;
    static void* s_FindFieldMethod;
    static void* s_CreateProxyMethod;
    static void* s_ReportExceptionMethod;

    static void cctor();
    static bool IsPrimitiveType(KavexTypeObject* type);
    static bool IsAssignable(KavexTypeObject* type, KavexTypeObject* fromType);
    static void* StaticMethodIDByClassName(KavexString* className, KavexString* methodName, KavexString* signature);
    static void* FindReflectedConstructor(void* classHandle, KavexString* signature);
    static void* FindReflectedMethod(void* classHandle, KavexString* methodName, KavexString* signature, bool isStatic);
    static void* FindReflectedField(void* classHandle, KavexString* fieldName, KavexString* signature, bool isStatic);
    static void* CreateProxyInstance(void* proxyHandle, void* interfaceHandle);
    static void ReportProxyException(void* javaProxyHandle, KavexException* exception, bool methodNotFound);
};
} // namespace QuarnEngine
