// The wrappers of Java objects and classes: global references owned by the
// wrapper, construction by class name, and method calls and field access by
// name with managed argument values.
#include <string>
#include "managed/AndroidJNIModule/AndroidJNIInternal.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
using namespace AndroidJNIInternal;

namespace
{
constexpr const char kObjectDebugPrefix[] = "Creating AndroidJNIObject of the Java class ";
constexpr const char kClassDebugPrefix[] = "Creating AndroidJNIClass of the Java class ";
constexpr const char kZeroObjectMessage[] = "AndroidJNIObject cannot wrap a zero object handle";
constexpr const char kZeroClassMessage[] = "AndroidJNIClass cannot wrap a zero class handle";
constexpr const char kReturnTypePrefix[] = "The Java bridge cannot answer a method result of the type ";
constexpr const char kFieldTypePrefix[] = "The Java bridge cannot access a field of the type ";
constexpr const char kTypeClosing[] = "; use a primitive, String, AndroidJNIObject, AndroidJNIClass or an array";

// JNI's class names are slashed.
KavexString* SlashedClassName(KavexString* className)
{
    std::string name = Utf8(className);
    for (char& c : name)
        c = c == '.' ? '/' : c;
    return Managed(name);
}

template <class T>
KavexObject* Box(T value)
{
    return KavexValueBox(gKavexClassSlot<T>, &value);
}

template <class T>
T Unboxed(KavexObject* value)
{
    return *static_cast<const T*>(KavexObjectUnbox(value));
}

// The JNI calls of one kind of call, on an object or on a class.
struct CallFamily
{
    KavexString* (*callString)(void*, void*, AndroidJNIValues*);
    void* (*callObject)(void*, void*, AndroidJNIValues*);
    int32_t (*callInt)(void*, void*, AndroidJNIValues*);
    bool (*callBoolean)(void*, void*, AndroidJNIValues*);
    int16_t (*callShort)(void*, void*, AndroidJNIValues*);
    int8_t (*callSByte)(void*, void*, AndroidJNIValues*);
    char16_t (*callChar)(void*, void*, AndroidJNIValues*);
    float (*callFloat)(void*, void*, AndroidJNIValues*);
    double (*callDouble)(void*, void*, AndroidJNIValues*);
    int64_t (*callLong)(void*, void*, AndroidJNIValues*);
};

const CallFamily kInstanceCalls = {
    &AndroidJNIChecked::CallStringMethod, &AndroidJNIChecked::CallObjectMethod, &AndroidJNIChecked::CallIntMethod,
    &AndroidJNIChecked::CallBooleanMethod, &AndroidJNIChecked::CallShortMethod, &AndroidJNIChecked::CallSByteMethod,
    &AndroidJNIChecked::CallCharMethod, &AndroidJNIChecked::CallFloatMethod, &AndroidJNIChecked::CallDoubleMethod,
    &AndroidJNIChecked::CallLongMethod,
};
const CallFamily kStaticCalls = {
    &AndroidJNIChecked::CallStaticStringMethod, &AndroidJNIChecked::CallStaticObjectMethod,
    &AndroidJNIChecked::CallStaticIntMethod, &AndroidJNIChecked::CallStaticBooleanMethod,
    &AndroidJNIChecked::CallStaticShortMethod, &AndroidJNIChecked::CallStaticSByteMethod,
    &AndroidJNIChecked::CallStaticCharMethod, &AndroidJNIChecked::CallStaticFloatMethod,
    &AndroidJNIChecked::CallStaticDoubleMethod, &AndroidJNIChecked::CallStaticLongMethod,
};

// A reference result: null for 0, else the wrapper or the managed array.
KavexObject* ReferenceResult(void* handle, Kind kind, KavexClass* resultClass)
{
    if (!handle)
        return nullptr;
    if (kind == Kind::Class)
        return AndroidJNIObject::WrapLocalClass(handle);
    if (kind == Kind::Object)
        return AndroidJNIObject::WrapLocalObject(handle);
    return _AndroidJNIHelper::FromJavaArrayOfType(handle, resultClass);
}

// The call of the method by the result's kind; null for another primitive, which makes no call.
KavexObject* CallByKind(const CallFamily& calls, void* target, void* method, AndroidJNIValues* values, KavexClass* resultClass)
{
    const Kind kind = KindOf(resultClass);
    switch (kind)
    {
        case Kind::Int32: return Box(calls.callInt(target, method, values));
        case Kind::Boolean: return Box(calls.callBoolean(target, method, values));
        case Kind::Byte:
            WarnByteIsObsolete();
            return Box(static_cast<uint8_t>(calls.callSByte(target, method, values)));
        case Kind::SByte: return Box(calls.callSByte(target, method, values));
        case Kind::Int16: return Box(calls.callShort(target, method, values));
        case Kind::Int64: return Box(calls.callLong(target, method, values));
        case Kind::Single: return Box(calls.callFloat(target, method, values));
        case Kind::Double: return Box(calls.callDouble(target, method, values));
        case Kind::Char: return Box(calls.callChar(target, method, values));
        case Kind::OtherPrimitive: return nullptr;
        case Kind::String: return calls.callString(target, method, values);
        case Kind::Class:
        case Kind::Object:
        case Kind::Array: return ReferenceResult(calls.callObject(target, method, values), kind, resultClass);
        default: RaiseException(kReturnTypePrefix + TypeName(resultClass) + kTypeClosing);
    }
}

// Makes the argument values, runs the call with them and releases them in every case.
template <class Call>
KavexObject* WithArgumentValues(AndroidJNIArguments* arguments, Call call)
{
    AndroidJNIValues* values = _AndroidJNIHelper::MakeArgumentValues(arguments);
    KavexObject* result = nullptr;
    KavexObject* failure = Protected([&] { result = call(values); });
    _AndroidJNIHelper::ReleaseArgumentValues(arguments, values);
    if (failure)
        KavexRaiseException(failure);
    return result;
}


// A new wrapper of the local handle, which is released afterwards in every case.
template <class Wrapper>
Wrapper* WrapLocal(void* localHandle)
{
    Wrapper* wrapper = nullptr;
    KavexObject* failure = Protected([&] { wrapper = Wrapper::NewAround(localHandle); });
    AndroidJNIChecked::DeleteLocalRef(localHandle);
    if (failure)
        KavexRaiseException(failure);
    return wrapper;
}
} // namespace

