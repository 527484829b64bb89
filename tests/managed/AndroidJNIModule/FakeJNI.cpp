#include "tests/managed/AndroidJNIModule/FakeJNI.h"
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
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
constexpr uintptr_t kObjectBase = 0x10000;
constexpr uintptr_t kMemberBase = 0x900000;
} // namespace

void* FakeJNI::Add(FakeJavaObject object)
{
    objects.push_back(std::move(object));
    return reinterpret_cast<void*>(kObjectBase + (objects.size() - 1) * 16);
}

FakeJavaObject& FakeJNI::Object(void* handle)
{
    const uintptr_t index = (reinterpret_cast<uintptr_t>(handle) - kObjectBase) / 16;
    if (reinterpret_cast<uintptr_t>(handle) < kObjectBase || index >= objects.size())
    {
        static FakeJavaObject none;
        none = FakeJavaObject{};
        return none;
    }
    return objects[index];
}

void* FakeJNI::ClassObject(const std::string& dottedName)
{
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].className == "java.lang.Class" && objects[i].name == dottedName)
            return reinterpret_cast<void*>(kObjectBase + i * 16);
    FakeJavaObject klass;
    klass.className = "java.lang.Class";
    klass.name = dottedName;
    return Add(klass);
}

void* FakeJNI::NewString(const std::string& text)
{
    FakeJavaObject string;
    string.className = "java.lang.String";
    string.name = text;
    return Add(string);
}

void* FakeJNI::MemberID(const std::string& name)
{
    for (size_t i = 0; i < memberNames.size(); ++i)
        if (memberNames[i] == name)
            return reinterpret_cast<void*>(kMemberBase + i * 16);
    memberNames.push_back(name);
    return reinterpret_cast<void*>(kMemberBase + (memberNames.size() - 1) * 16);
}

std::string FakeJNI::MemberName(void* id) const
{
    const uintptr_t index = (reinterpret_cast<uintptr_t>(id) - kMemberBase) / 16;
    return reinterpret_cast<uintptr_t>(id) >= kMemberBase && index < memberNames.size() ? memberNames[index] : std::string();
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

using QuarnEngine::jvalue;
using Values = KavexArrayOf<jvalue>;

FakeJNI& Fake()
{
    return TheFakeJNI();
}

std::string TextOf(ScriptingStringPtr text)
{
    ManagedStringArgument argument(text);
    const char* chars = argument.ToCStringOrNull();
    return chars ? chars : "";
}

const jvalue& Argument(ScriptingArrayPtr arguments, uintptr_t index)
{
    static const jvalue none{};
    auto* values = static_cast<Values*>(arguments);
    return values && index < values->Length() ? (*values)[index] : none;
}

// The reflection helper's five methods, at fixed IDs.
const char* const kHelperMethods[] = {"findConstructor", "findMethod", "findField", "newProxyInstance", "reportProxyException"};

void* HelperMethodID(const std::string& name)
{
    for (size_t i = 0; i < std::size(kHelperMethods); ++i)
        if (name == kHelperMethods[i])
            return reinterpret_cast<void*>(0x700 + i * 16);
    return nullptr;
}

std::string HelperMethodName(void* id)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(id);
    const uintptr_t index = (value - 0x700) / 16;
    return value >= 0x700 && value % 16 == 0 && index < std::size(kHelperMethods) ? kHelperMethods[index] : std::string();
}

// Java's names of primitive types by their letters in array class names.
std::string ComponentName(const std::string& arrayClass)
{
    const std::pair<char, const char*> primitives[] = {{'I', "int"},   {'Z', "boolean"}, {'B', "byte"},   {'S', "short"},
                                                       {'J', "long"},  {'F', "float"},   {'D', "double"}, {'C', "char"}};
    if (arrayClass.size() == 2)
        for (const auto& [letter, name] : primitives)
            if (arrayClass[1] == letter)
                return name;
    return arrayClass.size() > 3 ? arrayClass.substr(2, arrayClass.size() - 3) : std::string();
}

