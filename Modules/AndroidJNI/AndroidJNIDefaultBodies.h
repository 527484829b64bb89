#pragma once
// The native bodies of QuarnEngine.AndroidJNI where no Java virtual machine
// runs (this platform): each answers the zero value of its result and does
// nothing else. Strings come back as a new empty string, never null; handles
// as 0; managed-array conversions as null.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

namespace AndroidJNIDefaultBodies
{
void* FindClass(ScriptingStringPtr);
void* FromReflectedMethod(void*);
void* FromReflectedField(void*);
void* ExceptionOccurred();
void ExceptionClear();
void* NewGlobalRef(void*);
void DeleteGlobalRef(void*);
void* NewWeakGlobalRef(void*);
void DeleteWeakGlobalRef(void*);
void* NewLocalRef(void*);
void DeleteLocalRef(void*);
void* NewObject(void*, void*, ScriptingArrayPtr);
void* GetObjectClass(void*);
void* GetMethodID(void*, ScriptingStringPtr, ScriptingStringPtr);
void* GetFieldID(void*, ScriptingStringPtr, ScriptingStringPtr);
void* GetStaticMethodID(void*, ScriptingStringPtr, ScriptingStringPtr);
void* GetStaticFieldID(void*, ScriptingStringPtr, ScriptingStringPtr);
void* NewStringFromStr(ScriptingStringPtr);
ScriptingStringPtr GetStringChars(void*);
ScriptingStringPtr CallStringMethod(void*, void*, ScriptingArrayPtr);
void* CallObjectMethod(void*, void*, ScriptingArrayPtr);
int32_t CallIntMethod(void*, void*, ScriptingArrayPtr);
bool CallBooleanMethod(void*, void*, ScriptingArrayPtr);
int16_t CallShortMethod(void*, void*, ScriptingArrayPtr);
int8_t CallSByteMethod(void*, void*, ScriptingArrayPtr);
char16_t CallCharMethod(void*, void*, ScriptingArrayPtr);
float CallFloatMethod(void*, void*, ScriptingArrayPtr);
double CallDoubleMethod(void*, void*, ScriptingArrayPtr);
int64_t CallLongMethod(void*, void*, ScriptingArrayPtr);
void CallVoidMethod(void*, void*, ScriptingArrayPtr);
void SetStringField(void*, void*, ScriptingStringPtr);
void SetObjectField(void*, void*, void*);
void SetBooleanField(void*, void*, bool);
void SetSByteField(void*, void*, int8_t);
void SetCharField(void*, void*, char16_t);
void SetShortField(void*, void*, int16_t);
void SetIntField(void*, void*, int32_t);
void SetLongField(void*, void*, int64_t);
void SetFloatField(void*, void*, float);
void SetDoubleField(void*, void*, double);
ScriptingStringPtr CallStaticStringMethod(void*, void*, ScriptingArrayPtr);
void* CallStaticObjectMethod(void*, void*, ScriptingArrayPtr);
int32_t CallStaticIntMethod(void*, void*, ScriptingArrayPtr);
bool CallStaticBooleanMethod(void*, void*, ScriptingArrayPtr);
int16_t CallStaticShortMethod(void*, void*, ScriptingArrayPtr);
int8_t CallStaticSByteMethod(void*, void*, ScriptingArrayPtr);
char16_t CallStaticCharMethod(void*, void*, ScriptingArrayPtr);
float CallStaticFloatMethod(void*, void*, ScriptingArrayPtr);
double CallStaticDoubleMethod(void*, void*, ScriptingArrayPtr);
int64_t CallStaticLongMethod(void*, void*, ScriptingArrayPtr);
void CallStaticVoidMethod(void*, void*, ScriptingArrayPtr);
ScriptingStringPtr GetStaticStringField(void*, void*);
void* GetStaticObjectField(void*, void*);
bool GetStaticBooleanField(void*, void*);
int8_t GetStaticSByteField(void*, void*);
char16_t GetStaticCharField(void*, void*);
int16_t GetStaticShortField(void*, void*);
int32_t GetStaticIntField(void*, void*);
int64_t GetStaticLongField(void*, void*);
float GetStaticFloatField(void*, void*);
double GetStaticDoubleField(void*, void*);
void* ToBooleanArray(ScriptingArrayPtr);
void* ToByteArray(ScriptingArrayPtr);
void* ToSByteArray(ScriptingArrayPtr);
void* ToCharArray(ScriptingArrayPtr);
void* ToShortArray(ScriptingArrayPtr);
void* ToIntArray(ScriptingArrayPtr);
void* ToLongArray(ScriptingArrayPtr);
void* ToFloatArray(ScriptingArrayPtr);
void* ToDoubleArray(ScriptingArrayPtr);
void* ToObjectArray(ScriptingArrayPtr, void*);
ScriptingArrayPtr FromBooleanArray(void*);
ScriptingArrayPtr FromByteArray(void*);
ScriptingArrayPtr FromSByteArray(void*);
ScriptingArrayPtr FromCharArray(void*);
ScriptingArrayPtr FromShortArray(void*);
ScriptingArrayPtr FromIntArray(void*);
ScriptingArrayPtr FromLongArray(void*);
ScriptingArrayPtr FromFloatArray(void*);
ScriptingArrayPtr FromDoubleArray(void*);
int32_t GetArrayLength(void*);
void* NewObjectArray(int32_t, void*, void*);
void* GetObjectArrayElement(void*, int32_t);
void SetObjectArrayElement(void*, int32_t, void*);
} // namespace AndroidJNIDefaultBodies