// ---- AndroidJNIGlobalRef ----

AndroidJNIGlobalRef* AndroidJNIGlobalRef::New(void* handle)
{
    AndroidJNIGlobalRef* reference = NewObjectOf<AndroidJNIGlobalRef>();
    reference->ctor(handle);
    return reference;
}

void AndroidJNIGlobalRef::ctor(void* handle)
{
    m_Handle = handle ? AndroidJNI::NewGlobalRef(handle) : nullptr;
}

void* AndroidJNIGlobalRef::op_Implicit(AndroidJNIGlobalRef* reference)
{
    if (!reference)
        RaiseNullReference();
    return reference->m_Handle;
}

void AndroidJNIGlobalRef::Release()
{
    if (m_Released)
        return;
    m_Released = true;
    AndroidJNIChecked::DeleteGlobalRef(m_Handle);
}

// ---- AndroidJNIObject ----

bool AndroidJNIObject::debugLogging = false;

AndroidJNIObject* AndroidJNIObject::New(KavexString* className, AndroidJNIArguments* arguments)
{
    AndroidJNIObject* object = NewObjectOf<AndroidJNIObject>();
    object->ctor(className, arguments);
    return object;
}

AndroidJNIObject* AndroidJNIObject::NewAround(void* objectHandle)
{
    AndroidJNIObject* object = NewObjectOf<AndroidJNIObject>();
    object->ctorAround(objectHandle);
    return object;
}