bool IsPrimitiveName(const std::string& name)
{
    for (const char* primitive : {"int", "boolean", "byte", "short", "long", "float", "double", "char"})
        if (name == primitive)
            return true;
    return false;
}

// The member ID the fake Java side answers a plain lookup with; null when it finds nothing.
void* PlainLookup(ScriptingStringPtr name)
{
    return Fake().java && !Fake().plainLookupFails ? Fake().MemberID(TextOf(name)) : nullptr;
}

void* FindClass(ScriptingStringPtr name)
{
    Record(&Default::FindClass);
    const std::string text = TextOf(name);
    Fake().foundClasses.push_back(text);
    if (text == "java/lang/Throwable")
        return kFakeThrowableClass;
    if (text == "android/util/Log")
        return kFakeStackTraceUtilityClass;
    if (text == "com/quarn/bridge/ReflectionHelper")
        return kFakeReflectionHelperClass;
    if (!Fake().java)
        return nullptr;
    std::string dotted = text;
    for (char& c : dotted)
        c = c == '/' ? '.' : c;
    return Fake().ClassObject(dotted);
}

// References are the objects themselves on the fake Java side.
void* NewGlobalRef(void* object)
{
    Record(&Default::NewGlobalRef);
    return Fake().java ? object : nullptr;
}

void* NewLocalRef(void* object)
{
    Record(&Default::NewLocalRef);
    return Fake().java ? object : nullptr;
}

void* NewWeakGlobalRef(void* object)
{
    Record(&Default::NewWeakGlobalRef);
    return Fake().java ? object : nullptr;
}

void* GetObjectClass(void* object)
{
    Record(&Default::GetObjectClass);
    return Fake().java ? Fake().ClassObject(Fake().Object(object).className) : nullptr;
}

void* GetMethodID(void* klass, ScriptingStringPtr name, ScriptingStringPtr signature)
{
    Record(&Default::GetMethodID);
    if (klass == kFakeThrowableClass)
        return reinterpret_cast<void*>(0x400);
    return PlainLookup(name) ? PlainLookup(name) : Default::GetMethodID(klass, name, signature);
}

void* GetStaticMethodID(void* klass, ScriptingStringPtr name, ScriptingStringPtr signature)
{
    Record(&Default::GetStaticMethodID);
    if (klass == kFakeStackTraceUtilityClass)
        return reinterpret_cast<void*>(0x500);
    if (klass == kFakeReflectionHelperClass)
        return HelperMethodID(TextOf(name));
    return PlainLookup(name) ? PlainLookup(name) : Default::GetStaticMethodID(klass, name, signature);
}

void* GetFieldID(void* klass, ScriptingStringPtr name, ScriptingStringPtr signature)
{
    Record(&Default::GetFieldID);
    return PlainLookup(name) ? PlainLookup(name) : Default::GetFieldID(klass, name, signature);
}

void* GetStaticFieldID(void* klass, ScriptingStringPtr name, ScriptingStringPtr signature)
{
    Record(&Default::GetStaticFieldID);
    return PlainLookup(name) ? PlainLookup(name) : Default::GetStaticFieldID(klass, name, signature);
}

void* NewStringFromStr(ScriptingStringPtr text)
{
    Record(&Default::NewStringFromStr);
    Fake().javaStrings.push_back(TextOf(text));
    return Fake().java ? Fake().NewString(TextOf(text)) : nullptr;
}

ScriptingStringPtr GetStringChars(void* string)
{
    Record(&Default::GetStringChars);
    return Scripting::NewString(Fake().java ? Fake().Object(string).name.c_str() : "");
}

