// JNI signatures from managed values and types, argument values, Java arrays
// from managed arrays and back, the ID lookups through the Java reflection
// helper with the plain JNI lookup behind them, and Java proxy objects.
#include <cstring>
#include <string>
#include "managed/AndroidJNIModule/AndroidJNIInternal.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibText.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace AndroidJNIInternal
{
namespace
{
// The Java reflection helper that the bridge's Java side provides, and its five static methods.
constexpr const char kReflectionHelperClass[] = "com/quarn/bridge/ReflectionHelper";
// Each name is paired with the signature below it, and both must match the Java helper exactly.
// The constructor finder takes the class and a signature text, which FindReflectedConstructor
// supplies as two argument slots.
constexpr const char kFindConstructor[] = "findConstructor";
constexpr const char kFindConstructorSignature[] = "(Ljava/lang/Class;Ljava/lang/String;)Ljava/lang/reflect/Constructor;";
// The method and field finders share one parameter list: class, name, signature and a boolean for
// static. That is why FindReflectedMember can serve both with the same four slots.
constexpr const char kFindMethod[] = "findMethod";
constexpr const char kFindMethodSignature[] = "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;Z)Ljava/lang/reflect/Method;";
constexpr const char kFindField[] = "findField";
constexpr const char kFindFieldSignature[] = "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;Z)Ljava/lang/reflect/Field;";
// The J parameter is a 64-bit integer that carries the collector handle of the managed proxy to
// the Java side.
constexpr const char kCreateProxy[] = "newProxyInstance";
constexpr const char kCreateProxySignature[] = "(JLjava/lang/Class;)Ljava/lang/Object;";
constexpr const char kReportException[] = "reportProxyException";
constexpr const char kReportExceptionSignature[] = "(Ljava/lang/Object;JZ)V";

constexpr const char kUnsupportedArgumentPrefix[] = "The Java bridge cannot pass a value of the type ";
constexpr const char kUnsupportedArgumentClosing[] = " to Java";

// Finds the registered managed method that RunProtected invokes, by its name. The result is kept
// together with the class it was found in, so a slot that later holds a different class leads to a
// new search. The name must stay equal to the one registered for _AndroidJNIHelper at the end.
const KavexMethod* ProtectedRegionMethod()
{
    static KavexClass* cachedClass = nullptr;
    static const KavexMethod* cached = nullptr;
    KavexClass* klass = gKavexClassSlot<_AndroidJNIHelper>;
    if (cachedClass != klass)
    {
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
            if (strcmp(KavexMethodGetName(method), "ProtectedRegion") == 0)
                cached = method;
        cachedClass = klass;
    }
    return cached;
}

// A null on either side gives false, so the runtime query is not asked about a class that is
// absent.
bool Is(KavexClass* type, KavexClass* base)
{
    return type && base && KavexClassIsSubclassOf(type, base, false);
}
} // namespace

// Sorts a class into the cases that the signature, argument and array code switch on. Primitives
// come first, and string, class and object wrappers are matched exactly: a class derived from
// AndroidJNIObject does not count as Kind::Object. Callers that accept derived classes test for
// them separately.
Kind KindOf(KavexClass* type)
{
    if (IsPrimitiveClass(type))
    {
        const std::pair<KavexClass*, Kind> primitives[] = {
            {gKavexClassSlot<int32_t>, Kind::Int32}, {gKavexClassSlot<bool>, Kind::Boolean},
            {gKavexClassSlot<uint8_t>, Kind::Byte},  {gKavexClassSlot<int8_t>, Kind::SByte},
            {gKavexClassSlot<int16_t>, Kind::Int16}, {gKavexClassSlot<int64_t>, Kind::Int64},
            {gKavexClassSlot<float>, Kind::Single},  {gKavexClassSlot<double>, Kind::Double},
            {gKavexClassSlot<char16_t>, Kind::Char},
        };
        for (const auto& [klass, kind] : primitives)
            if (type == klass)
                return kind;
        // Primitives without an entry above, such as uint16, uint32 and uint64, end up here, so
        // callers can tell them from reference types.
        return Kind::OtherPrimitive;
    }
    if (type == gKavexClassSlot<KavexString>)
        return Kind::String;
    if (type == gKavexClassSlot<AndroidJNIClass>)
        return Kind::Class;
    if (type == gKavexClassSlot<AndroidJNIObject>)
        return Kind::Object;
    if (IsArrayClass(type))
        return Kind::Array;
    return Kind::Other;
}

bool IsPrimitiveClass(KavexClass* type)
{
    // The base library's primitive types.
    KavexClass* const primitives[] = {
        gKavexClassSlot<bool>,     gKavexClassSlot<char16_t>, gKavexClassSlot<int8_t>,  gKavexClassSlot<uint8_t>,
        gKavexClassSlot<int16_t>,  gKavexClassSlot<uint16_t>, gKavexClassSlot<int32_t>, gKavexClassSlot<uint32_t>,
        gKavexClassSlot<int64_t>,  gKavexClassSlot<uint64_t>, gKavexClassSlot<float>,   gKavexClassSlot<double>,
        gKavexClassSlot<void*>,
    };
    // The null test on type matters when a class slot is empty: without it, a null type would
    // equal the empty slot and pass for a primitive.
    for (KavexClass* primitive : primitives)
        if (type && type == primitive)
            return true;
    return false;
}

bool IsArrayClass(KavexClass* type)
{
    return Is(type, gKavexClassSlot<System::Array>);
}

// The runtime returns the name in a buffer that the caller must free, so the text is copied before
// KavexFree. A missing name becomes an empty string.
std::string TypeName(KavexClass* type)
{
    char* name = KavexTypeGetName(KavexClassGetType(type));
    std::string text = name ? name : "";
    KavexFree(name);
    return text;
}

std::string Utf8(const KavexString* text)
{
    return CorlibStringToUTF8(text);
}

KavexString* Managed(const std::string& text)
{
    return CorlibStringFromUTF8(text);
}

KavexString* Managed(const char* text)
{
    return KavexStringNew(text);
}

void RaiseException(const std::string& message)
{
    CorlibRaise("Exception", message.c_str());
}

void RaiseNullReference()
{
    CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
}

void RaiseUnsupportedArgument(const std::string& typeName)
{
    RaiseException(kUnsupportedArgumentPrefix + typeName + kUnsupportedArgumentClosing);
}

void WarnByteIsObsolete()
{
    DebugLogWarning(KavexStringNew("Passing Byte to Java is obsolete: it is passed as SByte, use SByte instead"), nullptr);
}

// Makes a managed object array from the listed values. An empty list gives an array of length
// zero, which is how the Java calls without parameters are made in this code. The values are
// stored through the write barrier because the array lives on the managed heap.
AndroidJNIArguments* NewArguments(std::initializer_list<KavexObject*> values)
{
    auto* arguments = static_cast<AndroidJNIArguments*>(KavexArrayNew(gKavexClassSlot<KavexObject>, values.size()));
    uintptr_t index = 0;
    for (KavexObject* value : values)
        KavexGCWriteBarrier(&(*arguments)[index++], value);
    return arguments;
}

// Turns a null argument array into an array with one null element, so a lone null counts as one
// argument. An existing array, even an empty one, is returned as it is.
AndroidJNIArguments* OneNullWhenNull(AndroidJNIArguments* arguments)
{
    return arguments ? arguments : NewArguments({nullptr});
}

// Stores a value into an array whose element type is known only at run time. Value types are
// unboxed and copied by size, references are stored through the write barrier, and a value that
// does not fit raises InvalidCastException before anything is written.
void StoreElement(KavexArray* array, KavexClass* elementClass, uintptr_t index, KavexObject* value)
{
    if (KavexClassIsValueType(elementClass))
    {
        // The class must be exactly the element class, since the copy below takes the element's
        // size from the boxed value. Null has no value to copy and is refused.
        if (!value || KavexObjectGetClass(value) != elementClass)
            CorlibRaise("InvalidCastException", "Specified cast is not valid.");
        const size_t size = static_cast<size_t>(KavexClassGetArrayElementSize(elementClass));
        // The target is a byte offset: with elements of 4 bytes, index 3 starts at byte 12.
        memcpy(static_cast<char*>(array->GetData()) + index * size, KavexObjectUnbox(value), size);
        return;
    }
    if (value && !KavexClassIsSubclassOf(KavexObjectGetClass(value), elementClass, true))
        CorlibRaise("InvalidCastException", "Specified cast is not valid.");
    KavexGCWriteBarrier(&static_cast<KavexArrayOf<KavexObject*>*>(array)->Data()[index], value);
}

// Runs a native body inside a managed invoke, so an exception raised in it comes back as an object
// instead of unwinding through the caller. Null means that the body finished. The call is
// synchronous, so the body can use locals of its caller through the context.
KavexObject* RunProtected(void (*body)(void* context), void* context)
{
    void* bodyPointer = reinterpret_cast<void*>(body);
    // The invoke takes the addresses of value arguments, not the values. ProtectedRegion therefore
    // receives the body pointer and the context themselves.
    void* arguments[] = {&bodyPointer, &context};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(ProtectedRegionMethod(), nullptr, arguments, &exception);
    return exception;
}

// The callee of the invoke in RunProtected. It casts the first argument back to the function type
// it had there; both casts must name the same type.
void ProtectedRegion(void* body, void* context)
{
    reinterpret_cast<void (*)(void*)>(body)(context);
}
} // namespace AndroidJNIInternal