void AndroidJNIObject::ctor(KavexString* className, AndroidJNIArguments* arguments)
{
    LogDebug(Managed(kObjectDebugPrefix + Utf8(className)));
    arguments = OneNullWhenNull(arguments);
    KavexGCWriteBarrier(&m_jclass, AndroidJNIGlobalRef::New(AndroidJNIChecked::FindClass(SlashedClassName(className))));
    WithArgumentValues(arguments, [&](AndroidJNIValues* values) -> KavexObject* {
        void* constructor = _AndroidJNIHelper::FindConstructorIDOf(RawClassHandle(), arguments);
        void* local = AndroidJNIChecked::NewObject(RawClassHandle(), constructor, values);
        KavexGCWriteBarrier(&m_jobject, AndroidJNIGlobalRef::New(local));
        AndroidJNIChecked::DeleteLocalRef(local);
        return nullptr;
    });
}

void AndroidJNIObject::ctorAround(void* objectHandle)
{
    if (!objectHandle)
        RaiseException(kZeroObjectMessage);
    void* objectClass = AndroidJNIChecked::GetObjectClass(objectHandle);
    KavexGCWriteBarrier(&m_jobject, AndroidJNIGlobalRef::New(objectHandle));
    KavexGCWriteBarrier(&m_jclass, AndroidJNIGlobalRef::New(objectClass));
    AndroidJNIChecked::DeleteLocalRef(objectClass);
}

void AndroidJNIObject::Dispose()
{
    // The runtime has no finalization to suppress: the finalizer of a disposed
    // wrapper finds both references gone and releases nothing.
    ReleaseHandles(true);
}

void AndroidJNIObject::Finalize()
{
    ReleaseHandles(true);
}

void AndroidJNIObject::ReleaseHandles(bool)
{
    if (AndroidJNIGlobalRef* reference = m_jobject)
    {
        reference->Release();
        KavexGCWriteBarrier(&m_jobject, nullptr);
    }
    if (AndroidJNIGlobalRef* reference = m_jclass)
    {
        reference->Release();
        KavexGCWriteBarrier(&m_jclass, nullptr);
    }
}

void AndroidJNIObject::CallMethod(KavexString* methodName, AndroidJNIArguments* arguments)
{
    arguments = OneNullWhenNull(arguments);
    void* method = _AndroidJNIHelper::FindMethodIDOf(RawClassHandle(), methodName, arguments, false);
    WithArgumentValues(arguments, [&](AndroidJNIValues* values) -> KavexObject* {
        AndroidJNIChecked::CallVoidMethod(RawObjectHandle(), method, values);
        return nullptr;
    });
}

void AndroidJNIObject::CallStaticMethod(KavexString* methodName, AndroidJNIArguments* arguments)
{
    arguments = OneNullWhenNull(arguments);
    void* method = _AndroidJNIHelper::FindMethodIDOf(RawClassHandle(), methodName, arguments, true);
    WithArgumentValues(arguments, [&](AndroidJNIValues* values) -> KavexObject* {
        AndroidJNIChecked::CallStaticVoidMethod(RawClassHandle(), method, values);
        return nullptr;
    });
}

KavexObject* AndroidJNIObject::CallWithResult(KavexString* methodName, AndroidJNIArguments* arguments, KavexClass* resultClass,
                                              bool isStatic)
{
    arguments = OneNullWhenNull(arguments);
    void* method = _AndroidJNIHelper::FindMethodIDWithResult(RawClassHandle(), methodName, arguments, isStatic, resultClass);
    return WithArgumentValues(arguments, [&](AndroidJNIValues* values) {
        return isStatic ? CallByKind(kStaticCalls, RawClassHandle(), method, values, resultClass)
                        : CallByKind(kInstanceCalls, RawObjectHandle(), method, values, resultClass);
    });
}

