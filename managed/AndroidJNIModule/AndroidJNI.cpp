// QuarnEngine.AndroidJNI, AndroidJNIChecked, jvalue and AndroidJNIException of
// the Android bridge module.
#include <string>
#include "managed/AndroidJNIModule/AndroidJNIModuleTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// The Java names the exception check uses: the throwable class and its text,
// and the utility that renders a throwable's stack trace.
namespace
{
// These strings are literal lookup keys. JNI writes class names with slashes and finds a method by
// its name together with its signature, here toString() returning a String, so a spelling that
// differs by one character finds nothing.
constexpr const char kThrowableClass[] = "java/lang/Throwable";
constexpr const char kToStringMethod[] = "toString";
constexpr const char kToStringSignature[] = "()Ljava/lang/String;";
// getStackTraceString is a static method that takes a Throwable, so it is looked up with
// GetStaticMethodID and called on the class. The toString above is an instance method and is
// called on the throwable itself.
constexpr const char kStackTraceUtilityClass[] = "android/util/Log";
constexpr const char kStackTraceMethod[] = "getStackTraceString";
constexpr const char kStackTraceSignature[] = "(Ljava/lang/Throwable;)Ljava/lang/String;";

// Builds the managed exception by writing its two fields directly instead of running the
// registered constructor, then raises it. Control does not come back, so a caller needs no path
// after this call.
[[noreturn]] void RaiseJavaException(KavexString* message, KavexString* javaStackTrace)
{
    auto* exception = static_cast<AndroidJNIException*>(KavexObjectNew(gKavexClassSlot<AndroidJNIException>));
    exception->m_Message = message;
    exception->mJavaStackTrace = javaStackTrace;
    KavexRaiseException(exception);
}
} // namespace

// Turns a pending Java exception into a managed AndroidJNIException and does nothing when none is
// pending. The order is fixed: take the throwable, clear the pending state, read the text and the
// stack trace through JNI, then raise. The references taken on the way are released in the catch
// block, which the final raise itself enters.
void AndroidJNIChecked::ThrowPendingJavaException()
{
    // ExceptionOccurred hands out a local reference to the throwable, which this method then has
    // to release. Null means that nothing is pending, so the usual path costs a single JNI call.
    void* throwable = AndroidJNI::ExceptionOccurred();
    if (!throwable)
        return;
    // JNI permits very few calls while an exception is pending, so the state is cleared before the
    // lookups below. The throwable stays usable after that because it is held by its own
    // reference.
    AndroidJNI::ExceptionClear();
    void* throwableClass = AndroidJNI::FindClass(KavexStringNew(kThrowableClass));
    void* utilityClass = AndroidJNI::FindClass(KavexStringNew(kStackTraceUtilityClass));
    // Whatever the conversion raises, the throwable and both classes are released, in that order.
    try
    {
        void* toString = AndroidJNI::GetMethodID(throwableClass, KavexStringNew(kToStringMethod), KavexStringNew(kToStringSignature));
        void* stackTrace = AndroidJNI::GetStaticMethodID(utilityClass, KavexStringNew(kStackTraceMethod),
                                                         KavexStringNew(kStackTraceSignature));
        // toString has no parameters, but the call still gets an argument array, one of length
        // zero, rather than null.
        auto* none = static_cast<KavexArrayOf<jvalue>*>(KavexArrayNew(gKavexClassSlot<jvalue>, 0));
        KavexString* message = AndroidJNI::CallStringMethod(throwable, toString, none);
        // One slot for the single Throwable parameter of getStackTraceString. An object argument
        // travels as its handle in l.
        auto* one = static_cast<KavexArrayOf<jvalue>*>(KavexArrayNew(gKavexClassSlot<jvalue>, 1));
        (*one)[0].l = throwable;
        KavexString* javaStackTrace = AndroidJNI::CallStaticStringMethod(utilityClass, stackTrace, one);
        // Both texts are managed strings by now and no longer depend on the throwable. Raising
        // inside the try is the regular way out: the catch block then releases the three
        // references and lets this same exception continue.
        RaiseJavaException(message, javaStackTrace);
    }
    catch (...)
    {
        // This point is reached both by the exception raised at the end of the try and by one that
        // came up during the conversion, so the releases need to be written just once.
        DeleteLocalRef(throwable);
        DeleteLocalRef(throwableClass);
        DeleteLocalRef(utilityClass);
        // A bare throw passes on the exception being handled instead of a new one, so the caller
        // receives the Java message and trace unchanged.
        throw;
    }
}
} // namespace QuarnEngine