using namespace AndroidJNIInternal;

namespace
{
AndroidJNIValues* NewValues(uintptr_t length)
{
    return static_cast<AndroidJNIValues*>(KavexArrayNew(gKavexClassSlot<jvalue>, length));
}

// What the signature of one value or type says, as UTF-8.
std::string SignatureText(KavexObject* value);

// Asks a wrapped Java class for its name by calling into Java, so it can raise. Callers that hold
// something to release run it in a protected region.
std::string JavaClassNameOf(AndroidJNIObject* javaClass)
{
    return Utf8(javaClass->CallMethod<KavexString*>(Managed(kGetNameMethod), NewArguments({})));
}

// Maps a primitive kind to its one-letter JNI code. Byte and SByte both give B because Java has a
// single, signed byte type; the unsigned form also logs a warning. Kinds without a Java
// counterpart get the fallback signature.
std::string SignatureOfPrimitive(Kind kind)
{
    switch (kind)
    {
        case Kind::Int32: return "I";
        case Kind::Boolean: return "Z";
        case Kind::Byte: WarnByteIsObsolete(); return "B";
        case Kind::SByte: return "B";
        case Kind::Int16: return "S";
        case Kind::Int64: return "J";
        case Kind::Single: return "F";
        case Kind::Double: return "D";
        case Kind::Char: return "C";
        default: return kFallbackSignature;
    }
}

std::string SignatureText(KavexObject* value)
{
    // A null value has no class to inspect, so it is described as a plain object.
    if (!value)
        return kObjectSignature;
    // The argument may be a value or a type object. A type object stands for the type it names, so
    // the type of int gives I, just as a boxed int does. The flag is kept because some cases below
    // need a real instance to ask.
    KavexClass* ofType = KavexClassFromSystemType(value);
    const bool isType = ofType != nullptr;
    KavexClass* type = isType ? ofType : KavexObjectGetClass(value);
    const Kind kind = KindOf(type);
    // This comparison relies on the order of Kind: the primitive kinds must be declared up to
    // OtherPrimitive and the others after it.
    if (kind <= Kind::OtherPrimitive)
        return SignatureOfPrimitive(kind);
    if (kind == Kind::String)
        return kStringSignature;
    if (!isType && KavexClassIsSubclassOf(type, gKavexClassSlot<AndroidJNIProxy>, false))
    {
        // The interface's name as the Java side reports it; the temporary wrapper is left to the collector.
        AndroidJNIClass* javaInterface = static_cast<AndroidJNIProxy*>(value)->javaInterface;
        if (!javaInterface)
            RaiseNullReference();
        AndroidJNIObject* wrapper = AndroidJNIObject::NewAround(javaInterface->RawClassHandle());
        return "L" + JavaClassNameOf(wrapper) + ";";
    }
    if (type == gKavexClassSlot<AndroidJNIRunnable>)
        return kRunnableSignature;
    if (kind == Kind::Class)
        return kClassSignature;
    if (kind == Kind::Object)
    {
        // A type alone names no Java class for the wrapper, whereas an instance can be asked for
        // its actual class below.
        if (isType)
            return kObjectSignature;
        AndroidJNIObject* javaClass =
            static_cast<AndroidJNIObject*>(value)->CallMethod<AndroidJNIObject*>(Managed(kGetClassMethod), NewArguments({}));
        std::string name;
        // Reading the name calls Java and may raise. The failure is held back until the class
        // wrapper has been disposed, then raised again, so both outcomes release the wrapper.
        KavexObject* failure = Protected([&] {
            if (!javaClass)
                RaiseNullReference();
            name = JavaClassNameOf(javaClass);
        });
        if (javaClass)
            javaClass->Dispose();
        if (failure)
            KavexRaiseException(failure);
        return "L" + name + ";";
    }
    if (kind == Kind::Array)
    {
        KavexClass* element = KavexClassGetElementClass(type);
        if (!element)
            RaiseException("The Java bridge passes arrays of one dimension only");
        // The element is described through its type object, and the recursion handles nesting: an
        // array of int gives [I, and an array of int arrays gives [[I.
        return "[" + SignatureText(KavexClassGetSystemType(element));
    }
    // A type has no value to print, so the text is fetched for an instance only and the message
    // repeats the type name otherwise.
    KavexString* text = isType ? nullptr : CorlibToString(value);
    RaiseException("The Java bridge has no signature for the type " + TypeName(type) + " of the value " +
                   (isType ? TypeName(type) : Utf8(text)) + ", given as " + (isType ? "a type" : "an instance"));
}

// Joins the parameter signatures in parentheses and leaves the result to the caller. An int and a
// bool give (IZ), and a null array gives (), the same as an empty one.
std::string ArgumentSignatures(AndroidJNIArguments* arguments)
{
    std::string text = "(";
    for (uintptr_t i = 0; arguments && i < arguments->Length(); ++i)
        text += SignatureText((*arguments)[i]);
    return text + ")";
}

// The protected reflection lookup, then the plain lookup when it raised: its
// exception goes out only when the plain lookup finds nothing. The reflected
// handle is released in every case.
template <class Reflected, class Plain>
void* LookUpID(Reflected reflected, Plain plain)
{
    // The handle is declared outside the protected region and passed by reference. If the lookup
    // succeeds but the conversion to an ID raises, the handle is still known here and can be
    // released.
    void* reflectedHandle = nullptr;
    void* id = nullptr;
    KavexObject* failure = Protected([&] { id = reflected(reflectedHandle); });
    if (failure)
    {
        // The plain lookup runs only after the reflection path has raised; a null ID returned
        // without an exception goes back as it is. The plain lookup is protected too, so the
        // release below happens before any exception leaves.
        KavexObject* plainFailure = Protected([&] { id = plain(); });
        AndroidJNIChecked::DeleteLocalRef(reflectedHandle);
        if (plainFailure)
            KavexRaiseException(plainFailure);
        // An exception of the plain lookup has gone out already. What remains is a lookup that
        // returned null quietly, as FindMethodIDDirect does, and then the caller gets the
        // reflection exception.
        if (!id)
            KavexRaiseException(failure);
        return id;
    }
    AndroidJNIChecked::DeleteLocalRef(reflectedHandle);
    return id;
}

// The element handles of a Java object array, read raw and released after use.
template <class Convert>
KavexArray* FromJavaObjectArray(void* arrayHandle, KavexClass* elementClass, Convert convert)
{
    const int32_t length = AndroidJNIChecked::GetArrayLength(arrayHandle);
    // A length of zero or below yields an empty array, and the loop then does not run.
    KavexArray* array = KavexArrayNew(elementClass, static_cast<uintptr_t>(length > 0 ? length : 0));
    for (int32_t i = 0; i < length; ++i)
    {
        void* element = AndroidJNI::GetObjectArrayElement(arrayHandle, i);
        KavexObject* value = convert(element);
        // The element handle is released before the value is stored, so convert has to return
        // something that does not depend on it. Releasing in each round also keeps the number of
        // live local references constant for long arrays.
        AndroidJNIChecked::DeleteLocalRef(element);
        StoreElement(array, elementClass, static_cast<uintptr_t>(i), value);
    }
    return array;
}

// Releases the references that filling the slots created, for the first count arguments. The
// managed argument decides, because the slot itself does not show which member was written.
void ReleaseConverted(AndroidJNIArguments* arguments, AndroidJNIValues* values, uintptr_t count)
{
    for (uintptr_t i = 0; i < count; ++i)
    {
        KavexObject* value = (*arguments)[i];
        if (!value)
            continue;
        KavexClass* type = KavexObjectGetClass(value);
        // Strings, runnables and arrays are converted into new Java objects, so their references
        // belong to this code. The handles of class, object and proxy arguments are read from the
        // argument itself and are left alone.
        if (type == gKavexClassSlot<KavexString> || type == gKavexClassSlot<AndroidJNIRunnable> || IsArrayClass(type))
            AndroidJNIChecked::DeleteLocalRef((*values)[i].l);
    }
}

// Writes one managed value into the slot member for its Java type. Every kind that creates a Java
// object here must also be listed in ReleaseConverted, or its local reference stays behind after
// the call.
void FillArgumentValue(jvalue& slot, KavexObject* value)
{
    if (!value)
    {
        slot.l = nullptr;
        return;
    }
    KavexClass* type = KavexObjectGetClass(value);
    if (IsPrimitiveClass(type))
    {
        const void* payload = KavexObjectUnbox(value);
        switch (KindOf(type))
        {
            case Kind::Int32: slot.i = *static_cast<const int32_t*>(payload); break;
            case Kind::Boolean: slot.z = *static_cast<const bool*>(payload); break;
            case Kind::Byte:
                WarnByteIsObsolete();
                // Java's byte is signed, so the bits are kept and the number may change: 200
                // arrives as -56.
                slot.b = static_cast<int8_t>(*static_cast<const uint8_t*>(payload));
                break;
            case Kind::SByte: slot.b = *static_cast<const int8_t*>(payload); break;
            case Kind::Int16: slot.s = *static_cast<const int16_t*>(payload); break;
            case Kind::Int64: slot.j = *static_cast<const int64_t*>(payload); break;
            case Kind::Single: slot.f = *static_cast<const float*>(payload); break;
            case Kind::Double: slot.d = *static_cast<const double*>(payload); break;
            case Kind::Char: slot.c = *static_cast<const char16_t*>(payload); break;
            default: break;
        }
        return;
    }
    // Here derived classes are accepted, unlike in KindOf. The class test comes before the object
    // test, so a value that satisfies both passes its class handle. A type that matches no branch
    // raises instead of reaching Java.
    if (type == gKavexClassSlot<KavexString>)
        slot.l = AndroidJNIChecked::NewStringFromStr(static_cast<KavexString*>(value));
    else if (KavexClassIsSubclassOf(type, gKavexClassSlot<AndroidJNIClass>, false))
        slot.l = static_cast<AndroidJNIClass*>(value)->RawClassHandle();
    else if (KavexClassIsSubclassOf(type, gKavexClassSlot<AndroidJNIObject>, false))
        slot.l = static_cast<AndroidJNIObject*>(value)->RawObjectHandle();
    else if (IsArrayClass(type))
        slot.l = _AndroidJNIHelper::ToJavaArray(static_cast<KavexArray*>(value));
    else if (KavexClassIsSubclassOf(type, gKavexClassSlot<AndroidJNIProxy>, false))
        slot.l = static_cast<AndroidJNIProxy*>(value)->RawProxyHandle();
    else if (type == gKavexClassSlot<AndroidJNIRunnable>)
        slot.l = _AndroidJNIHelper::MakeJavaRunnable(static_cast<AndroidJNIRunnable*>(value));
    else
        RaiseUnsupportedArgument(TypeName(type));
}
} // namespace