KavexObject* AndroidJNIObject::GetStaticFieldOfType(KavexString* fieldName, KavexClass* fieldClass)
{
    void* field = _AndroidJNIHelper::FindFieldIDOfType(RawClassHandle(), fieldName, true, fieldClass);
    void* klass = RawClassHandle();
    const Kind kind = KindOf(fieldClass);
    switch (kind)
    {
        case Kind::Int32: return Box(AndroidJNIChecked::GetStaticIntField(klass, field));
        case Kind::Boolean: return Box(AndroidJNIChecked::GetStaticBooleanField(klass, field));
        case Kind::Byte:
            WarnByteIsObsolete();
            return Box(static_cast<uint8_t>(AndroidJNIChecked::GetStaticSByteField(klass, field)));
        case Kind::SByte: return Box(AndroidJNIChecked::GetStaticSByteField(klass, field));
        case Kind::Int16: return Box(AndroidJNIChecked::GetStaticShortField(klass, field));
        case Kind::Int64: return Box(AndroidJNIChecked::GetStaticLongField(klass, field));
        case Kind::Single: return Box(AndroidJNIChecked::GetStaticFloatField(klass, field));
        case Kind::Double: return Box(AndroidJNIChecked::GetStaticDoubleField(klass, field));
        case Kind::Char: return Box(AndroidJNIChecked::GetStaticCharField(klass, field));
        case Kind::OtherPrimitive: return nullptr;
        case Kind::String: return AndroidJNIChecked::GetStaticStringField(klass, field);
        case Kind::Class:
        case Kind::Object:
        case Kind::Array: return ReferenceResult(AndroidJNIChecked::GetStaticObjectField(klass, field), kind, fieldClass);
        default: RaiseException(kFieldTypePrefix + TypeName(fieldClass) + kTypeClosing);
    }
}

void AndroidJNIObject::SetFieldOfType(KavexString* fieldName, KavexClass* fieldClass, KavexObject* value)
{
    void* field = _AndroidJNIHelper::FindFieldIDOfType(RawClassHandle(), fieldName, false, fieldClass);
    void* object = RawObjectHandle();
    switch (KindOf(fieldClass))
    {
        case Kind::Int32: AndroidJNIChecked::SetIntField(object, field, Unboxed<int32_t>(value)); break;
        case Kind::Boolean: AndroidJNIChecked::SetBooleanField(object, field, Unboxed<bool>(value)); break;
        case Kind::Byte:
            WarnByteIsObsolete();
            AndroidJNIChecked::SetSByteField(object, field, static_cast<int8_t>(Unboxed<uint8_t>(value)));
            break;
        case Kind::SByte: AndroidJNIChecked::SetSByteField(object, field, Unboxed<int8_t>(value)); break;
        case Kind::Int16: AndroidJNIChecked::SetShortField(object, field, Unboxed<int16_t>(value)); break;
        case Kind::Int64: AndroidJNIChecked::SetLongField(object, field, Unboxed<int64_t>(value)); break;
        case Kind::Single: AndroidJNIChecked::SetFloatField(object, field, Unboxed<float>(value)); break;
        case Kind::Double: AndroidJNIChecked::SetDoubleField(object, field, Unboxed<double>(value)); break;
        case Kind::Char: AndroidJNIChecked::SetCharField(object, field, Unboxed<char16_t>(value)); break;
        case Kind::OtherPrimitive: break;
        case Kind::String: AndroidJNIChecked::SetStringField(object, field, static_cast<KavexString*>(value)); break;
        case Kind::Class:
            AndroidJNIChecked::SetObjectField(object, field, value ? static_cast<AndroidJNIClass*>(value)->RawClassHandle() : nullptr);
            break;
        case Kind::Object:
            AndroidJNIChecked::SetObjectField(object, field, value ? static_cast<AndroidJNIObject*>(value)->RawObjectHandle() : nullptr);
            break;
        case Kind::Array:
            AndroidJNIChecked::SetObjectField(object, field, _AndroidJNIHelper::ToJavaArray(static_cast<KavexArray*>(value)));
            break;
        default: RaiseException(kFieldTypePrefix + TypeName(fieldClass) + kTypeClosing);
    }
}

void* AndroidJNIObject::RawObjectHandle()
{
    return AndroidJNIGlobalRef::op_Implicit(m_jobject);
}

void* AndroidJNIObject::RawClassHandle()
{
    return AndroidJNIGlobalRef::op_Implicit(m_jclass);
}

