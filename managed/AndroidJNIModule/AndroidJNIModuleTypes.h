#pragma once
// The Android bridge ("QuarnEngine.AndroidJNIModule.dll"): QuarnEngine.AndroidJNI,
// one static method per JNI operation bound to an internal call, and
// AndroidJNIChecked, the same operations followed by the pending-exception
// check. Where no Java virtual machine runs, every internal call answers its
// zero value, so everything above completes with null handles, zeros, false,
// empty strings and null arrays.
#include <cstdint>
#include <type_traits>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexObject.h"
#include "Platform/Kavex/KavexTypes.h"

namespace QuarnEngine
{
inline constexpr const char kAndroidJNIModuleImage[] = "QuarnEngine.AndroidJNIModule.dll";

// One call argument, laid out as JNI's argument union: every member starts at byte 0.
union jvalue
{
    bool z;
    int8_t b;
    char16_t c;
    int16_t s;
    int32_t i;
    int64_t j;
    float f;
    double d;
    void* l;
};
static_assert(sizeof(jvalue) == 8);

// A Java exception seen by managed code: the Java exception's text as its
// message, and the Java stack trace ahead of the managed one.
struct AndroidJNIException : System::Exception
{
    KavexString* mJavaStackTrace;
};

// The raw JNI operations. Handles (references, classes, method and field IDs)
// are pointer-sized; 0 is none.
struct AndroidJNI : KavexObject
{
    static void* FindClass(KavexString* a)
    {
        static const KavexInternalCallSite<void*(KavexString*)> site(&gKavexClassSlot<AndroidJNI>, "FindClass", 1);
        return site(a);
    }
    static void* FromReflectedMethod(void* a)
    {
        static const KavexInternalCallSite<void*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromReflectedMethod", 1);
        return site(a);
    }
    static void* FromReflectedField(void* a)
    {
        static const KavexInternalCallSite<void*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromReflectedField", 1);
        return site(a);
    }
    static void* ExceptionOccurred()
    {
        static const KavexInternalCallSite<void*()> site(&gKavexClassSlot<AndroidJNI>, "ExceptionOccurred", 0);
        return site();
    }
    static void ExceptionClear()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<AndroidJNI>, "ExceptionClear", 0);
        site();
    }
    static void* NewGlobalRef(void* a)
    {
        static const KavexInternalCallSite<void*(void*)> site(&gKavexClassSlot<AndroidJNI>, "NewGlobalRef", 1);
        return site(a);
    }
    static void DeleteGlobalRef(void* a)
    {
        static const KavexInternalCallSite<void(void*)> site(&gKavexClassSlot<AndroidJNI>, "DeleteGlobalRef", 1);
        site(a);
    }
    static void* NewWeakGlobalRef(void* a)
    {
        static const KavexInternalCallSite<void*(void*)> site(&gKavexClassSlot<AndroidJNI>, "NewWeakGlobalRef", 1);
        return site(a);
    }
    static void DeleteWeakGlobalRef(void* a)
    {
        static const KavexInternalCallSite<void(void*)> site(&gKavexClassSlot<AndroidJNI>, "DeleteWeakGlobalRef", 1);
        site(a);
    }
    static void* NewLocalRef(void* a)
    {
        static const KavexInternalCallSite<void*(void*)> site(&gKavexClassSlot<AndroidJNI>, "NewLocalRef", 1);
        return site(a);
    }
    static void DeleteLocalRef(void* a)
    {
        static const KavexInternalCallSite<void(void*)> site(&gKavexClassSlot<AndroidJNI>, "DeleteLocalRef", 1);
        site(a);
    }
    static void* NewObject(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<void*(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "NewObject", 3);
        return site(a, b, c);
    }
    static void* GetObjectClass(void* a)
    {
        static const KavexInternalCallSite<void*(void*)> site(&gKavexClassSlot<AndroidJNI>, "GetObjectClass", 1);
        return site(a);
    }
    static void* GetMethodID(void* a, KavexString* b, KavexString* c)
    {
        static const KavexInternalCallSite<void*(void*, KavexString*, KavexString*)> site(&gKavexClassSlot<AndroidJNI>, "GetMethodID", 3);
        return site(a, b, c);
    }
    static void* GetFieldID(void* a, KavexString* b, KavexString* c)
    {
        static const KavexInternalCallSite<void*(void*, KavexString*, KavexString*)> site(&gKavexClassSlot<AndroidJNI>, "GetFieldID", 3);
        return site(a, b, c);
    }
    static void* GetStaticMethodID(void* a, KavexString* b, KavexString* c)
    {
        static const KavexInternalCallSite<void*(void*, KavexString*, KavexString*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticMethodID", 3);
        return site(a, b, c);
    }
    static void* GetStaticFieldID(void* a, KavexString* b, KavexString* c)
    {
        static const KavexInternalCallSite<void*(void*, KavexString*, KavexString*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticFieldID", 3);
        return site(a, b, c);
    }
    // The one slot of the two script-facing methods below.
    // The one slot of the two script-facing methods below.
    static void* NewStringFromStr(KavexString* a)
    {
        static const KavexInternalCallSite<void*(KavexString*)> site(&gKavexClassSlot<AndroidJNI>, "NewStringFromStr", 1);
        return site(a);
    }
    static void* NewString(KavexString* a) { return NewStringFromStr(a); }
    static void* NewStringUTF(KavexString* a) { return NewStringFromStr(a); }
    static KavexString* GetStringChars(void* a)
    {
        static const KavexInternalCallSite<KavexString*(void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStringChars", 1);
        return site(a);
    }
    static KavexString* CallStringMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<KavexString*(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStringMethod", 3);
        return site(a, b, c);
    }
    static void* CallObjectMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<void*(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallObjectMethod", 3);
        return site(a, b, c);
    }
    static int32_t CallIntMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<int32_t(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallIntMethod", 3);
        return site(a, b, c);
    }
    static bool CallBooleanMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<bool(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallBooleanMethod", 3);
        return site(a, b, c);
    }
    static int16_t CallShortMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<int16_t(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallShortMethod", 3);
        return site(a, b, c);
    }
    static int8_t CallSByteMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<int8_t(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallSByteMethod", 3);
        return site(a, b, c);
    }
    static char16_t CallCharMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<char16_t(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallCharMethod", 3);
        return site(a, b, c);
    }
    static float CallFloatMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<float(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallFloatMethod", 3);
        return site(a, b, c);
    }
    static double CallDoubleMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<double(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallDoubleMethod", 3);
        return site(a, b, c);
    }
    static int64_t CallLongMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<int64_t(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallLongMethod", 3);
        return site(a, b, c);
    }
    static void CallVoidMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<void(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallVoidMethod", 3);
        site(a, b, c);
    }
    static void SetStringField(void* a, void* b, KavexString* c)
    {
        static const KavexInternalCallSite<void(void*, void*, KavexString*)> site(&gKavexClassSlot<AndroidJNI>, "SetStringField", 3);
        site(a, b, c);
    }
    static void SetObjectField(void* a, void* b, void* c)
    {
        static const KavexInternalCallSite<void(void*, void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "SetObjectField", 3);
        site(a, b, c);
    }
    static void SetBooleanField(void* a, void* b, bool c)
    {
        static const KavexInternalCallSite<void(void*, void*, bool)> site(&gKavexClassSlot<AndroidJNI>, "SetBooleanField", 3);
        site(a, b, c);
    }
    static void SetSByteField(void* a, void* b, int8_t c)
    {
        static const KavexInternalCallSite<void(void*, void*, int8_t)> site(&gKavexClassSlot<AndroidJNI>, "SetSByteField", 3);
        site(a, b, c);
    }
    static void SetCharField(void* a, void* b, char16_t c)
    {
        static const KavexInternalCallSite<void(void*, void*, char16_t)> site(&gKavexClassSlot<AndroidJNI>, "SetCharField", 3);
        site(a, b, c);
    }
    static void SetShortField(void* a, void* b, int16_t c)
    {
        static const KavexInternalCallSite<void(void*, void*, int16_t)> site(&gKavexClassSlot<AndroidJNI>, "SetShortField", 3);
        site(a, b, c);
    }
    static void SetIntField(void* a, void* b, int32_t c)
    {
        static const KavexInternalCallSite<void(void*, void*, int32_t)> site(&gKavexClassSlot<AndroidJNI>, "SetIntField", 3);
        site(a, b, c);
    }
    static void SetLongField(void* a, void* b, int64_t c)
    {
        static const KavexInternalCallSite<void(void*, void*, int64_t)> site(&gKavexClassSlot<AndroidJNI>, "SetLongField", 3);
        site(a, b, c);
    }
    static void SetFloatField(void* a, void* b, float c)
    {
        static const KavexInternalCallSite<void(void*, void*, float)> site(&gKavexClassSlot<AndroidJNI>, "SetFloatField", 3);
        site(a, b, c);
    }
    static void SetDoubleField(void* a, void* b, double c)
    {
        static const KavexInternalCallSite<void(void*, void*, double)> site(&gKavexClassSlot<AndroidJNI>, "SetDoubleField", 3);
        site(a, b, c);
    }
    static KavexString* CallStaticStringMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<KavexString*(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticStringMethod", 3);
        return site(a, b, c);
    }
    static void* CallStaticObjectMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<void*(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticObjectMethod", 3);
        return site(a, b, c);
    }
    static int32_t CallStaticIntMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<int32_t(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticIntMethod", 3);
        return site(a, b, c);
    }
    static bool CallStaticBooleanMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<bool(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticBooleanMethod", 3);
        return site(a, b, c);
    }
    static int16_t CallStaticShortMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<int16_t(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticShortMethod", 3);
        return site(a, b, c);
    }
    static int8_t CallStaticSByteMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<int8_t(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticSByteMethod", 3);
        return site(a, b, c);
    }
    static char16_t CallStaticCharMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<char16_t(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticCharMethod", 3);
        return site(a, b, c);
    }
    static float CallStaticFloatMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<float(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticFloatMethod", 3);
        return site(a, b, c);
    }
    static double CallStaticDoubleMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<double(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticDoubleMethod", 3);
        return site(a, b, c);
    }
    static int64_t CallStaticLongMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<int64_t(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticLongMethod", 3);
        return site(a, b, c);
    }
    static void CallStaticVoidMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        static const KavexInternalCallSite<void(void*, void*, KavexArrayOf<jvalue>*)> site(&gKavexClassSlot<AndroidJNI>, "CallStaticVoidMethod", 3);
        site(a, b, c);
    }
    static KavexString* GetStaticStringField(void* a, void* b)
    {
        static const KavexInternalCallSite<KavexString*(void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticStringField", 2);
        return site(a, b);
    }
    static void* GetStaticObjectField(void* a, void* b)
    {
        static const KavexInternalCallSite<void*(void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticObjectField", 2);
        return site(a, b);
    }
    static bool GetStaticBooleanField(void* a, void* b)
    {
        static const KavexInternalCallSite<bool(void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticBooleanField", 2);
        return site(a, b);
    }
    static int8_t GetStaticSByteField(void* a, void* b)
    {
        static const KavexInternalCallSite<int8_t(void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticSByteField", 2);
        return site(a, b);
    }
    static char16_t GetStaticCharField(void* a, void* b)
    {
        static const KavexInternalCallSite<char16_t(void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticCharField", 2);
        return site(a, b);
    }
    static int16_t GetStaticShortField(void* a, void* b)
    {
        static const KavexInternalCallSite<int16_t(void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticShortField", 2);
        return site(a, b);
    }
    static int32_t GetStaticIntField(void* a, void* b)
    {
        static const KavexInternalCallSite<int32_t(void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticIntField", 2);
        return site(a, b);
    }
    static int64_t GetStaticLongField(void* a, void* b)
    {
        static const KavexInternalCallSite<int64_t(void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticLongField", 2);
        return site(a, b);
    }
    static float GetStaticFloatField(void* a, void* b)
    {
        static const KavexInternalCallSite<float(void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticFloatField", 2);
        return site(a, b);
    }
    static double GetStaticDoubleField(void* a, void* b)
    {
        static const KavexInternalCallSite<double(void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "GetStaticDoubleField", 2);
        return site(a, b);
    }
    static void* ToBooleanArray(KavexArrayOf<bool>* a)
    {
        static const KavexInternalCallSite<void*(KavexArrayOf<bool>*)> site(&gKavexClassSlot<AndroidJNI>, "ToBooleanArray", 1);
        return site(a);
    }
    static void* ToByteArray(KavexArrayOf<uint8_t>* a)
    {
        static const KavexInternalCallSite<void*(KavexArrayOf<uint8_t>*)> site(&gKavexClassSlot<AndroidJNI>, "ToByteArray", 1);
        return site(a);
    }
    static void* ToSByteArray(KavexArrayOf<int8_t>* a)
    {
        static const KavexInternalCallSite<void*(KavexArrayOf<int8_t>*)> site(&gKavexClassSlot<AndroidJNI>, "ToSByteArray", 1);
        return site(a);
    }
    static void* ToCharArray(KavexArrayOf<char16_t>* a)
    {
        static const KavexInternalCallSite<void*(KavexArrayOf<char16_t>*)> site(&gKavexClassSlot<AndroidJNI>, "ToCharArray", 1);
        return site(a);
    }
    static void* ToShortArray(KavexArrayOf<int16_t>* a)
    {
        static const KavexInternalCallSite<void*(KavexArrayOf<int16_t>*)> site(&gKavexClassSlot<AndroidJNI>, "ToShortArray", 1);
        return site(a);
    }
    static void* ToIntArray(KavexArrayOf<int32_t>* a)
    {
        static const KavexInternalCallSite<void*(KavexArrayOf<int32_t>*)> site(&gKavexClassSlot<AndroidJNI>, "ToIntArray", 1);
        return site(a);
    }
    static void* ToLongArray(KavexArrayOf<int64_t>* a)
    {
        static const KavexInternalCallSite<void*(KavexArrayOf<int64_t>*)> site(&gKavexClassSlot<AndroidJNI>, "ToLongArray", 1);
        return site(a);
    }
    static void* ToFloatArray(KavexArrayOf<float>* a)
    {
        static const KavexInternalCallSite<void*(KavexArrayOf<float>*)> site(&gKavexClassSlot<AndroidJNI>, "ToFloatArray", 1);
        return site(a);
    }
    static void* ToDoubleArray(KavexArrayOf<double>* a)
    {
        static const KavexInternalCallSite<void*(KavexArrayOf<double>*)> site(&gKavexClassSlot<AndroidJNI>, "ToDoubleArray", 1);
        return site(a);
    }
    static void* ToObjectArray(KavexArrayOf<void*>* a, void* b)
    {
        static const KavexInternalCallSite<void*(KavexArrayOf<void*>*, void*)> site(&gKavexClassSlot<AndroidJNI>, "ToObjectArray", 2);
        return site(a, b);
    }
    static KavexArrayOf<bool>* FromBooleanArray(void* a)
    {
        static const KavexInternalCallSite<KavexArrayOf<bool>*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromBooleanArray", 1);
        return site(a);
    }
    static KavexArrayOf<uint8_t>* FromByteArray(void* a)
    {
        static const KavexInternalCallSite<KavexArrayOf<uint8_t>*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromByteArray", 1);
        return site(a);
    }
    static KavexArrayOf<int8_t>* FromSByteArray(void* a)
    {
        static const KavexInternalCallSite<KavexArrayOf<int8_t>*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromSByteArray", 1);
        return site(a);
    }
    static KavexArrayOf<char16_t>* FromCharArray(void* a)
    {
        static const KavexInternalCallSite<KavexArrayOf<char16_t>*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromCharArray", 1);
        return site(a);
    }
    static KavexArrayOf<int16_t>* FromShortArray(void* a)
    {
        static const KavexInternalCallSite<KavexArrayOf<int16_t>*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromShortArray", 1);
        return site(a);
    }
    static KavexArrayOf<int32_t>* FromIntArray(void* a)
    {
        static const KavexInternalCallSite<KavexArrayOf<int32_t>*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromIntArray", 1);
        return site(a);
    }
    static KavexArrayOf<int64_t>* FromLongArray(void* a)
    {
        static const KavexInternalCallSite<KavexArrayOf<int64_t>*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromLongArray", 1);
        return site(a);
    }
    static KavexArrayOf<float>* FromFloatArray(void* a)
    {
        static const KavexInternalCallSite<KavexArrayOf<float>*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromFloatArray", 1);
        return site(a);
    }
    static KavexArrayOf<double>* FromDoubleArray(void* a)
    {
        static const KavexInternalCallSite<KavexArrayOf<double>*(void*)> site(&gKavexClassSlot<AndroidJNI>, "FromDoubleArray", 1);
        return site(a);
    }
    static int32_t GetArrayLength(void* a)
    {
        static const KavexInternalCallSite<int32_t(void*)> site(&gKavexClassSlot<AndroidJNI>, "GetArrayLength", 1);
        return site(a);
    }
    static void* NewObjectArray(int32_t a, void* b, void* c)
    {
        static const KavexInternalCallSite<void*(int32_t, void*, void*)> site(&gKavexClassSlot<AndroidJNI>, "NewObjectArray", 3);
        return site(a, b, c);
    }
    static void* GetObjectArrayElement(void* a, int32_t b)
    {
        static const KavexInternalCallSite<void*(void*, int32_t)> site(&gKavexClassSlot<AndroidJNI>, "GetObjectArrayElement", 2);
        return site(a, b);
    }
    static void SetObjectArrayElement(void* a, int32_t b, void* c)
    {
        static const KavexInternalCallSite<void(void*, int32_t, void*)> site(&gKavexClassSlot<AndroidJNI>, "SetObjectArrayElement", 3);
        site(a, b, c);
    }
};

// The JNI operations that scripts and the wrappers use: each makes the raw
// call, then turns a pending Java exception into AndroidJNIException.
struct AndroidJNIChecked : KavexObject
{
    // Raises the pending Java exception, if any, as AndroidJNIException; the
    // pending state is cleared first.
    static void ThrowPendingJavaException();

    // The raw call, then the check whether the call returned or raised; the
    // check's exception wins over the call's own.
    template <class Call>
    static auto Checked(Call call) -> decltype(call())
    {
        using Result = decltype(call());
        if constexpr (std::is_void_v<Result>)
        {
            try
            {
                call();
            }
            catch (...)
            {
                ThrowPendingJavaException();
                throw;
            }
            ThrowPendingJavaException();
        }
        else
        {
            Result result{};
            try
            {
                result = call();
            }
            catch (...)
            {
                ThrowPendingJavaException();
                throw;
            }
            ThrowPendingJavaException();
            return result;
        }
    }

    // The deletes make no call for a zero handle, and no check follows them.
    static void* FindClass(KavexString* a)
    {
        return Checked([&] { return AndroidJNI::FindClass(a); });
    }
    static void* FromReflectedMethod(void* a)
    {
        return Checked([&] { return AndroidJNI::FromReflectedMethod(a); });
    }
    static void* FromReflectedField(void* a)
    {
        return Checked([&] { return AndroidJNI::FromReflectedField(a); });
    }
    static void DeleteGlobalRef(void* a)
    {
        if (a)
            AndroidJNI::DeleteGlobalRef(a);
    }
    static void DeleteWeakGlobalRef(void* a)
    {
        if (a)
            AndroidJNI::DeleteWeakGlobalRef(a);
    }
    static void DeleteLocalRef(void* a)
    {
        if (a)
            AndroidJNI::DeleteLocalRef(a);
    }
    static void* NewObject(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::NewObject(a, b, c); });
    }
    static void* GetObjectClass(void* a)
    {
        return Checked([&] { return AndroidJNI::GetObjectClass(a); });
    }
    static void* GetMethodID(void* a, KavexString* b, KavexString* c)
    {
        return Checked([&] { return AndroidJNI::GetMethodID(a, b, c); });
    }
    static void* GetFieldID(void* a, KavexString* b, KavexString* c)
    {
        return Checked([&] { return AndroidJNI::GetFieldID(a, b, c); });
    }
    static void* GetStaticMethodID(void* a, KavexString* b, KavexString* c)
    {
        return Checked([&] { return AndroidJNI::GetStaticMethodID(a, b, c); });
    }
    static void* GetStaticFieldID(void* a, KavexString* b, KavexString* c)
    {
        return Checked([&] { return AndroidJNI::GetStaticFieldID(a, b, c); });
    }
    static void* NewStringFromStr(KavexString* a)
    {
        return Checked([&] { return AndroidJNI::NewStringFromStr(a); });
    }
    static KavexString* GetStringChars(void* a)
    {
        return Checked([&] { return AndroidJNI::GetStringChars(a); });
    }
    static KavexString* CallStringMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStringMethod(a, b, c); });
    }
    static void* CallObjectMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallObjectMethod(a, b, c); });
    }
    static int32_t CallIntMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallIntMethod(a, b, c); });
    }
    static bool CallBooleanMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallBooleanMethod(a, b, c); });
    }
    static int16_t CallShortMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallShortMethod(a, b, c); });
    }
    static int8_t CallSByteMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallSByteMethod(a, b, c); });
    }
    static char16_t CallCharMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallCharMethod(a, b, c); });
    }
    static float CallFloatMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallFloatMethod(a, b, c); });
    }
    static double CallDoubleMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallDoubleMethod(a, b, c); });
    }
    static int64_t CallLongMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallLongMethod(a, b, c); });
    }
    static void CallVoidMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallVoidMethod(a, b, c); });
    }
    static void SetStringField(void* a, void* b, KavexString* c)
    {
        return Checked([&] { return AndroidJNI::SetStringField(a, b, c); });
    }
    static void SetObjectField(void* a, void* b, void* c)
    {
        return Checked([&] { return AndroidJNI::SetObjectField(a, b, c); });
    }
    static void SetBooleanField(void* a, void* b, bool c)
    {
        return Checked([&] { return AndroidJNI::SetBooleanField(a, b, c); });
    }
    static void SetSByteField(void* a, void* b, int8_t c)
    {
        return Checked([&] { return AndroidJNI::SetSByteField(a, b, c); });
    }
    static void SetCharField(void* a, void* b, char16_t c)
    {
        return Checked([&] { return AndroidJNI::SetCharField(a, b, c); });
    }
    static void SetShortField(void* a, void* b, int16_t c)
    {
        return Checked([&] { return AndroidJNI::SetShortField(a, b, c); });
    }
    static void SetIntField(void* a, void* b, int32_t c)
    {
        return Checked([&] { return AndroidJNI::SetIntField(a, b, c); });
    }
    static void SetLongField(void* a, void* b, int64_t c)
    {
        return Checked([&] { return AndroidJNI::SetLongField(a, b, c); });
    }
    static void SetFloatField(void* a, void* b, float c)
    {
        return Checked([&] { return AndroidJNI::SetFloatField(a, b, c); });
    }
    static void SetDoubleField(void* a, void* b, double c)
    {
        return Checked([&] { return AndroidJNI::SetDoubleField(a, b, c); });
    }
    static KavexString* CallStaticStringMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticStringMethod(a, b, c); });
    }
    static void* CallStaticObjectMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticObjectMethod(a, b, c); });
    }
    static int32_t CallStaticIntMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticIntMethod(a, b, c); });
    }
    static bool CallStaticBooleanMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticBooleanMethod(a, b, c); });
    }
    static int16_t CallStaticShortMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticShortMethod(a, b, c); });
    }
    static int8_t CallStaticSByteMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticSByteMethod(a, b, c); });
    }
    static char16_t CallStaticCharMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticCharMethod(a, b, c); });
    }
    static float CallStaticFloatMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticFloatMethod(a, b, c); });
    }
    static double CallStaticDoubleMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticDoubleMethod(a, b, c); });
    }
    static int64_t CallStaticLongMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticLongMethod(a, b, c); });
    }
    static void CallStaticVoidMethod(void* a, void* b, KavexArrayOf<jvalue>* c)
    {
        return Checked([&] { return AndroidJNI::CallStaticVoidMethod(a, b, c); });
    }
    static KavexString* GetStaticStringField(void* a, void* b)
    {
        return Checked([&] { return AndroidJNI::GetStaticStringField(a, b); });
    }
    static void* GetStaticObjectField(void* a, void* b)
    {
        return Checked([&] { return AndroidJNI::GetStaticObjectField(a, b); });
    }
    static bool GetStaticBooleanField(void* a, void* b)
    {
        return Checked([&] { return AndroidJNI::GetStaticBooleanField(a, b); });
    }
    static int8_t GetStaticSByteField(void* a, void* b)
    {
        return Checked([&] { return AndroidJNI::GetStaticSByteField(a, b); });
    }
    static char16_t GetStaticCharField(void* a, void* b)
    {
        return Checked([&] { return AndroidJNI::GetStaticCharField(a, b); });
    }
    static int16_t GetStaticShortField(void* a, void* b)
    {
        return Checked([&] { return AndroidJNI::GetStaticShortField(a, b); });
    }
    static int32_t GetStaticIntField(void* a, void* b)
    {
        return Checked([&] { return AndroidJNI::GetStaticIntField(a, b); });
    }
    static int64_t GetStaticLongField(void* a, void* b)
    {
        return Checked([&] { return AndroidJNI::GetStaticLongField(a, b); });
    }
    static float GetStaticFloatField(void* a, void* b)
    {
        return Checked([&] { return AndroidJNI::GetStaticFloatField(a, b); });
    }
    static double GetStaticDoubleField(void* a, void* b)
    {
        return Checked([&] { return AndroidJNI::GetStaticDoubleField(a, b); });
    }
    static void* ToBooleanArray(KavexArrayOf<bool>* a)
    {
        return Checked([&] { return AndroidJNI::ToBooleanArray(a); });
    }
    static void* ToByteArray(KavexArrayOf<uint8_t>* a)
    {
        return Checked([&] { return AndroidJNI::ToByteArray(a); });
    }
    static void* ToSByteArray(KavexArrayOf<int8_t>* a)
    {
        return Checked([&] { return AndroidJNI::ToSByteArray(a); });
    }
    static void* ToCharArray(KavexArrayOf<char16_t>* a)
    {
        return Checked([&] { return AndroidJNI::ToCharArray(a); });
    }
    static void* ToShortArray(KavexArrayOf<int16_t>* a)
    {
        return Checked([&] { return AndroidJNI::ToShortArray(a); });
    }
    static void* ToIntArray(KavexArrayOf<int32_t>* a)
    {
        return Checked([&] { return AndroidJNI::ToIntArray(a); });
    }
    static void* ToLongArray(KavexArrayOf<int64_t>* a)
    {
        return Checked([&] { return AndroidJNI::ToLongArray(a); });
    }
    static void* ToFloatArray(KavexArrayOf<float>* a)
    {
        return Checked([&] { return AndroidJNI::ToFloatArray(a); });
    }
    static void* ToDoubleArray(KavexArrayOf<double>* a)
    {
        return Checked([&] { return AndroidJNI::ToDoubleArray(a); });
    }
    static void* ToObjectArray(KavexArrayOf<void*>* a, void* b)
    {
        return Checked([&] { return AndroidJNI::ToObjectArray(a, b); });
    }
    static KavexArrayOf<bool>* FromBooleanArray(void* a)
    {
        return Checked([&] { return AndroidJNI::FromBooleanArray(a); });
    }
    static KavexArrayOf<uint8_t>* FromByteArray(void* a)
    {
        return Checked([&] { return AndroidJNI::FromByteArray(a); });
    }
    static KavexArrayOf<int8_t>* FromSByteArray(void* a)
    {
        return Checked([&] { return AndroidJNI::FromSByteArray(a); });
    }
    static KavexArrayOf<char16_t>* FromCharArray(void* a)
    {
        return Checked([&] { return AndroidJNI::FromCharArray(a); });
    }
    static KavexArrayOf<int16_t>* FromShortArray(void* a)
    {
        return Checked([&] { return AndroidJNI::FromShortArray(a); });
    }
    static KavexArrayOf<int32_t>* FromIntArray(void* a)
    {
        return Checked([&] { return AndroidJNI::FromIntArray(a); });
    }
    static KavexArrayOf<int64_t>* FromLongArray(void* a)
    {
        return Checked([&] { return AndroidJNI::FromLongArray(a); });
    }
    static KavexArrayOf<float>* FromFloatArray(void* a)
    {
        return Checked([&] { return AndroidJNI::FromFloatArray(a); });
    }
    static KavexArrayOf<double>* FromDoubleArray(void* a)
    {
        return Checked([&] { return AndroidJNI::FromDoubleArray(a); });
    }
    static int32_t GetArrayLength(void* a)
    {
        return Checked([&] { return AndroidJNI::GetArrayLength(a); });
    }
    static void* GetObjectArrayElement(void* a, int32_t b)
    {
        return Checked([&] { return AndroidJNI::GetObjectArrayElement(a, b); });
    }
};
} // namespace QuarnEngine