// ---- Signatures ----

KavexString* _AndroidJNIHelper::SignatureOf(KavexObject* value)
{
    return Managed(SignatureText(value));
}

KavexString* _AndroidJNIHelper::SignatureOfArguments(AndroidJNIArguments* arguments)
{
    // The trailing V declares a void result. JNI constructors have that form, and so does a method
    // whose result type was not given: an int and a bool make (IZ)V.
    return Managed(ArgumentSignatures(arguments) + "V");
}

// Like SignatureOfArguments, but with the real result type at the end. An int argument and a bool
// result make (I)Z.
KavexString* _AndroidJNIHelper::SignatureOfWithResult(AndroidJNIArguments* arguments, KavexClass* resultClass)
{
    const std::string parameters = ArgumentSignatures(arguments);
    return Managed(parameters + SignatureText(KavexClassGetSystemType(resultClass)));
}

// ---- ID lookups ----

void* _AndroidJNIHelper::FindConstructorID(void* classHandle, KavexString* signature)
{
    // The first callback asks the Java helper for the reflected constructor and turns it into an
    // ID. The second treats the constructor as JNI does, as a method with a reserved name.
    return LookUpID(
        [&](void*& reflected) {
            reflected = AndroidJNIReflection::FindReflectedConstructor(classHandle, signature);
            return AndroidJNIChecked::FromReflectedMethod(reflected);
        },
        [&] { return AndroidJNIChecked::GetMethodID(classHandle, Managed(kConstructorName), signature); });
}