AndroidJNIObject* AndroidJNIObject::WrapLocalObject(void* localHandle)
{
    return WrapLocal<AndroidJNIObject>(localHandle);
}

AndroidJNIClass* AndroidJNIObject::WrapLocalClass(void* localHandle)
{
    return WrapLocal<AndroidJNIClass>(localHandle);
}

void AndroidJNIObject::LogDebug(KavexString* text)
{
    if (debugLogging)
        DebugLog(text);
}

// ---- AndroidJNIClass ----

AndroidJNIClass* AndroidJNIClass::New(KavexString* className)
{
    AndroidJNIClass* klass = NewObjectOf<AndroidJNIClass>();
    klass->ctor(className);
    return klass;
}

AndroidJNIClass* AndroidJNIClass::NewAround(void* classHandle)
{
    AndroidJNIClass* klass = NewObjectOf<AndroidJNIClass>();
    klass->ctorAround(classHandle);
    return klass;
}

void AndroidJNIClass::ctor(KavexString* className)
{
    LogDebug(Managed(kClassDebugPrefix + Utf8(className)));
    KavexGCWriteBarrier(&m_jclass, AndroidJNIGlobalRef::New(AndroidJNIChecked::FindClass(SlashedClassName(className))));
    KavexGCWriteBarrier(&m_jobject, AndroidJNIGlobalRef::New(nullptr));
}

void AndroidJNIClass::ctorAround(void* classHandle)
{
    if (!classHandle)
        RaiseException(kZeroClassMessage);
    KavexGCWriteBarrier(&m_jclass, AndroidJNIGlobalRef::New(classHandle));
    KavexGCWriteBarrier(&m_jobject, AndroidJNIGlobalRef::New(nullptr));
}
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
// The protected constructor of derived wrappers: no references.
struct AndroidJNIObjectMembers : AndroidJNIObject
{
    void ctorEmpty() {}
};
} // namespace

KX_CLASS(kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNIGlobalRef", AndroidJNIGlobalRef, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.Field("m_disposed", &Self::m_Released, kKavexFieldPrivate);
    kx.Field("m_jobject", &Self::m_Handle, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.StaticMethod<&Self::op_Implicit>("op_Implicit");
    kx.Method<&Self::Release>("Release");
    kx.Method<&Self::Dispose>("Dispose");
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    kx.Implements<System::IDisposable>();
KX_END()

KX_CLASS(kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNIObject", AndroidJNIObject, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Implements<System::IDisposable>();
    kx.Field("m_jobject", &Self::m_jobject, kKavexFieldPrivate);
    kx.Field("m_jclass", &Self::m_jclass, kKavexFieldPrivate);
    kx.StaticField("debugLogging", &Self::debugLogging);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::ctorAround>(".ctor", kKavexFieldPrivate);
    kx.Method<&AndroidJNIObjectMembers::ctorEmpty>(".ctor", kKavexFieldPrivate);
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::ReleaseHandles>("ReleaseHandles", kKavexMethodVirtual);
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    kx.Method<static_cast<void (AndroidJNIObject::*)(KavexString*, AndroidJNIArguments*)>(&Self::CallMethod)>("CallMethod");
    kx.Method<static_cast<void (AndroidJNIObject::*)(KavexString*, AndroidJNIArguments*)>(&Self::CallStaticMethod)>("CallStaticMethod");
    kx.Method<&Self::RawObjectHandle>("RawObjectHandle");
    kx.Method<&Self::RawClassHandle>("RawClassHandle");
    kx.StaticMethod<&Self::WrapLocalObject>("WrapLocalObject", kKavexFieldPrivate);
    kx.StaticMethod<&Self::WrapLocalClass>("WrapLocalClass", kKavexFieldPrivate);
    kx.StaticMethod<&Self::LogDebug>("LogDebug", kKavexFieldPrivate);
KX_END()

KX_CLASS(kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNIClass", AndroidJNIClass, AndroidJNIObject)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::ctorAround>(".ctor", kKavexFieldPrivate);
KX_END()