// An object of the class with the first argument as its value (a string's text for strings).
void* NewObject(void* klass, void* constructor, ScriptingArrayPtr arguments)
{
    Record(&Default::NewObject);
    if (!Fake().java)
        return Default::NewObject(klass, constructor, arguments);
    FakeJavaObject object;
    object.className = Fake().Object(klass).name;
    object.value = Argument(arguments, 0);
    if (object.className == "java.lang.String")
        object.name = Fake().Object(object.value.l).name;
    return Fake().Add(object);
}

void* CallObjectMethod(void* object, void* method, ScriptingArrayPtr arguments)
{
    Record(&Default::CallObjectMethod);
    if (!Fake().java)
        return Default::CallObjectMethod(object, method, arguments);
    const std::string name = Fake().MemberName(method);
    if (name == "getClass")
        return Fake().ClassObject(Fake().Object(object).className);
    if (name == "getComponentType")
        return Fake().ClassObject(ComponentName(Fake().Object(object).name));
    return nullptr;
}

ScriptingStringPtr CallStringMethod(void* object, void* method, ScriptingArrayPtr arguments)
{
    Record(&Default::CallStringMethod);
    if (object == kFakeThrowable && method == reinterpret_cast<void*>(0x400))
    {
        if (Fake().conversionRaises)
            Raise("InvalidOperationException", "conversion failed");
        return Scripting::NewString(kFakeJavaMessage);
    }
    if (!Fake().java)
        return Default::CallStringMethod(object, method, arguments);
    return Scripting::NewString(Fake().Object(object).name.c_str());
}

ScriptingStringPtr CallStaticStringMethod(void* klass, void* method, ScriptingArrayPtr arguments)
{
    Record(&Default::CallStaticStringMethod);
    auto* values = static_cast<Values*>(arguments);
    if (klass == kFakeStackTraceUtilityClass && method == reinterpret_cast<void*>(0x500) && values &&
        values->Length() == 1 && (*values)[0].l == kFakeThrowable)
        return Scripting::NewString(kFakeJavaStackTrace);
    return Default::CallStaticStringMethod(klass, method, arguments);
}

// The primitive methods: the boxing classes' values and the class tests.
template <class T, T jvalue::*Member>
T CallValueMethod(void* object, void* method, ScriptingArrayPtr)
{
    const FakeJavaObject& target = Fake().Object(object);
    const std::string name = Fake().MemberName(method);
    if (name == "isArray")
        return static_cast<T>(!target.name.empty() && target.name[0] == '[');
    if (name == "isPrimitive")
        return static_cast<T>(IsPrimitiveName(target.name));
    return target.value.*Member;
}

template <class T, T jvalue::*Member, auto DefaultBody>
T CallPrimitiveMethod(void* object, void* method, ScriptingArrayPtr arguments)
{
    Record(DefaultBody);
    return Fake().java ? CallValueMethod<T, Member>(object, method, arguments) : DefaultBody(object, method, arguments);
}

void* CallStaticObjectMethod(void* klass, void* method, ScriptingArrayPtr arguments)
{
    Record(&Default::CallStaticObjectMethod);
    const std::string helperMethod = HelperMethodName(method);
    if (!Fake().java)
        return Default::CallStaticObjectMethod(klass, method, arguments);
    if (helperMethod == "newProxyInstance")
    {
        if (!Fake().proxyCreation)
            return nullptr;
        FakeJavaObject proxy;
        proxy.className = Fake().Object(Argument(arguments, 1).l).name;
        proxy.value.j = Argument(arguments, 0).j;
        return Fake().Add(proxy);
    }
    if (!helperMethod.empty())
    {
        if (Fake().reflectionRaises)
            Raise("InvalidOperationException", "no reflection helper");
        return nullptr;
    }
    // java.lang.reflect.Array.get (array, index).
    const FakeJavaObject& array = Fake().Object(Argument(arguments, 0).l);
    const int32_t index = Argument(arguments, 1).i;
    return index >= 0 && size_t(index) < array.elements.size() ? array.elements[size_t(index)] : nullptr;
}