namespace
{
using namespace QuarnEngine;

// Supplies the bodies of the managed members registered for AndroidJNIException. It adds no fields
// and must stay that way: the objects are created as AndroidJNIException and merely viewed through
// this type, so an extra field would lie outside them.
struct AndroidJNIExceptionMembers : AndroidJNIException
{
    // Fills the same two fields as RaiseJavaException, so an exception constructed through this
    // member and one raised by the check look alike to get_StackTrace.
    void ctor(KavexString* message, KavexString* javaStackTrace)
    {
        m_Message = message;
        mJavaStackTrace = javaStackTrace;
    }
    // The Java stack trace directly followed by the managed one.
    KavexString* get_StackTrace()
    {
        // The parts are joined as UTF-16, the form managed strings use, so no conversion is
        // needed. A Java trace of 120 units and a managed one of 80 give a text of 200 units, with
        // nothing put between them.
        std::u16string text;
        for (KavexString* part : {mJavaStackTrace, m_StackTrace})
        {
            // A null part is skipped. With both parts null the result is an empty string, not
            // null.
            if (part)
                text.append(KavexStringGetChars(part), static_cast<size_t>(KavexStringGetLength(part)));
        }
        return KavexStringNewUTF16(text.data(), static_cast<int32_t>(text.size()));
    }
};

// Callback for MethodAttribute: it receives the attribute object and fills in its message. The
// cast is unchecked, so it may be registered only together with System::ObsoleteAttribute.
void MarkToByteArrayObsolete(KavexObject* attribute)
{
    // A managed reference stored into a heap object goes through the write barrier so that the
    // collector learns of it. A plain assignment would bypass that.
    KavexGCWriteBarrier(&static_cast<System::ObsoleteAttribute*>(attribute)->_message,
                        KavexStringNew("AndroidJNI.ToByteArray is obsolete. Use AndroidJNI.ToSByteArray method instead"));
}

// Works like the callback for ToByteArray, with the text for the opposite direction. The two are
// separate functions because the callback gets nothing but the attribute and cannot tell which
// method it belongs to.
void MarkFromByteArrayObsolete(KavexObject* attribute)
{
    KavexGCWriteBarrier(&static_cast<System::ObsoleteAttribute*>(attribute)->_message,
                        KavexStringNew("AndroidJNI.FromByteArray is obsolete. Use AndroidJNI.FromSByteArray method instead"));
}

// Method access "private": reached only through NewString and NewStringUTF.
constexpr uint32_t kAndroidJNIPrivateMethod = 0x1;
} // namespace

