#include "tests/managed/AndroidJNIModule/FakeJNI.h"
#include <cstring>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/AndroidJNIModule/AndroidJNIModuleTypes.h"

FakeJNI& TheFakeJNI()
{
    static FakeJNI fake;
    return fake;
}

namespace
{
namespace Default = AndroidJNIDefaultBodies;

template <class Body>
void Record(Body body)
{
    TheFakeJNI().calls.push_back(reinterpret_cast<const void*>(body));
}

[[noreturn]] void Raise(const char* name, const char* message)
{
    KavexRaiseException(KavexExceptionFromNameMessage(KavexFindImage("mscorlib.dll"), "System", name, message));
}

template <auto Body>
struct Forward;

template <class R, class... A, R (*Body)(A...)>
struct Forward<Body>
{
    static R Call(A... arguments)
    {
        Record(Body);
        return Body(arguments...);
    }
};

void* ExceptionOccurred()
{
    Record(&Default::ExceptionOccurred);
    return TheFakeJNI().pendingThrowable;
}

void ExceptionClear()
{
    Record(&Default::ExceptionClear);
    TheFakeJNI().pendingThrowable = nullptr;
}

void* FindClass(ScriptingStringPtr name)
{
    Record(&Default::FindClass);
    ManagedStringArgument text(name);
    const char* chars = text.ToCStringOrNull();
    if (chars && strcmp(chars, "java/lang/Throwable") == 0)
        return kFakeThrowableClass;
    if (chars && strcmp(chars, "android/util/Log") == 0)
        return kFakeStackTraceUtilityClass;
    return nullptr;
}

void* GetMethodID(void* klass, ScriptingStringPtr name, ScriptingStringPtr signature)
{
    Record(&Default::GetMethodID);
    return klass == kFakeThrowableClass ? reinterpret_cast<void*>(0x400) : Default::GetMethodID(klass, name, signature);
}

void* GetStaticMethodID(void* klass, ScriptingStringPtr name, ScriptingStringPtr signature)
{
    Record(&Default::GetStaticMethodID);
    return klass == kFakeStackTraceUtilityClass ? reinterpret_cast<void*>(0x500)
                                                : Default::GetStaticMethodID(klass, name, signature);
}

ScriptingStringPtr CallStringMethod(void* object, void* method, ScriptingArrayPtr arguments)
{
    Record(&Default::CallStringMethod);
    if (object != kFakeThrowable || method != reinterpret_cast<void*>(0x400))
        return Default::CallStringMethod(object, method, arguments);
    if (TheFakeJNI().conversionRaises)
        Raise("InvalidOperationException", "conversion failed");
    return Scripting::NewString(kFakeJavaMessage);
}

ScriptingStringPtr CallStaticStringMethod(void* klass, void* method, ScriptingArrayPtr arguments)
{
    Record(&Default::CallStaticStringMethod);
    auto* values = static_cast<KavexArrayOf<QuarnEngine::jvalue>*>(arguments);
    if (klass == kFakeStackTraceUtilityClass && method == reinterpret_cast<void*>(0x500) && values &&
        values->Length() == 1 && (*values)[0].l == kFakeThrowable)
        return Scripting::NewString(kFakeJavaStackTrace);
    return Default::CallStaticStringMethod(klass, method, arguments);
}

void DeleteLocalRef(void* reference)
{
    Record(&Default::DeleteLocalRef);
    TheFakeJNI().deletedLocalRefs.push_back(reference);
}

int32_t GetArrayLength(void* array)
{
    Record(&Default::GetArrayLength);
    if (!TheFakeJNI().arrayLengthRaises)
        return Default::GetArrayLength(array);
    TheFakeJNI().pendingThrowable = TheFakeJNI().arrayLengthLeavesPending;
    Raise("ArgumentException", "the call's own");
}

#define FAKE(name) reinterpret_cast<const void*>(&Forward<&Default::name>::Call)
struct FakeRow
{
    const char* name;
    const void* body;
};
const FakeRow kForwardingRows[] = {
    {"QuarnEngine.AndroidJNI::FindClass", FAKE(FindClass)},
    {"QuarnEngine.AndroidJNI::FromReflectedMethod", FAKE(FromReflectedMethod)},
    {"QuarnEngine.AndroidJNI::FromReflectedField", FAKE(FromReflectedField)},
    {"QuarnEngine.AndroidJNI::ExceptionOccurred", FAKE(ExceptionOccurred)},
    {"QuarnEngine.AndroidJNI::ExceptionClear", FAKE(ExceptionClear)},
    {"QuarnEngine.AndroidJNI::NewGlobalRef", FAKE(NewGlobalRef)},
    {"QuarnEngine.AndroidJNI::DeleteGlobalRef", FAKE(DeleteGlobalRef)},
    {"QuarnEngine.AndroidJNI::NewWeakGlobalRef", FAKE(NewWeakGlobalRef)},
    {"QuarnEngine.AndroidJNI::DeleteWeakGlobalRef", FAKE(DeleteWeakGlobalRef)},
    {"QuarnEngine.AndroidJNI::NewLocalRef", FAKE(NewLocalRef)},
    {"QuarnEngine.AndroidJNI::DeleteLocalRef", FAKE(DeleteLocalRef)},
    {"QuarnEngine.AndroidJNI::NewObject", FAKE(NewObject)},
    {"QuarnEngine.AndroidJNI::GetObjectClass", FAKE(GetObjectClass)},
    {"QuarnEngine.AndroidJNI::GetMethodID", FAKE(GetMethodID)},
    {"QuarnEngine.AndroidJNI::GetFieldID", FAKE(GetFieldID)},
    {"QuarnEngine.AndroidJNI::GetStaticMethodID", FAKE(GetStaticMethodID)},
    {"QuarnEngine.AndroidJNI::GetStaticFieldID", FAKE(GetStaticFieldID)},
    {"QuarnEngine.AndroidJNI::NewStringFromStr", FAKE(NewStringFromStr)},
    {"QuarnEngine.AndroidJNI::GetStringChars", FAKE(GetStringChars)},
    {"QuarnEngine.AndroidJNI::CallStringMethod", FAKE(CallStringMethod)},
    {"QuarnEngine.AndroidJNI::CallObjectMethod", FAKE(CallObjectMethod)},
    {"QuarnEngine.AndroidJNI::CallIntMethod", FAKE(CallIntMethod)},
    {"QuarnEngine.AndroidJNI::CallBooleanMethod", FAKE(CallBooleanMethod)},
    {"QuarnEngine.AndroidJNI::CallShortMethod", FAKE(CallShortMethod)},
    {"QuarnEngine.AndroidJNI::CallSByteMethod", FAKE(CallSByteMethod)},
    {"QuarnEngine.AndroidJNI::CallCharMethod", FAKE(CallCharMethod)},
    {"QuarnEngine.AndroidJNI::CallFloatMethod", FAKE(CallFloatMethod)},
    {"QuarnEngine.AndroidJNI::CallDoubleMethod", FAKE(CallDoubleMethod)},
    {"QuarnEngine.AndroidJNI::CallLongMethod", FAKE(CallLongMethod)},
    {"QuarnEngine.AndroidJNI::CallVoidMethod", FAKE(CallVoidMethod)},
    {"QuarnEngine.AndroidJNI::SetStringField", FAKE(SetStringField)},
    {"QuarnEngine.AndroidJNI::SetObjectField", FAKE(SetObjectField)},
    {"QuarnEngine.AndroidJNI::SetBooleanField", FAKE(SetBooleanField)},
    {"QuarnEngine.AndroidJNI::SetSByteField", FAKE(SetSByteField)},
    {"QuarnEngine.AndroidJNI::SetCharField", FAKE(SetCharField)},
    {"QuarnEngine.AndroidJNI::SetShortField", FAKE(SetShortField)},
    {"QuarnEngine.AndroidJNI::SetIntField", FAKE(SetIntField)},
    {"QuarnEngine.AndroidJNI::SetLongField", FAKE(SetLongField)},
    {"QuarnEngine.AndroidJNI::SetFloatField", FAKE(SetFloatField)},
    {"QuarnEngine.AndroidJNI::SetDoubleField", FAKE(SetDoubleField)},
    {"QuarnEngine.AndroidJNI::CallStaticStringMethod", FAKE(CallStaticStringMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticObjectMethod", FAKE(CallStaticObjectMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticIntMethod", FAKE(CallStaticIntMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticBooleanMethod", FAKE(CallStaticBooleanMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticShortMethod", FAKE(CallStaticShortMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticSByteMethod", FAKE(CallStaticSByteMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticCharMethod", FAKE(CallStaticCharMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticFloatMethod", FAKE(CallStaticFloatMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticDoubleMethod", FAKE(CallStaticDoubleMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticLongMethod", FAKE(CallStaticLongMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticVoidMethod", FAKE(CallStaticVoidMethod)},
    {"QuarnEngine.AndroidJNI::GetStaticStringField", FAKE(GetStaticStringField)},
    {"QuarnEngine.AndroidJNI::GetStaticObjectField", FAKE(GetStaticObjectField)},
    {"QuarnEngine.AndroidJNI::GetStaticBooleanField", FAKE(GetStaticBooleanField)},
    {"QuarnEngine.AndroidJNI::GetStaticSByteField", FAKE(GetStaticSByteField)},
    {"QuarnEngine.AndroidJNI::GetStaticCharField", FAKE(GetStaticCharField)},
    {"QuarnEngine.AndroidJNI::GetStaticShortField", FAKE(GetStaticShortField)},
    {"QuarnEngine.AndroidJNI::GetStaticIntField", FAKE(GetStaticIntField)},
    {"QuarnEngine.AndroidJNI::GetStaticLongField", FAKE(GetStaticLongField)},
    {"QuarnEngine.AndroidJNI::GetStaticFloatField", FAKE(GetStaticFloatField)},
    {"QuarnEngine.AndroidJNI::GetStaticDoubleField", FAKE(GetStaticDoubleField)},
    {"QuarnEngine.AndroidJNI::ToBooleanArray", FAKE(ToBooleanArray)},
    {"QuarnEngine.AndroidJNI::ToByteArray", FAKE(ToByteArray)},
    {"QuarnEngine.AndroidJNI::ToSByteArray", FAKE(ToSByteArray)},
    {"QuarnEngine.AndroidJNI::ToCharArray", FAKE(ToCharArray)},
    {"QuarnEngine.AndroidJNI::ToShortArray", FAKE(ToShortArray)},
    {"QuarnEngine.AndroidJNI::ToIntArray", FAKE(ToIntArray)},
    {"QuarnEngine.AndroidJNI::ToLongArray", FAKE(ToLongArray)},
    {"QuarnEngine.AndroidJNI::ToFloatArray", FAKE(ToFloatArray)},
    {"QuarnEngine.AndroidJNI::ToDoubleArray", FAKE(ToDoubleArray)},
    {"QuarnEngine.AndroidJNI::ToObjectArray", FAKE(ToObjectArray)},
    {"QuarnEngine.AndroidJNI::FromBooleanArray", FAKE(FromBooleanArray)},
    {"QuarnEngine.AndroidJNI::FromByteArray", FAKE(FromByteArray)},
    {"QuarnEngine.AndroidJNI::FromSByteArray", FAKE(FromSByteArray)},
    {"QuarnEngine.AndroidJNI::FromCharArray", FAKE(FromCharArray)},
    {"QuarnEngine.AndroidJNI::FromShortArray", FAKE(FromShortArray)},
    {"QuarnEngine.AndroidJNI::FromIntArray", FAKE(FromIntArray)},
    {"QuarnEngine.AndroidJNI::FromLongArray", FAKE(FromLongArray)},
    {"QuarnEngine.AndroidJNI::FromFloatArray", FAKE(FromFloatArray)},
    {"QuarnEngine.AndroidJNI::FromDoubleArray", FAKE(FromDoubleArray)},
    {"QuarnEngine.AndroidJNI::GetArrayLength", FAKE(GetArrayLength)},
    {"QuarnEngine.AndroidJNI::NewObjectArray", FAKE(NewObjectArray)},
    {"QuarnEngine.AndroidJNI::GetObjectArrayElement", FAKE(GetObjectArrayElement)},
    {"QuarnEngine.AndroidJNI::SetObjectArrayElement", FAKE(SetObjectArrayElement)},
};
#undef FAKE

const FakeRow kFakeRows[] = {
    {"QuarnEngine.AndroidJNI::ExceptionOccurred", reinterpret_cast<const void*>(&ExceptionOccurred)},
    {"QuarnEngine.AndroidJNI::ExceptionClear", reinterpret_cast<const void*>(&ExceptionClear)},
    {"QuarnEngine.AndroidJNI::FindClass", reinterpret_cast<const void*>(&FindClass)},
    {"QuarnEngine.AndroidJNI::GetMethodID", reinterpret_cast<const void*>(&GetMethodID)},
    {"QuarnEngine.AndroidJNI::GetStaticMethodID", reinterpret_cast<const void*>(&GetStaticMethodID)},
    {"QuarnEngine.AndroidJNI::CallStringMethod", reinterpret_cast<const void*>(&CallStringMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticStringMethod", reinterpret_cast<const void*>(&CallStaticStringMethod)},
    {"QuarnEngine.AndroidJNI::DeleteLocalRef", reinterpret_cast<const void*>(&DeleteLocalRef)},
    {"QuarnEngine.AndroidJNI::GetArrayLength", reinterpret_cast<const void*>(&GetArrayLength)},
};

// The forwarding bodies first, then the ones with behaviour of their own in their place.
void RegisterFakeJNI(void*)
{
    for (const FakeRow& row : kForwardingRows)
        Scripting::AddInternalCall(row.name, row.body);
    for (const FakeRow& row : kFakeRows)
        Scripting::AddInternalCall(row.name, row.body);
}
StaticInitCleanupEntry gFakeJNIStaticInit(&RegisterFakeJNI, nullptr, 10);
} // namespace