int32_t CallStaticIntMethod(void* klass, void* method, ScriptingArrayPtr arguments)
{
    Record(&Default::CallStaticIntMethod);
    if (!Fake().java)
        return Default::CallStaticIntMethod(klass, method, arguments);
    // java.lang.reflect.Array.getLength (array).
    return int32_t(Fake().Object(Argument(arguments, 0).l).elements.size());
}

void CallStaticVoidMethod(void*, void* method, ScriptingArrayPtr arguments)
{
    Record(&Default::CallStaticVoidMethod);
    if (HelperMethodName(method) == "reportProxyException")
        Fake().reports.push_back({Argument(arguments, 0).l, Argument(arguments, 1).j, Argument(arguments, 2).z});
}

void DeleteGlobalRef(void* reference)
{
    Record(&Default::DeleteGlobalRef);
    Fake().deletedGlobalRefs.push_back(reference);
}

void SetObjectField(void*, void*, void* value)
{
    Record(&Default::SetObjectField);
    Fake().storedObjectFields.push_back(value);
}

void DeleteLocalRef(void* reference)
{
    Record(&Default::DeleteLocalRef);
    Fake().deletedLocalRefs.push_back(reference);
}

int32_t GetArrayLength(void* array)
{
    Record(&Default::GetArrayLength);
    if (Fake().arrayLengthRaises)
    {
        Fake().pendingThrowable = Fake().arrayLengthLeavesPending;
        Raise("ArgumentException", "the call's own");
    }
    return Fake().java ? int32_t(Fake().Object(array).elements.size()) : 0;
}

void* NewObjectArray(int32_t length, void* elementClass, void* initial)
{
    Record(&Default::NewObjectArray);
    if (!Fake().java)
        return nullptr;
    FakeJavaObject array;
    array.className = "[L" + Fake().Object(elementClass).name + ";";
    array.elements.assign(size_t(length > 0 ? length : 0), initial);
    return Fake().Add(array);
}

void* GetObjectArrayElement(void* array, int32_t index)
{
    Record(&Default::GetObjectArrayElement);
    const FakeJavaObject& target = Fake().Object(array);
    return Fake().java && index >= 0 && size_t(index) < target.elements.size() ? target.elements[size_t(index)] : nullptr;
}

void SetObjectArrayElement(void* array, int32_t index, void* element)
{
    Record(&Default::SetObjectArrayElement);
    FakeJavaObject& target = Fake().Object(array);
    if (Fake().java && index >= 0 && size_t(index) < target.elements.size())
        target.elements[size_t(index)] = element;
}

void* ToObjectArray(ScriptingArrayPtr handles, void* elementClass)
{
    Record(&Default::ToObjectArray);
    Fake().objectArrayClass = elementClass;
    if (!Fake().java)
        return nullptr;
    auto* elements = static_cast<KavexArrayOf<void*>*>(handles);
    FakeJavaObject array;
    array.className = "[L" + (elementClass ? Fake().Object(elementClass).name : std::string("java.lang.Object")) + ";";
    for (uintptr_t i = 0; elements && i < elements->Length(); ++i)
        array.elements.push_back((*elements)[i]);
    return Fake().Add(array);
}

// A Java primitive array: its elements are boxing objects of the values.
template <class T, T jvalue::*Member, auto DefaultBody>
void* ToPrimitiveArray(ScriptingArrayPtr values)
{
    Record(DefaultBody);
    if (!Fake().java || !values)
        return nullptr;
    struct Naming
    {
        const char* arrayClass;
        const char* boxingClass;
    };
    const Naming naming = std::is_same_v<T, int32_t>  ? Naming{"[I", "java.lang.Integer"}
                          : std::is_same_v<T, bool>   ? Naming{"[Z", "java.lang.Boolean"}
                          : std::is_same_v<T, int8_t> ? Naming{"[B", "java.lang.Byte"}
                          : std::is_same_v<T, int16_t> ? Naming{"[S", "java.lang.Short"}
                          : std::is_same_v<T, int64_t> ? Naming{"[J", "java.lang.Long"}
                          : std::is_same_v<T, float>   ? Naming{"[F", "java.lang.Float"}
                          : std::is_same_v<T, double>  ? Naming{"[D", "java.lang.Double"}
                                                       : Naming{"[C", "java.lang.Character"};
    auto* managed = static_cast<KavexArrayOf<T>*>(values);
    FakeJavaObject array;
    array.className = naming.arrayClass;
    for (uintptr_t i = 0; i < managed->Length(); ++i)
    {
        FakeJavaObject box;
        box.className = naming.boxingClass;
        box.value.*Member = (*managed)[i];
        array.elements.push_back(Fake().Add(box));
    }
    return Fake().Add(array);
}