KX_CLASS(QuarnEngine::kAndroidJNIModuleImage, "QuarnEngine", "jvalue", QuarnEngine::jvalue, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // A slot carries one argument, and the member written must be the one the Java parameter type
    // reads. FillArgumentValue, for example, puts an int32 in i, a bool in z, an int64 in j and an
    // object handle in l.
    kx.Field("z", &Self::z);
    kx.Field("b", &Self::b);
    kx.Field("c", &Self::c);
    kx.Field("s", &Self::s);
    kx.Field("i", &Self::i);
    kx.Field("j", &Self::j);
    kx.Field("f", &Self::f);
    kx.Field("d", &Self::d);
    kx.Field("l", &Self::l);
KX_END()

KX_CLASS(QuarnEngine::kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNIException", QuarnEngine::AndroidJNIException, System::Exception)
    kx.Flags(kKavexClassPublic);
    // Private to scripts, which see the Java trace through get_StackTrace.
    kx.Field("mJavaStackTrace", &Self::mJavaStackTrace, kKavexFieldPrivate);
    kx.Method<&AndroidJNIExceptionMembers::ctor>(".ctor", kKavexMethodPublic);
    // The getter is virtual and bears the name of the base exception's property getter, so code
    // that reads StackTrace on a plain Exception reference also gets the Java part.
    kx.Method<&AndroidJNIExceptionMembers::get_StackTrace>("get_StackTrace", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(QuarnEngine::kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNI", QuarnEngine::AndroidJNI, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // The entries made with StaticInternalCall have no body here, so the signature is spelled out
    // by hand as the template argument. It must agree with the native implementation, since there
    // is no function pointer from which it could be deduced.
    kx.StaticInternalCall<void*(KavexString*)>("FindClass");
    kx.StaticInternalCall<void*(void*)>("FromReflectedMethod");
    kx.StaticInternalCall<void*(void*)>("FromReflectedField");
    // ExceptionOccurred and ExceptionClear are the pair that ThrowPendingJavaException is built
    // on: the first reports the throwable without clearing it, the second ends the pending state.
    kx.StaticInternalCall<void*()>("ExceptionOccurred");
    kx.StaticInternalCall<void()>("ExceptionClear");
    // JNI keeps global, weak global and local references apart, and each kind must go back through
    // its own delete call. A local reference belongs to the thread that got it, so a handle meant
    // to be kept needs NewGlobalRef.
    kx.StaticInternalCall<void*(void*)>("NewGlobalRef");
    kx.StaticInternalCall<void(void*)>("DeleteGlobalRef");
    kx.StaticInternalCall<void*(void*)>("NewWeakGlobalRef");
    kx.StaticInternalCall<void(void*)>("DeleteWeakGlobalRef");
    kx.StaticInternalCall<void*(void*)>("NewLocalRef");
    kx.StaticInternalCall<void(void*)>("DeleteLocalRef");
    kx.StaticInternalCall<void*(void*, void*, KavexArrayOf<jvalue>*)>("NewObject");
    kx.StaticInternalCall<void*(void*)>("GetObjectClass");
    // The four ID lookups take a class handle, a name and a signature. JNI keeps instance and
    // static members apart, so an ID from GetMethodID fits the Call functions and one from
    // GetStaticMethodID the CallStatic functions.
    kx.StaticInternalCall<void*(void*, KavexString*, KavexString*)>("GetMethodID");
    kx.StaticInternalCall<void*(void*, KavexString*, KavexString*)>("GetFieldID");
    kx.StaticInternalCall<void*(void*, KavexString*, KavexString*)>("GetStaticMethodID");
    kx.StaticInternalCall<void*(void*, KavexString*, KavexString*)>("GetStaticFieldID");
    // Both script-facing forms resolve this one extern's slot.
    kx.StaticInternalCall<void*(KavexString*)>("NewStringFromStr", kAndroidJNIPrivateMethod);
    // NewString and NewStringUTF have real bodies, so they are registered from function pointers
    // and their signatures follow from those.
    kx.StaticMethod<&Self::NewString>("NewString");
    kx.StaticMethod<&Self::NewStringUTF>("NewStringUTF");
    kx.StaticInternalCall<KavexString*(void*)>("GetStringChars");
    // In the Call family the result type is part of the name, and the arguments are an object
    // handle, a method ID and the argument slots. The function chosen must match the Java method's
    // declared result, because JNI does not convert between them.
    kx.StaticInternalCall<KavexString*(void*, void*, KavexArrayOf<jvalue>*)>("CallStringMethod");
    kx.StaticInternalCall<void*(void*, void*, KavexArrayOf<jvalue>*)>("CallObjectMethod");
    kx.StaticInternalCall<int32_t(void*, void*, KavexArrayOf<jvalue>*)>("CallIntMethod");
    kx.StaticInternalCall<bool(void*, void*, KavexArrayOf<jvalue>*)>("CallBooleanMethod");
    kx.StaticInternalCall<int16_t(void*, void*, KavexArrayOf<jvalue>*)>("CallShortMethod");
    kx.StaticInternalCall<int8_t(void*, void*, KavexArrayOf<jvalue>*)>("CallSByteMethod");
    kx.StaticInternalCall<char16_t(void*, void*, KavexArrayOf<jvalue>*)>("CallCharMethod");
    kx.StaticInternalCall<float(void*, void*, KavexArrayOf<jvalue>*)>("CallFloatMethod");
    kx.StaticInternalCall<double(void*, void*, KavexArrayOf<jvalue>*)>("CallDoubleMethod");
    kx.StaticInternalCall<int64_t(void*, void*, KavexArrayOf<jvalue>*)>("CallLongMethod");
    kx.StaticInternalCall<void(void*, void*, KavexArrayOf<jvalue>*)>("CallVoidMethod");
    // The setters take an object handle, a field ID and the new value. The ID has to come from
    // GetFieldID; one from GetStaticFieldID belongs to a class and does not fit here.
    kx.StaticInternalCall<void(void*, void*, KavexString*)>("SetStringField");
    kx.StaticInternalCall<void(void*, void*, void*)>("SetObjectField");
    kx.StaticInternalCall<void(void*, void*, bool)>("SetBooleanField");
    kx.StaticInternalCall<void(void*, void*, int8_t)>("SetSByteField");
    kx.StaticInternalCall<void(void*, void*, char16_t)>("SetCharField");
    kx.StaticInternalCall<void(void*, void*, int16_t)>("SetShortField");
    kx.StaticInternalCall<void(void*, void*, int32_t)>("SetIntField");
    kx.StaticInternalCall<void(void*, void*, int64_t)>("SetLongField");
    kx.StaticInternalCall<void(void*, void*, float)>("SetFloatField");
    kx.StaticInternalCall<void(void*, void*, double)>("SetDoubleField");
    // The CallStatic functions have the same shape as the Call family, but the first handle is a
    // class and the ID comes from GetStaticMethodID.
    kx.StaticInternalCall<KavexString*(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticStringMethod");
    kx.StaticInternalCall<void*(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticObjectMethod");
    kx.StaticInternalCall<int32_t(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticIntMethod");
    kx.StaticInternalCall<bool(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticBooleanMethod");
    kx.StaticInternalCall<int16_t(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticShortMethod");
    kx.StaticInternalCall<int8_t(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticSByteMethod");
    kx.StaticInternalCall<char16_t(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticCharMethod");
    kx.StaticInternalCall<float(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticFloatMethod");
    kx.StaticInternalCall<double(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticDoubleMethod");
    kx.StaticInternalCall<int64_t(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticLongMethod");
    kx.StaticInternalCall<void(void*, void*, KavexArrayOf<jvalue>*)>("CallStaticVoidMethod");
    // The static getters take a class handle and an ID from GetStaticFieldID.
    kx.StaticInternalCall<KavexString*(void*, void*)>("GetStaticStringField");
    kx.StaticInternalCall<void*(void*, void*)>("GetStaticObjectField");
    kx.StaticInternalCall<bool(void*, void*)>("GetStaticBooleanField");
    kx.StaticInternalCall<int8_t(void*, void*)>("GetStaticSByteField");
    kx.StaticInternalCall<char16_t(void*, void*)>("GetStaticCharField");
    kx.StaticInternalCall<int16_t(void*, void*)>("GetStaticShortField");
    kx.StaticInternalCall<int32_t(void*, void*)>("GetStaticIntField");
    kx.StaticInternalCall<int64_t(void*, void*)>("GetStaticLongField");
    kx.StaticInternalCall<float(void*, void*)>("GetStaticFloatField");
    kx.StaticInternalCall<double(void*, void*)>("GetStaticDoubleField");
    kx.StaticInternalCall<void*(KavexArrayOf<bool>*)>("ToBooleanArray");
    kx.StaticInternalCall<void*(KavexArrayOf<uint8_t>*)>("ToByteArray");
    // MethodAttribute names no method, so its place in the sequence matters: it belongs directly
    // after the registration of ToByteArray. An entry put between the two would change what the
    // mark applies to.
    kx.MethodAttribute<System::ObsoleteAttribute>(&MarkToByteArrayObsolete);
    kx.StaticInternalCall<void*(KavexArrayOf<int8_t>*)>("ToSByteArray");
    kx.StaticInternalCall<void*(KavexArrayOf<char16_t>*)>("ToCharArray");
    kx.StaticInternalCall<void*(KavexArrayOf<int16_t>*)>("ToShortArray");
    kx.StaticInternalCall<void*(KavexArrayOf<int32_t>*)>("ToIntArray");
    kx.StaticInternalCall<void*(KavexArrayOf<int64_t>*)>("ToLongArray");
    kx.StaticInternalCall<void*(KavexArrayOf<float>*)>("ToFloatArray");
    kx.StaticInternalCall<void*(KavexArrayOf<double>*)>("ToDoubleArray");
    // Beside the element handles this one takes a class handle for the element type, since an
    // array of bare handles does not say what Java class the new array should have.
    kx.StaticInternalCall<void*(KavexArrayOf<void*>*, void*)>("ToObjectArray");
    kx.StaticInternalCall<KavexArrayOf<bool>*(void*)>("FromBooleanArray");
    kx.StaticInternalCall<KavexArrayOf<uint8_t>*(void*)>("FromByteArray");
    // As with ToByteArray, the mark must directly follow the entry it is meant for.
    kx.MethodAttribute<System::ObsoleteAttribute>(&MarkFromByteArrayObsolete);
    kx.StaticInternalCall<KavexArrayOf<int8_t>*(void*)>("FromSByteArray");
    kx.StaticInternalCall<KavexArrayOf<char16_t>*(void*)>("FromCharArray");
    kx.StaticInternalCall<KavexArrayOf<int16_t>*(void*)>("FromShortArray");
    kx.StaticInternalCall<KavexArrayOf<int32_t>*(void*)>("FromIntArray");
    kx.StaticInternalCall<KavexArrayOf<int64_t>*(void*)>("FromLongArray");
    kx.StaticInternalCall<KavexArrayOf<float>*(void*)>("FromFloatArray");
    kx.StaticInternalCall<KavexArrayOf<double>*(void*)>("FromDoubleArray");
    kx.StaticInternalCall<int32_t(void*)>("GetArrayLength");
    // The arguments are the length, the element class and the initial element. ToJavaArray passes
    // null as the last one and then fills the array element by element.
    kx.StaticInternalCall<void*(int32_t, void*, void*)>("NewObjectArray");
    kx.StaticInternalCall<void*(void*, int32_t)>("GetObjectArrayElement");
    kx.StaticInternalCall<void(void*, int32_t, void*)>("SetObjectArrayElement");
KX_END()

KX_CLASS(QuarnEngine::kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNIChecked", QuarnEngine::AndroidJNIChecked, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    // This table is registered without the public flag, unlike AndroidJNI. Its entries are made
    // with StaticMethod from functions of the class, so their signatures are deduced and a changed
    // parameter list needs no edit here.
    kx.StaticMethod<&Self::ThrowPendingJavaException>("ThrowPendingJavaException");
    kx.StaticMethod<&Self::FindClass>("FindClass");
    kx.StaticMethod<&Self::FromReflectedMethod>("FromReflectedMethod");
    kx.StaticMethod<&Self::FromReflectedField>("FromReflectedField");
    kx.StaticMethod<&Self::DeleteGlobalRef>("DeleteGlobalRef");
    kx.StaticMethod<&Self::DeleteWeakGlobalRef>("DeleteWeakGlobalRef");
    kx.StaticMethod<&Self::DeleteLocalRef>("DeleteLocalRef");
    kx.StaticMethod<&Self::NewObject>("NewObject");
    kx.StaticMethod<&Self::GetObjectClass>("GetObjectClass");
    kx.StaticMethod<&Self::GetMethodID>("GetMethodID");
    kx.StaticMethod<&Self::GetFieldID>("GetFieldID");
    kx.StaticMethod<&Self::GetStaticMethodID>("GetStaticMethodID");
    kx.StaticMethod<&Self::GetStaticFieldID>("GetStaticFieldID");
    // NewStringFromStr is an ordinary entry here, while AndroidJNI keeps its extern of the same
    // name private behind NewString and NewStringUTF.
    kx.StaticMethod<&Self::NewStringFromStr>("NewStringFromStr");
    kx.StaticMethod<&Self::GetStringChars>("GetStringChars");
    kx.StaticMethod<&Self::CallStringMethod>("CallStringMethod");
    kx.StaticMethod<&Self::CallObjectMethod>("CallObjectMethod");
    kx.StaticMethod<&Self::CallIntMethod>("CallIntMethod");
    kx.StaticMethod<&Self::CallBooleanMethod>("CallBooleanMethod");
    kx.StaticMethod<&Self::CallShortMethod>("CallShortMethod");
    kx.StaticMethod<&Self::CallSByteMethod>("CallSByteMethod");
    kx.StaticMethod<&Self::CallCharMethod>("CallCharMethod");
    kx.StaticMethod<&Self::CallFloatMethod>("CallFloatMethod");
    kx.StaticMethod<&Self::CallDoubleMethod>("CallDoubleMethod");
    kx.StaticMethod<&Self::CallLongMethod>("CallLongMethod");
    kx.StaticMethod<&Self::CallVoidMethod>("CallVoidMethod");
    kx.StaticMethod<&Self::SetStringField>("SetStringField");
    kx.StaticMethod<&Self::SetObjectField>("SetObjectField");
    kx.StaticMethod<&Self::SetBooleanField>("SetBooleanField");
    kx.StaticMethod<&Self::SetSByteField>("SetSByteField");
    kx.StaticMethod<&Self::SetCharField>("SetCharField");
    kx.StaticMethod<&Self::SetShortField>("SetShortField");
    kx.StaticMethod<&Self::SetIntField>("SetIntField");
    kx.StaticMethod<&Self::SetLongField>("SetLongField");
    kx.StaticMethod<&Self::SetFloatField>("SetFloatField");
    kx.StaticMethod<&Self::SetDoubleField>("SetDoubleField");
    kx.StaticMethod<&Self::CallStaticStringMethod>("CallStaticStringMethod");
    kx.StaticMethod<&Self::CallStaticObjectMethod>("CallStaticObjectMethod");
    kx.StaticMethod<&Self::CallStaticIntMethod>("CallStaticIntMethod");
    kx.StaticMethod<&Self::CallStaticBooleanMethod>("CallStaticBooleanMethod");
    kx.StaticMethod<&Self::CallStaticShortMethod>("CallStaticShortMethod");
    kx.StaticMethod<&Self::CallStaticSByteMethod>("CallStaticSByteMethod");
    kx.StaticMethod<&Self::CallStaticCharMethod>("CallStaticCharMethod");
    kx.StaticMethod<&Self::CallStaticFloatMethod>("CallStaticFloatMethod");
    kx.StaticMethod<&Self::CallStaticDoubleMethod>("CallStaticDoubleMethod");
    kx.StaticMethod<&Self::CallStaticLongMethod>("CallStaticLongMethod");
    kx.StaticMethod<&Self::CallStaticVoidMethod>("CallStaticVoidMethod");
    kx.StaticMethod<&Self::GetStaticStringField>("GetStaticStringField");
    kx.StaticMethod<&Self::GetStaticObjectField>("GetStaticObjectField");
    kx.StaticMethod<&Self::GetStaticBooleanField>("GetStaticBooleanField");
    kx.StaticMethod<&Self::GetStaticSByteField>("GetStaticSByteField");
    kx.StaticMethod<&Self::GetStaticCharField>("GetStaticCharField");
    kx.StaticMethod<&Self::GetStaticShortField>("GetStaticShortField");
    kx.StaticMethod<&Self::GetStaticIntField>("GetStaticIntField");
    kx.StaticMethod<&Self::GetStaticLongField>("GetStaticLongField");
    kx.StaticMethod<&Self::GetStaticFloatField>("GetStaticFloatField");
    kx.StaticMethod<&Self::GetStaticDoubleField>("GetStaticDoubleField");
    kx.StaticMethod<&Self::ToBooleanArray>("ToBooleanArray");
    kx.StaticMethod<&Self::ToByteArray>("ToByteArray");
    kx.StaticMethod<&Self::ToSByteArray>("ToSByteArray");
    kx.StaticMethod<&Self::ToCharArray>("ToCharArray");
    kx.StaticMethod<&Self::ToShortArray>("ToShortArray");
    kx.StaticMethod<&Self::ToIntArray>("ToIntArray");
    kx.StaticMethod<&Self::ToLongArray>("ToLongArray");
    kx.StaticMethod<&Self::ToFloatArray>("ToFloatArray");
    kx.StaticMethod<&Self::ToDoubleArray>("ToDoubleArray");
    kx.StaticMethod<&Self::ToObjectArray>("ToObjectArray");
    kx.StaticMethod<&Self::FromBooleanArray>("FromBooleanArray");
    kx.StaticMethod<&Self::FromByteArray>("FromByteArray");
    kx.StaticMethod<&Self::FromSByteArray>("FromSByteArray");
    kx.StaticMethod<&Self::FromCharArray>("FromCharArray");
    kx.StaticMethod<&Self::FromShortArray>("FromShortArray");
    kx.StaticMethod<&Self::FromIntArray>("FromIntArray");
    kx.StaticMethod<&Self::FromLongArray>("FromLongArray");
    kx.StaticMethod<&Self::FromFloatArray>("FromFloatArray");
    kx.StaticMethod<&Self::FromDoubleArray>("FromDoubleArray");
    kx.StaticMethod<&Self::GetArrayLength>("GetArrayLength");
    // NewObjectArray and SetObjectArrayElement are not among these entries, and the array code in
    // the helper calls the AndroidJNI forms of both directly.
    kx.StaticMethod<&Self::GetObjectArrayElement>("GetObjectArrayElement");
KX_END()