void* _AndroidJNIHelper::FindConstructorIDOf(void* classHandle, AndroidJNIArguments* arguments)
{
    return FindConstructorID(classHandle, SignatureOfArguments(arguments));
}

// The plain lookup behind this one is FindMethodIDDirect, which raises nothing. When both ways
// fail, the caller therefore sees the exception of the reflection lookup.
void* _AndroidJNIHelper::FindMethodID(void* classHandle, KavexString* methodName, KavexString* signature, bool isStatic)
{
    return LookUpID(
        [&](void*& reflected) {
            reflected = AndroidJNIReflection::FindReflectedMethod(classHandle, methodName, signature, isStatic);
            return AndroidJNIChecked::FromReflectedMethod(reflected);
        },
        [&] { return FindMethodIDDirect(classHandle, methodName, signature, isStatic); });
}

// Builds a signature with a void result, since the arguments say nothing about what the method
// returns. FindMethodIDWithResult is the form for a known result type.
void* _AndroidJNIHelper::FindMethodIDOf(void* classHandle, KavexString* methodName, AndroidJNIArguments* arguments, bool isStatic)
{
    return FindMethodID(classHandle, methodName, SignatureOfArguments(arguments), isStatic);
}

void* _AndroidJNIHelper::FindMethodIDWithResult(void* classHandle, KavexString* methodName, AndroidJNIArguments* arguments,
                                                bool isStatic, KavexClass* resultClass)
{
    return FindMethodID(classHandle, methodName, SignatureOfWithResult(arguments, resultClass), isStatic);
}

// Looks the method up through JNI alone and drops the exception when it is not found, so null is
// the sign of failure. LookUpID depends on that null to raise the earlier exception.
void* _AndroidJNIHelper::FindMethodIDDirect(void* classHandle, KavexString* methodName, KavexString* signature, bool isStatic)
{
    void* id = nullptr;
    Protected([&] {
        id = isStatic ? AndroidJNIChecked::GetStaticMethodID(classHandle, methodName, signature)
                      : AndroidJNIChecked::GetMethodID(classHandle, methodName, signature);
    });
    return id;
}

