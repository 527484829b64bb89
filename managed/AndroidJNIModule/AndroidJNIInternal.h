#pragma once
// Inside the Android bridge module: the Java names it uses by role, the
// managed kinds that signatures and conversions tell apart, and the protected
// region that hands back what a body raised.
#include <string>
#include "managed/AndroidJNIModule/AndroidJNIWrappers.h"

namespace QuarnEngine::AndroidJNIInternal
{
// Java classes in JNI's slashed form, and their dotted names as Java reports them.
inline constexpr const char kObjectClass[] = "java/lang/Object";
inline constexpr const char kStringClass[] = "java/lang/String";
inline constexpr const char kObjectSignature[] = "Ljava/lang/Object;";
inline constexpr const char kStringSignature[] = "Ljava/lang/String;";
inline constexpr const char kClassSignature[] = "Ljava/lang/Class;";
inline constexpr const char kRunnableSignature[] = "Ljava/lang/Runnable;";
inline constexpr const char kStringName[] = "java.lang.String";
inline constexpr const char kClassName[] = "java.lang.Class";
inline constexpr const char kRunnableName[] = "java.lang.Runnable";
inline constexpr const char kArrayUtilityName[] = "java.lang.reflect.Array";
inline constexpr const char kConstructorName[] = "<init>";
// The methods of Java's object, class and boxing classes.
inline constexpr const char kGetClassMethod[] = "getClass";
inline constexpr const char kGetNameMethod[] = "getName";
inline constexpr const char kComponentTypeMethod[] = "getComponentType";
inline constexpr const char kIsArrayMethod[] = "isArray";
inline constexpr const char kIsPrimitiveMethod[] = "isPrimitive";
inline constexpr const char kToStringMethod[] = "toString";
inline constexpr const char kArrayLengthMethod[] = "getLength";
inline constexpr const char kArrayElementMethod[] = "get";
// The signature an unsupported primitive gets: no Java type has it, so a
// lookup with it finds nothing.
inline constexpr const char kFallbackSignature[] = "?";

// What signatures, calls and conversions make of a managed type, tested in this order.
enum class Kind
{
    Int32,
    Boolean,
    Byte,
    SByte,
    Int16,
    Int64,
    Single,
    Double,
    Char,
    OtherPrimitive,
    String,
    Class,  // exactly AndroidJNIClass
    Object, // exactly AndroidJNIObject
    Array,
    Other,
};
Kind KindOf(KavexClass* type);
bool IsPrimitiveClass(KavexClass* type);
bool IsArrayClass(KavexClass* type);

// "System.Int32", "QuarnEngine.AndroidJNIObject[]".
std::string TypeName(KavexClass* type);
std::string Utf8(const KavexString* text);
KavexString* Managed(const std::string& text);
KavexString* Managed(const char* text);
[[noreturn]] void RaiseException(const std::string& message);
[[noreturn]] void RaiseNullReference();
// The exception of an argument value of an unsupported type, around the type's name.
[[noreturn]] void RaiseUnsupportedArgument(const std::string& typeName);
// Byte is passed as a signed byte: scripts are told so each time.
void WarnByteIsObsolete();

// A new object of the class, its constructor not run.
template <class T>
T* NewObjectOf()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

// An object array of the values (the wrapper's "no arguments" is an empty one).
AndroidJNIArguments* NewArguments(std::initializer_list<KavexObject*> values);
// A null arguments array stands for one null argument.
AndroidJNIArguments* OneNullWhenNull(AndroidJNIArguments* arguments);
// Stores a converted element into a managed array of the class; a value of
// another type raises the invalid cast.
void StoreElement(KavexArray* array, KavexClass* elementClass, uintptr_t index, KavexObject* value);

// Runs the body inside an invoke of the runtime: answers the managed
// exception it raised (its handle freed), or null.
KavexObject* RunProtected(void (*body)(void* context), void* context);
template <class F>
KavexObject* Protected(F&& body)
{
    return RunProtected([](void* context) { (*static_cast<std::remove_reference_t<F>*>(context))(); }, &body);
}
// The registered body RunProtected invokes.
void ProtectedRegion(void* body, void* context);
} // namespace QuarnEngine::AndroidJNIInternal