template <class T, T jvalue::*Member, auto DefaultBody>
ScriptingArrayPtr FromPrimitiveArray(void* array)
{
    Record(DefaultBody);
    if (!Fake().java)
        return nullptr;
    const std::vector<void*> elements = Fake().Object(array).elements;
    auto* managed = static_cast<KavexArrayOf<T>*>(KavexArrayNew(gKavexClassSlot<T>, elements.size()));
    for (size_t i = 0; i < elements.size(); ++i)
        (*managed)[i] = Fake().Object(elements[i]).value.*Member;
    return managed;
}

#define FAKE_VALUE_CALL(name, T, member) \
    reinterpret_cast<const void*>(&CallPrimitiveMethod<T, &jvalue::member, &Default::name>)
#define FAKE_TO_ARRAY(name, T, member) reinterpret_cast<const void*>(&ToPrimitiveArray<T, &jvalue::member, &Default::name>)
#define FAKE_FROM_ARRAY(name, T, member) reinterpret_cast<const void*>(&FromPrimitiveArray<T, &jvalue::member, &Default::name>)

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
    {"QuarnEngine.AndroidJNI::NewGlobalRef", reinterpret_cast<const void*>(&NewGlobalRef)},
    {"QuarnEngine.AndroidJNI::NewLocalRef", reinterpret_cast<const void*>(&NewLocalRef)},
    {"QuarnEngine.AndroidJNI::NewWeakGlobalRef", reinterpret_cast<const void*>(&NewWeakGlobalRef)},
    {"QuarnEngine.AndroidJNI::GetObjectClass", reinterpret_cast<const void*>(&GetObjectClass)},
    {"QuarnEngine.AndroidJNI::GetMethodID", reinterpret_cast<const void*>(&GetMethodID)},
    {"QuarnEngine.AndroidJNI::GetStaticMethodID", reinterpret_cast<const void*>(&GetStaticMethodID)},
    {"QuarnEngine.AndroidJNI::GetFieldID", reinterpret_cast<const void*>(&GetFieldID)},
    {"QuarnEngine.AndroidJNI::GetStaticFieldID", reinterpret_cast<const void*>(&GetStaticFieldID)},
    {"QuarnEngine.AndroidJNI::NewStringFromStr", reinterpret_cast<const void*>(&NewStringFromStr)},
    {"QuarnEngine.AndroidJNI::GetStringChars", reinterpret_cast<const void*>(&GetStringChars)},
    {"QuarnEngine.AndroidJNI::NewObject", reinterpret_cast<const void*>(&NewObject)},
    {"QuarnEngine.AndroidJNI::CallObjectMethod", reinterpret_cast<const void*>(&CallObjectMethod)},
    {"QuarnEngine.AndroidJNI::CallStringMethod", reinterpret_cast<const void*>(&CallStringMethod)},
    {"QuarnEngine.AndroidJNI::CallIntMethod", FAKE_VALUE_CALL(CallIntMethod, int32_t, i)},
    {"QuarnEngine.AndroidJNI::CallBooleanMethod", FAKE_VALUE_CALL(CallBooleanMethod, bool, z)},
    {"QuarnEngine.AndroidJNI::CallShortMethod", FAKE_VALUE_CALL(CallShortMethod, int16_t, s)},
    {"QuarnEngine.AndroidJNI::CallSByteMethod", FAKE_VALUE_CALL(CallSByteMethod, int8_t, b)},
    {"QuarnEngine.AndroidJNI::CallCharMethod", FAKE_VALUE_CALL(CallCharMethod, char16_t, c)},
    {"QuarnEngine.AndroidJNI::CallFloatMethod", FAKE_VALUE_CALL(CallFloatMethod, float, f)},
    {"QuarnEngine.AndroidJNI::CallDoubleMethod", FAKE_VALUE_CALL(CallDoubleMethod, double, d)},
    {"QuarnEngine.AndroidJNI::CallLongMethod", FAKE_VALUE_CALL(CallLongMethod, int64_t, j)},
    {"QuarnEngine.AndroidJNI::CallStaticStringMethod", reinterpret_cast<const void*>(&CallStaticStringMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticObjectMethod", reinterpret_cast<const void*>(&CallStaticObjectMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticIntMethod", reinterpret_cast<const void*>(&CallStaticIntMethod)},
    {"QuarnEngine.AndroidJNI::CallStaticVoidMethod", reinterpret_cast<const void*>(&CallStaticVoidMethod)},
    {"QuarnEngine.AndroidJNI::ToBooleanArray", FAKE_TO_ARRAY(ToBooleanArray, bool, z)},
    {"QuarnEngine.AndroidJNI::ToSByteArray", FAKE_TO_ARRAY(ToSByteArray, int8_t, b)},
    {"QuarnEngine.AndroidJNI::ToCharArray", FAKE_TO_ARRAY(ToCharArray, char16_t, c)},
    {"QuarnEngine.AndroidJNI::ToShortArray", FAKE_TO_ARRAY(ToShortArray, int16_t, s)},
    {"QuarnEngine.AndroidJNI::ToIntArray", FAKE_TO_ARRAY(ToIntArray, int32_t, i)},
    {"QuarnEngine.AndroidJNI::ToLongArray", FAKE_TO_ARRAY(ToLongArray, int64_t, j)},
    {"QuarnEngine.AndroidJNI::ToFloatArray", FAKE_TO_ARRAY(ToFloatArray, float, f)},
    {"QuarnEngine.AndroidJNI::ToDoubleArray", FAKE_TO_ARRAY(ToDoubleArray, double, d)},
    {"QuarnEngine.AndroidJNI::ToObjectArray", reinterpret_cast<const void*>(&ToObjectArray)},
    {"QuarnEngine.AndroidJNI::FromIntArray", FAKE_FROM_ARRAY(FromIntArray, int32_t, i)},
    {"QuarnEngine.AndroidJNI::FromBooleanArray", FAKE_FROM_ARRAY(FromBooleanArray, bool, z)},
    {"QuarnEngine.AndroidJNI::DeleteLocalRef", reinterpret_cast<const void*>(&DeleteLocalRef)},
    {"QuarnEngine.AndroidJNI::DeleteGlobalRef", reinterpret_cast<const void*>(&DeleteGlobalRef)},
    {"QuarnEngine.AndroidJNI::SetObjectField", reinterpret_cast<const void*>(&SetObjectField)},
    {"QuarnEngine.AndroidJNI::GetArrayLength", reinterpret_cast<const void*>(&GetArrayLength)},
    {"QuarnEngine.AndroidJNI::NewObjectArray", reinterpret_cast<const void*>(&NewObjectArray)},
    {"QuarnEngine.AndroidJNI::GetObjectArrayElement", reinterpret_cast<const void*>(&GetObjectArrayElement)},
    {"QuarnEngine.AndroidJNI::SetObjectArrayElement", reinterpret_cast<const void*>(&SetObjectArrayElement)},
};
#undef FAKE_VALUE_CALL
#undef FAKE_TO_ARRAY
#undef FAKE_FROM_ARRAY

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