// Unlike the method lookup, the plain lookup here lets its exceptions through. If both ways raise,
// the one from the plain lookup goes out.
void* _AndroidJNIHelper::FindFieldID(void* classHandle, KavexString* fieldName, KavexString* signature, bool isStatic)
{
    return LookUpID(
        [&](void*& reflected) {
            reflected = AndroidJNIReflection::FindReflectedField(classHandle, fieldName, signature, isStatic);
            return AndroidJNIChecked::FromReflectedField(reflected);
        },
        [&] {
            return isStatic ? AndroidJNIChecked::GetStaticFieldID(classHandle, fieldName, signature)
                            : AndroidJNIChecked::GetFieldID(classHandle, fieldName, signature);
        });
}

// A field's signature is simply that of its type, without parentheses: an int field gives I.
void* _AndroidJNIHelper::FindFieldIDOfType(void* classHandle, KavexString* fieldName, bool isStatic, KavexClass* fieldClass)
{
    return FindFieldID(classHandle, fieldName, SignatureOf(KavexClassGetSystemType(fieldClass)), isStatic);
}

// ---- Argument values ----

AndroidJNIValues* _AndroidJNIHelper::MakeArgumentValues(AndroidJNIArguments* arguments)
{
    // The array must exist even for a call without arguments. Turning a null array into arguments
    // is left to the caller.
    if (!arguments)
        RaiseNullReference();
    AndroidJNIValues* values = NewValues(arguments->Length());
    uintptr_t converted = 0;
    // The local references made for the values before one that raises are
    // released before the exception leaves, so a failed call leaks none.
    KavexObject* failure = Protected([&] {
        // The counter lives outside the region and moves on only after a slot is filled. If the
        // argument at index 2 raises, it stands at 2, and slots 0 and 1 are the ones released.
        for (; converted < arguments->Length(); ++converted)
            FillArgumentValue((*values)[converted], (*arguments)[converted]);
    });
    if (failure)
    {
        ReleaseConverted(arguments, values, converted);
        KavexRaiseException(failure);
    }
    return values;
}

// The counterpart of MakeArgumentValues, for use after the Java call with the same arguments in
// the same order, since the managed values decide which slots are released. Null arrays are
// ignored, and the shorter length sets the limit.
void _AndroidJNIHelper::ReleaseArgumentValues(AndroidJNIArguments* arguments, AndroidJNIValues* values)
{
    if (!arguments || !values)
        return;
    ReleaseConverted(arguments, values, std::min(arguments->Length(), values->Length()));
}

// ---- Arrays ----

void* _AndroidJNIHelper::ToJavaArray(KavexArray* array)
{
    if (!array)
        RaiseNullReference();
    // The element class alone decides the route. Primitive arrays go to JNI in one call, while
    // strings and wrapped objects are converted one by one.
    KavexClass* element = KavexClassGetElementClass(KavexObjectGetClass(array));
    switch (KindOf(element))
    {
        case Kind::Int32: return AndroidJNIChecked::ToIntArray(static_cast<KavexArrayOf<int32_t>*>(array));
        case Kind::Boolean: return AndroidJNIChecked::ToBooleanArray(static_cast<KavexArrayOf<bool>*>(array));
        case Kind::Byte:
            WarnByteIsObsolete();
            return AndroidJNIChecked::ToByteArray(static_cast<KavexArrayOf<uint8_t>*>(array));
        case Kind::SByte: return AndroidJNIChecked::ToSByteArray(static_cast<KavexArrayOf<int8_t>*>(array));
        case Kind::Int16: return AndroidJNIChecked::ToShortArray(static_cast<KavexArrayOf<int16_t>*>(array));
        case Kind::Int64: return AndroidJNIChecked::ToLongArray(static_cast<KavexArrayOf<int64_t>*>(array));
        case Kind::Single: return AndroidJNIChecked::ToFloatArray(static_cast<KavexArrayOf<float>*>(array));
        case Kind::Double: return AndroidJNIChecked::ToDoubleArray(static_cast<KavexArrayOf<double>*>(array));
        case Kind::Char: return AndroidJNIChecked::ToCharArray(static_cast<KavexArrayOf<char16_t>*>(array));
        case Kind::OtherPrimitive: return nullptr;
        case Kind::String:
        {
            auto* strings = static_cast<KavexArrayOf<KavexString*>*>(array);
            void* stringClass = AndroidJNIChecked::FindClass(Managed(kStringClass));
            // The Java array starts with null elements and is filled below. It comes from
            // AndroidJNI directly, like the element store in the loop.
            void* javaArray = AndroidJNI::NewObjectArray(static_cast<int32_t>(strings->Length()), stringClass, nullptr);
            for (uintptr_t i = 0; i < strings->Length(); ++i)
            {
                void* text = AndroidJNIChecked::NewStringFromStr((*strings)[i]);
                AndroidJNI::SetObjectArrayElement(javaArray, static_cast<int32_t>(i), text);
                // The Java array holds the string after the store, so the local reference can go
                // at once. Otherwise a long array would pile up one local reference per element.
                AndroidJNIChecked::DeleteLocalRef(text);
            }
            AndroidJNIChecked::DeleteLocalRef(stringClass);
            return javaArray;
        }
        case Kind::Object:
        {
            auto* objects = static_cast<KavexArrayOf<AndroidJNIObject*>*>(array);
            auto* handles = static_cast<KavexArrayOf<void*>*>(KavexArrayNew(gKavexClassSlot<void*>, objects->Length()));
            void* rootClass = AndroidJNIChecked::FindClass(Managed(kObjectClass));
            // One Java class among the elements is the element class; mixed ones make it the root class.
            void* elementClass = nullptr;
            // Null here means that no class has been seen yet. With the classes A, A, B the
            // element class goes from null to A, stays A, then becomes the root class, and any
            // further mismatch leaves it there. Null elements do not take part in the choice.
            for (uintptr_t i = 0; i < objects->Length(); ++i)
            {
                AndroidJNIObject* object = (*objects)[i];
                if (!object)
                    continue;
                (*handles)[i] = object->RawObjectHandle();
                void* objectClass = object->RawClassHandle();
                if (objectClass != elementClass)
                    elementClass = elementClass ? rootClass : objectClass;
            }
            // The root class reference is released only after this call, because elementClass may
            // be that same handle.
            void* javaArray = AndroidJNIChecked::ToObjectArray(handles, elementClass);
            AndroidJNIChecked::DeleteLocalRef(rootClass);
            return javaArray;
        }
        default:
            RaiseException("The Java bridge cannot make a Java array of the element type " + TypeName(element));
    }
}

