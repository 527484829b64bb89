#include "Modules/AndroidJNI/AndroidJNIDefaultBodies.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

// Null is also what JNI gives for a class it cannot find, so callers that handle a failed lookup
// take that same path here.
void* AndroidJNIDefaultBodies::FindClass(ScriptingStringPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::FromReflectedMethod(void*)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::FromReflectedField(void*)
{
    return nullptr;
}

// Null means no exception is pending. Code that checks for exceptions after each call therefore
// carries on, even though the lookups before it returned null; a failed lookup has to be noticed
// from its null handle.
void* AndroidJNIDefaultBodies::ExceptionOccurred()
{
    return nullptr;
}

// Nothing to clear, since ExceptionOccurred never reports an exception.
void AndroidJNIDefaultBodies::ExceptionClear()
{
}

// The handle passed in is not echoed back. A caller that swaps a local reference for a global one
// ends up holding null.
void* AndroidJNIDefaultBodies::NewGlobalRef(void*)
{
    return nullptr;
}

// Does nothing for any handle, null included, so cleanup code can pass on whatever NewGlobalRef
// returned.
void AndroidJNIDefaultBodies::DeleteGlobalRef(void*)
{
}

void* AndroidJNIDefaultBodies::NewWeakGlobalRef(void*)
{
    return nullptr;
}

void AndroidJNIDefaultBodies::DeleteWeakGlobalRef(void*)
{
}

void* AndroidJNIDefaultBodies::NewLocalRef(void*)
{
    return nullptr;
}

void AndroidJNIDefaultBodies::DeleteLocalRef(void*)
{
}

// Neither the class, the constructor ID nor the argument array is looked at, so no constructor
// runs and the result is null.
void* AndroidJNIDefaultBodies::NewObject(void*, void*, ScriptingArrayPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::GetObjectClass(void*)
{
    return nullptr;
}

// A null ID is JNI's own sign of a missing method. Unlike real JNI, no pending exception comes
// with it.
void* AndroidJNIDefaultBodies::GetMethodID(void*, ScriptingStringPtr, ScriptingStringPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::GetFieldID(void*, ScriptingStringPtr, ScriptingStringPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::GetStaticMethodID(void*, ScriptingStringPtr, ScriptingStringPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::GetStaticFieldID(void*, ScriptingStringPtr, ScriptingStringPtr)
{
    return nullptr;
}

// The text is dropped: passing the result to GetStringChars gives an empty string, not the
// original.
void* AndroidJNIDefaultBodies::NewStringFromStr(ScriptingStringPtr)
{
    return nullptr;
}

ScriptingStringPtr AndroidJNIDefaultBodies::GetStringChars(void*)
{
    // Managed callers get a real string object here, so they can read its length or compare it
    // without a null check.
    return Scripting::NewString("");
}

ScriptingStringPtr AndroidJNIDefaultBodies::CallStringMethod(void*, void*, ScriptingArrayPtr)
{
    return Scripting::NewString("");
}

// Object results are null handles, while CallStringMethod gives an empty string; code switching
// between the two must allow for that difference.
void* AndroidJNIDefaultBodies::CallObjectMethod(void*, void*, ScriptingArrayPtr)
{
    return nullptr;
}

int32_t AndroidJNIDefaultBodies::CallIntMethod(void*, void*, ScriptingArrayPtr)
{
    return 0;
}

// False is indistinguishable from a Java method that really returned false, so a caller cannot use
// it to tell whether the call took place.
bool AndroidJNIDefaultBodies::CallBooleanMethod(void*, void*, ScriptingArrayPtr)
{
    return false;
}

int16_t AndroidJNIDefaultBodies::CallShortMethod(void*, void*, ScriptingArrayPtr)
{
    return 0;
}

int8_t AndroidJNIDefaultBodies::CallSByteMethod(void*, void*, ScriptingArrayPtr)
{
    return 0;
}

char16_t AndroidJNIDefaultBodies::CallCharMethod(void*, void*, ScriptingArrayPtr)
{
    // The zero character, a value of its own and not an empty string; appending it to text adds
    // one character.
    return u'\0';
}

float AndroidJNIDefaultBodies::CallFloatMethod(void*, void*, ScriptingArrayPtr)
{
    return 0.0f;
}

double AndroidJNIDefaultBodies::CallDoubleMethod(void*, void*, ScriptingArrayPtr)
{
    return 0.0;
}

int64_t AndroidJNIDefaultBodies::CallLongMethod(void*, void*, ScriptingArrayPtr)
{
    return 0;
}

// Returns at once with no side effects, so work the Java method would have done must not be relied
// on.
void AndroidJNIDefaultBodies::CallVoidMethod(void*, void*, ScriptingArrayPtr)
{
}

// The setters discard the value, and none of them checks the object or field ID, so null IDs from
// GetFieldID are accepted.
void AndroidJNIDefaultBodies::SetStringField(void*, void*, ScriptingStringPtr)
{
}

void AndroidJNIDefaultBodies::SetObjectField(void*, void*, void*)
{
}

void AndroidJNIDefaultBodies::SetBooleanField(void*, void*, bool)
{
}

void AndroidJNIDefaultBodies::SetSByteField(void*, void*, int8_t)
{
}

void AndroidJNIDefaultBodies::SetCharField(void*, void*, char16_t)
{
}

void AndroidJNIDefaultBodies::SetShortField(void*, void*, int16_t)
{
}

void AndroidJNIDefaultBodies::SetIntField(void*, void*, int32_t)
{
}

void AndroidJNIDefaultBodies::SetLongField(void*, void*, int64_t)
{
}

void AndroidJNIDefaultBodies::SetFloatField(void*, void*, float)
{
}

void AndroidJNIDefaultBodies::SetDoubleField(void*, void*, double)
{
}

// The static calls mirror the instance ones result for result; the first argument, a class handle
// here, is equally unused.
ScriptingStringPtr AndroidJNIDefaultBodies::CallStaticStringMethod(void*, void*, ScriptingArrayPtr)
{
    return Scripting::NewString("");
}

void* AndroidJNIDefaultBodies::CallStaticObjectMethod(void*, void*, ScriptingArrayPtr)
{
    return nullptr;
}

int32_t AndroidJNIDefaultBodies::CallStaticIntMethod(void*, void*, ScriptingArrayPtr)
{
    return 0;
}

bool AndroidJNIDefaultBodies::CallStaticBooleanMethod(void*, void*, ScriptingArrayPtr)
{
    return false;
}

int16_t AndroidJNIDefaultBodies::CallStaticShortMethod(void*, void*, ScriptingArrayPtr)
{
    return 0;
}

int8_t AndroidJNIDefaultBodies::CallStaticSByteMethod(void*, void*, ScriptingArrayPtr)
{
    return 0;
}

char16_t AndroidJNIDefaultBodies::CallStaticCharMethod(void*, void*, ScriptingArrayPtr)
{
    return u'\0';
}

float AndroidJNIDefaultBodies::CallStaticFloatMethod(void*, void*, ScriptingArrayPtr)
{
    return 0.0f;
}

double AndroidJNIDefaultBodies::CallStaticDoubleMethod(void*, void*, ScriptingArrayPtr)
{
    return 0.0;
}

int64_t AndroidJNIDefaultBodies::CallStaticLongMethod(void*, void*, ScriptingArrayPtr)
{
    return 0;
}

void AndroidJNIDefaultBodies::CallStaticVoidMethod(void*, void*, ScriptingArrayPtr)
{
}

// As with the string calls, an empty string and not null, whatever the field ID.
ScriptingStringPtr AndroidJNIDefaultBodies::GetStaticStringField(void*, void*)
{
    return Scripting::NewString("");
}

// Null for every field, so a singleton fetched from a static Java field appears as absent.
void* AndroidJNIDefaultBodies::GetStaticObjectField(void*, void*)
{
    return nullptr;
}

bool AndroidJNIDefaultBodies::GetStaticBooleanField(void*, void*)
{
    return false;
}

int8_t AndroidJNIDefaultBodies::GetStaticSByteField(void*, void*)
{
    return 0;
}

char16_t AndroidJNIDefaultBodies::GetStaticCharField(void*, void*)
{
    return u'\0';
}

int16_t AndroidJNIDefaultBodies::GetStaticShortField(void*, void*)
{
    return 0;
}

int32_t AndroidJNIDefaultBodies::GetStaticIntField(void*, void*)
{
    return 0;
}

int64_t AndroidJNIDefaultBodies::GetStaticLongField(void*, void*)
{
    return 0;
}

float AndroidJNIDefaultBodies::GetStaticFloatField(void*, void*)
{
    return 0.0f;
}

double AndroidJNIDefaultBodies::GetStaticDoubleField(void*, void*)
{
    return 0.0;
}

// Array conversions to Java drop the elements and return a null handle, even for a non-empty
// managed array.
void* AndroidJNIDefaultBodies::ToBooleanArray(ScriptingArrayPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::ToByteArray(ScriptingArrayPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::ToSByteArray(ScriptingArrayPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::ToCharArray(ScriptingArrayPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::ToShortArray(ScriptingArrayPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::ToIntArray(ScriptingArrayPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::ToLongArray(ScriptingArrayPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::ToFloatArray(ScriptingArrayPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::ToDoubleArray(ScriptingArrayPtr)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::ToObjectArray(ScriptingArrayPtr, void*)
{
    return nullptr;
}

// The result is a null managed array, not an empty one, so a caller has to test for null before
// reading its length or looping over it.
ScriptingArrayPtr AndroidJNIDefaultBodies::FromBooleanArray(void*)
{
    return nullptr;
}

ScriptingArrayPtr AndroidJNIDefaultBodies::FromByteArray(void*)
{
    return nullptr;
}

ScriptingArrayPtr AndroidJNIDefaultBodies::FromSByteArray(void*)
{
    return nullptr;
}

ScriptingArrayPtr AndroidJNIDefaultBodies::FromCharArray(void*)
{
    return nullptr;
}

ScriptingArrayPtr AndroidJNIDefaultBodies::FromShortArray(void*)
{
    return nullptr;
}

ScriptingArrayPtr AndroidJNIDefaultBodies::FromIntArray(void*)
{
    return nullptr;
}

ScriptingArrayPtr AndroidJNIDefaultBodies::FromLongArray(void*)
{
    return nullptr;
}

ScriptingArrayPtr AndroidJNIDefaultBodies::FromFloatArray(void*)
{
    return nullptr;
}

ScriptingArrayPtr AndroidJNIDefaultBodies::FromDoubleArray(void*)
{
    return nullptr;
}

// Zero agrees with the null handles the array makers return: a loop bounded by this length never
// reaches GetObjectArrayElement.
int32_t AndroidJNIDefaultBodies::GetArrayLength(void*)
{
    return 0;
}

// The requested length is ignored; asking for 8 elements still gives a null handle, whose
// GetArrayLength is 0.
void* AndroidJNIDefaultBodies::NewObjectArray(int32_t, void*, void*)
{
    return nullptr;
}

void* AndroidJNIDefaultBodies::GetObjectArrayElement(void*, int32_t)
{
    return nullptr;
}

// The element is not stored, and the index is not checked against any bounds.
void AndroidJNIDefaultBodies::SetObjectArrayElement(void*, int32_t, void*)
{
}