// The reverse of ToJavaArray. The managed array class says how the Java elements are to be read;
// the handle itself is not asked for its type, so the caller must name the matching class.
KavexArray* _AndroidJNIHelper::FromJavaArrayOfType(void* arrayHandle, KavexClass* arrayClass)
{
    KavexClass* element = KavexClassGetElementClass(arrayClass);
    switch (KindOf(element))
    {
        case Kind::Int32: return AndroidJNIChecked::FromIntArray(arrayHandle);
        case Kind::Boolean: return AndroidJNIChecked::FromBooleanArray(arrayHandle);
        case Kind::Byte: WarnByteIsObsolete(); return AndroidJNIChecked::FromByteArray(arrayHandle);
        case Kind::SByte: return AndroidJNIChecked::FromSByteArray(arrayHandle);
        case Kind::Int16: return AndroidJNIChecked::FromShortArray(arrayHandle);
        case Kind::Int64: return AndroidJNIChecked::FromLongArray(arrayHandle);
        case Kind::Single: return AndroidJNIChecked::FromFloatArray(arrayHandle);
        case Kind::Double: return AndroidJNIChecked::FromDoubleArray(arrayHandle);
        case Kind::Char: return AndroidJNIChecked::FromCharArray(arrayHandle);
        case Kind::OtherPrimitive: return nullptr;
        case Kind::String:
            return FromJavaObjectArray(arrayHandle, element,
                                       [](void* text) -> KavexObject* { return AndroidJNIChecked::GetStringChars(text); });
        case Kind::Object:
            return FromJavaObjectArray(arrayHandle, element,
                                       [](void* object) -> KavexObject* { return AndroidJNIObject::NewAround(object); });
        default:
            RaiseException("The Java bridge cannot read a Java array into elements of the type " + TypeName(element));
    }
}

// ---- Proxies ----

void* _AndroidJNIHelper::MakeJavaRunnable(AndroidJNIRunnable* runnable)
{
    // A runnable has no Java object of its own, so a new proxy is made around it on every call.
    // That is why ReleaseConverted releases runnables but not proxies.
    auto* proxy = static_cast<AndroidJNIRunnableProxy*>(KavexObjectNew(gKavexClassSlot<AndroidJNIRunnableProxy>));
    proxy->ctor(runnable);
    return AndroidJNIHelper::MakeJavaProxy(proxy);
}

// Needs the interface as well as the proxy, since the Java side creates an object that implements
// it. The handle is passed through untouched; the overload in AndroidJNIHelper creates and frees
// it.
void* _AndroidJNIHelper::MakeJavaProxy(void* proxyHandle, AndroidJNIProxy* proxy)
{
    if (!proxy || !proxy->javaInterface)
        RaiseNullReference();
    return AndroidJNIReflection::CreateProxyInstance(proxyHandle, proxy->javaInterface->RawClassHandle());
}

// Makes the Java object that stands for a managed proxy. A collector handle, not a pointer, goes
// to Java, because Java cannot hold a managed reference that the collector knows of.
void* AndroidJNIHelper::MakeJavaProxy(AndroidJNIProxy* proxy)
{
    // The handle goes to the Java side with the new proxy object. When no
    // object was made, nothing received it, so it is freed here.
    const uint32_t handle = KavexGCHandleNew(proxy, false);
    void* javaProxy = nullptr;
    KavexObject* failure = Protected([&] {
        javaProxy = _AndroidJNIHelper::MakeJavaProxy(reinterpret_cast<void*>(static_cast<uintptr_t>(handle)), proxy);
    });
    // An exception and a null result both mean that no Java object holds the handle. The free
    // comes before the raise, as nothing after the raise would run.
    if (failure || !javaProxy)
        KavexGCHandleFree(handle);
    if (failure)
        KavexRaiseException(failure);
    return javaProxy;
}

// ---- The Java reflection helper ----

AndroidJNIGlobalRef* AndroidJNIReflection::s_ReflectionHelperClass = nullptr;
// These are method IDs, not references, so they are not released. JNI keeps an ID valid while its
// class stays loaded, and the global reference above keeps the class loaded.
void* AndroidJNIReflection::s_FindConstructorMethod = nullptr;
void* AndroidJNIReflection::s_FindMethodMethod = nullptr;
void* AndroidJNIReflection::s_FindFieldMethod = nullptr;
void* AndroidJNIReflection::s_CreateProxyMethod = nullptr;
void* AndroidJNIReflection::s_ReportExceptionMethod = nullptr;

namespace
{
// Native calls into this class do not trigger its static constructor by themselves. The methods
// that use the cached class and IDs call this first; otherwise they could work with null values.
void EnsureReflection()
{
    KavexClassRunStaticConstructor(gKavexClassSlot<AndroidJNIReflection>);
}

void* ReflectionHelperClass()
{
    return AndroidJNIGlobalRef::op_Implicit(AndroidJNIReflection::s_ReflectionHelperClass);
}

// A call of the helper's static method with the values; the Java strings
// made for it are released afterwards in every case, in order.
void* CallHelper(void* method, AndroidJNIValues* values, std::initializer_list<void*> strings)
{
    void* result = nullptr;
    // The exception is held back so that the strings below are released whether or not the call
    // raised.
    KavexObject* failure = Protected([&] { result = AndroidJNIChecked::CallStaticObjectMethod(ReflectionHelperClass(), method, values); });
    for (void* text : strings)
        AndroidJNIChecked::DeleteLocalRef(text);
    if (failure)
        KavexRaiseException(failure);
    return result;
}

// The reflected member of the class named and typed as given.
void* FindReflectedMember(void* method, void* classHandle, KavexString* name, KavexString* signature, bool isStatic)
{
    // The four slots follow the parameter order of the Java finders: class, name, signature,
    // static flag.
    AndroidJNIValues* values = NewValues(4);
    (*values)[0].l = classHandle;
    (*values)[1].l = AndroidJNIChecked::NewStringFromStr(name);
    void* nameString = (*values)[1].l;
    void* signatureString = nullptr;
    // The name string exists already at this point, and CallHelper has not yet taken over the
    // releases. If the second string fails, the first must be released here.
    KavexObject* failure = Protected([&] { signatureString = AndroidJNIChecked::NewStringFromStr(signature); });
    if (failure)
    {
        AndroidJNIChecked::DeleteLocalRef(nameString);
        KavexRaiseException(failure);
    }
    (*values)[2].l = signatureString;
    (*values)[3].z = isStatic;
    return CallHelper(method, values, {nameString, signatureString});
}
} // namespace

// Fills the cached class and the five method IDs once, through the static constructor. An
// exception from any of the lookups leaves this method, so the steps after it do not run.
void AndroidJNIReflection::cctor()
{
    KavexGCWriteBarrier(&s_ReflectionHelperClass, AndroidJNIGlobalRef::New(AndroidJNIChecked::FindClass(Managed(kReflectionHelperClass))));
    const std::pair<const char*, const char*> methods[] = {
        {kFindConstructor, kFindConstructorSignature}, {kFindMethod, kFindMethodSignature},
        {kFindField, kFindFieldSignature},             {kCreateProxy, kCreateProxySignature},
        {kReportException, kReportExceptionSignature},
    };
    // The targets are matched to the table above by position. A new method needs an entry at the
    // same index in both, because the loop takes its count from the table alone.
    void** ids[] = {&s_FindConstructorMethod, &s_FindMethodMethod, &s_FindFieldMethod, &s_CreateProxyMethod, &s_ReportExceptionMethod};
    for (size_t i = 0; i < std::size(methods); ++i)
        *ids[i] = StaticMethodIDByClassName(Managed(kReflectionHelperClass), Managed(methods[i].first), Managed(methods[i].second));
}

bool AndroidJNIReflection::IsPrimitiveType(KavexTypeObject* type)
{
    return IsPrimitiveClass(KavexClassFromSystemType(type));
}

// Answers whether a value of fromType can be used as type. The runtime query takes the derived
// class first, so the arguments change places. A null type on either side gives false.
bool AndroidJNIReflection::IsAssignable(KavexTypeObject* type, KavexTypeObject* fromType)
{
    KavexClass* to = KavexClassFromSystemType(type);
    KavexClass* from = KavexClassFromSystemType(fromType);
    return to && from && KavexClassIsSubclassOf(from, to, true);
}

// Looks the class up by name for this one query and releases its reference again, even when the
// method is not found. The returned ID does not depend on that reference.
void* AndroidJNIReflection::StaticMethodIDByClassName(KavexString* className, KavexString* methodName, KavexString* signature)
{
    void* klass = AndroidJNIChecked::FindClass(className);
    void* id = nullptr;
    KavexObject* failure = Protected([&] { id = AndroidJNIChecked::GetStaticMethodID(klass, methodName, signature); });
    AndroidJNIChecked::DeleteLocalRef(klass);
    if (failure)
        KavexRaiseException(failure);
    return id;
}

void* AndroidJNIReflection::FindReflectedConstructor(void* classHandle, KavexString* signature)
{
    EnsureReflection();
    AndroidJNIValues* values = NewValues(2);
    (*values)[0].l = classHandle;
    (*values)[1].l = AndroidJNIChecked::NewStringFromStr(signature);
    // The list names the signature string alone. The class handle in slot 0 belongs to the caller
    // and must not be released here.
    return CallHelper(s_FindConstructorMethod, values, {(*values)[1].l});
}

void* AndroidJNIReflection::FindReflectedMethod(void* classHandle, KavexString* methodName, KavexString* signature, bool isStatic)
{
    EnsureReflection();
    return FindReflectedMember(s_FindMethodMethod, classHandle, methodName, signature, isStatic);
}

void* AndroidJNIReflection::FindReflectedField(void* classHandle, KavexString* fieldName, KavexString* signature, bool isStatic)
{
    EnsureReflection();
    return FindReflectedMember(s_FindFieldMethod, classHandle, fieldName, signature, isStatic);
}

// The handle travels as a 64-bit integer in j to match the J in the Java signature, whatever the
// pointer size of the device. No strings are made, so the call needs no cleanup.
void* AndroidJNIReflection::CreateProxyInstance(void* proxyHandle, void* interfaceHandle)
{
    EnsureReflection();
    AndroidJNIValues* values = NewValues(2);
    (*values)[0].j = static_cast<int64_t>(reinterpret_cast<uintptr_t>(proxyHandle));
    (*values)[1].l = interfaceHandle;
    return AndroidJNIChecked::CallStaticObjectMethod(ReflectionHelperClass(), s_CreateProxyMethod, values);
}

// Hands a managed exception from a proxy call over to Java. The three slots l, j and z match the
// object, long and boolean of the Java signature, and the flag tells Java whether the cause was a
// method that was not found.
void AndroidJNIReflection::ReportProxyException(void* javaProxyHandle, KavexException* exception, bool methodNotFound)
{
    EnsureReflection();
    AndroidJNIValues* values = NewValues(3);
    (*values)[0].l = javaProxyHandle;
    // The Java side owns this handle from here on.
    (*values)[1].j = KavexGCHandleNew(exception, false);
    (*values)[2].z = methodNotFound;
    AndroidJNIChecked::CallStaticVoidMethod(ReflectionHelperClass(), s_ReportExceptionMethod, values);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kAndroidJNIModuleImage, "QuarnEngine", "_AndroidJNIHelper", _AndroidJNIHelper, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    // Two functions are registered under one managed name here, and scripts tell them apart by
    // their parameters. The C++ names differ, as with FindConstructorIDOf, so that each can be
    // named without a cast.
    kx.StaticMethod<&Self::FindConstructorID>("FindConstructorID");
    kx.StaticMethod<&Self::FindConstructorIDOf>("FindConstructorID");
    // The cast picks the form with this exact parameter list, which fixes the function to register
    // when the name has more than one.
    kx.StaticMethod<static_cast<void* (*)(void*, KavexString*, KavexString*, bool)>(&Self::FindMethodID)>("FindMethodID");
    kx.StaticMethod<&Self::FindMethodIDOf>("FindMethodID");
    kx.StaticMethod<static_cast<void* (*)(void*, KavexString*, KavexString*, bool)>(&Self::FindFieldID)>("FindFieldID");
    kx.StaticMethod<&Self::FindMethodIDDirect>("FindMethodIDDirect");
    kx.StaticMethod<&Self::MakeJavaRunnable>("MakeJavaRunnable");
    kx.StaticMethod<&Self::MakeJavaProxy>("MakeJavaProxy");
    kx.StaticMethod<&Self::ToJavaArray>("ToJavaArray");
    kx.StaticMethod<&Self::MakeArgumentValues>("MakeArgumentValues");
    kx.StaticMethod<&Self::ReleaseArgumentValues>("ReleaseArgumentValues");
    kx.StaticMethod<static_cast<KavexString* (*)(KavexObject*)>(&Self::SignatureOf)>("SignatureOf");
    // Registered under the same name as the single-value form, it takes the argument array and
    // returns a full signature with V at the end.
    kx.StaticMethod<&Self::SignatureOfArguments>("SignatureOf");
    kx.StaticMethod<&Self::BoxToJava>("BoxToJava");
    kx.StaticMethod<&Self::UnboxFromJava>("UnboxFromJava");
    kx.StaticMethod<&Self::UnboxJavaArray>("UnboxJavaArray");
    kx.StaticMethod<&Self::InvokeProxyMethod>("InvokeProxyMethod");
    // The protected regions of the bodies above run inside an invoke of this one.
    kx.StaticMethod<&AndroidJNIInternal::ProtectedRegion>("ProtectedRegion", kKavexFieldPrivate);
KX_END()

KX_CLASS(kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNIHelper", AndroidJNIHelper, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // The public face for scripts, with fewer entries than the internal table: FindMethodIDDirect,
    // the signature functions and the boxing entries are not offered here.
    kx.StaticMethod<&Self::FindConstructorID>("FindConstructorID");
    kx.StaticMethod<&Self::FindConstructorIDOf>("FindConstructorID");
    kx.StaticMethod<static_cast<void* (*)(void*, KavexString*, KavexString*, bool)>(&Self::FindMethodID)>("FindMethodID");
    kx.StaticMethod<&Self::FindMethodIDOf>("FindMethodID");
    kx.StaticMethod<static_cast<void* (*)(void*, KavexString*, KavexString*, bool)>(&Self::FindFieldID)>("FindFieldID");
    kx.StaticMethod<&Self::MakeJavaRunnable>("MakeJavaRunnable");
    kx.StaticMethod<&Self::MakeJavaProxy>("MakeJavaProxy");
    kx.StaticMethod<&Self::ToJavaArray>("ToJavaArray");
    kx.StaticMethod<&Self::MakeArgumentValues>("MakeArgumentValues");
    kx.StaticMethod<&Self::ReleaseArgumentValues>("ReleaseArgumentValues");
KX_END()

KX_CLASS(kAndroidJNIModuleImage, "QuarnEngine", "AndroidJNIReflection", AndroidJNIReflection, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    // Registering the statics lets the runtime know of them, which matters for the class reference
    // because it is a managed object. The IDs are plain pointers.
    kx.StaticField("s_ReflectionHelperClass", &Self::s_ReflectionHelperClass, kKavexFieldPrivate);
    kx.StaticField("s_FindConstructorMethod", &Self::s_FindConstructorMethod, kKavexFieldPrivate);
    kx.StaticField("s_FindMethodMethod", &Self::s_FindMethodMethod, kKavexFieldPrivate);
    kx.StaticField("s_FindFieldMethod", &Self::s_FindFieldMethod, kKavexFieldPrivate);
    kx.StaticField("s_CreateProxyMethod", &Self::s_CreateProxyMethod, kKavexFieldPrivate);
    kx.StaticField("s_ReportExceptionMethod", &Self::s_ReportExceptionMethod, kKavexFieldPrivate);
    // Makes cctor the static constructor that EnsureReflection asks the runtime to run.
    kx.StaticConstructor<&Self::cctor>();
    kx.StaticMethod<&Self::IsPrimitiveType>("IsPrimitiveType");
    kx.StaticMethod<&Self::IsAssignable>("IsAssignable");
    kx.StaticMethod<&Self::StaticMethodIDByClassName>("StaticMethodIDByClassName");
    kx.StaticMethod<&Self::FindReflectedConstructor>("FindReflectedConstructor");
    kx.StaticMethod<&Self::FindReflectedMethod>("FindReflectedMethod");
    kx.StaticMethod<&Self::FindReflectedField>("FindReflectedField");
    kx.StaticMethod<&Self::CreateProxyInstance>("CreateProxyInstance");
    kx.StaticMethod<&Self::ReportProxyException>("ReportProxyException");
KX_END()
