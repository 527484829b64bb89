// The scripting layer over the Kavex runtime.
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Threads/TimeTicks.h"

// The layout reads the engine makes without a runtime call: the first instance
// field (m_CachedPtr of engine-object wrappers, m_NativePtr of native-record
// holders) right after the object header, array elements after the bounds
// and the length.
static_assert(Scripting::kCachedPtrOffset == kKavexObjectHeaderSize);
static_assert(Scripting::kNativePtrOffset == kKavexObjectHeaderSize);
// A mismatch would make direct element reads land on the wrong bytes, so it stops the build
// instead of showing up at run time.
static_assert(Scripting::kArrayDataOffset == KavexArray::kDataOffset);

namespace
{
// Compares two type descriptors by content, because the same type can be described by different
// pointers. Kind, by-ref state and class must all agree: an int and a ref int share a class but
// differ in the by-ref state, so they do not match.
bool SameType(ScriptingTypePtr a, ScriptingTypePtr b)
{
    if (a == b)
        return true;
    // Two nulls were already accepted as equal above, so this rejects the case where exactly one
    // side is null.
    if (!a || !b)
        return false;
    return KavexTypeGetKind(a) == KavexTypeGetKind(b) && KavexTypeIsByRef(a) == KavexTypeIsByRef(b) &&
           KavexTypeGetClass(a) == KavexTypeGetClass(b);
}

// Requires that the method has at least count parameters and that types holds count entries.
// GetMethodWithSearchFlags ensures the first by comparing the counts before it calls here.
bool ParametersMatch(ScriptingMethodPtr method, int32_t count, const ScriptingTypePtr* types)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (!SameType(KavexMethodGetParam(method, i), types[i]))
            return false;
    }
    return true;
}

// Tests the method against the instance, static and no-argument bits, each of which can only
// reject. Setting both instance-only and static-only (1 | 2 = 3) therefore rejects every method.
// The bit for base classes is not looked at here, since it steers the class walk and not the
// choice of a single method.
bool PassesFlags(ScriptingMethodPtr method, int32_t flags)
{
    const bool isStatic = (KavexMethodGetFlags(method) & kKavexMethodStatic) != 0;
    if ((flags & kScriptingSearchInstanceOnly) && isStatic)
        return false;
    if ((flags & kScriptingSearchStaticOnly) && !isStatic)
        return false;
    if ((flags & kScriptingSearchNoArguments) && KavexMethodGetParamCount(method) > 0)
        return false;
    return true;
}
} // namespace

namespace Scripting
{
// ---- Images and classes ----

ScriptingImagePtr GetCorlibImage() { return KavexGetCorlib(); }

ScriptingClassPtr GetClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    return KavexClassFromName(image, nameSpace, name);
}

ScriptingClassPtr GetClassFromImage(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    // Once the manager exists it answers alone: a class it does not find is not looked up again
    // through the runtime's images.
    if (const ScriptingManager* manager = GetScriptingManager())
        return manager->GetClassFromAssembly(assemblyFileName, nameSpace, name);
    // Before the global managers are loaded the runtime's images answer.
    return KavexClassFromName(KavexFindImage(assemblyFileName), nameSpace, name);
}

const char* GetClassName(ScriptingClassPtr klass) { return KavexClassGetName(klass); }
const char* GetClassNamespace(ScriptingClassPtr klass) { return KavexClassGetNamespace(klass); }
const char* GetClassAssemblyName(ScriptingClassPtr klass) { return KavexImageGetAssemblyName(KavexClassGetImage(klass)); }
ScriptingImagePtr GetClassImage(ScriptingClassPtr klass) { return KavexClassGetImage(klass); }
ScriptingClassPtr GetParentClass(ScriptingClassPtr klass) { return KavexClassGetParent(klass); }
ScriptingClassPtr GetDeclaringClass(ScriptingClassPtr klass) { return KavexClassGetDeclaringClass(klass); }
uint32_t GetClassFlags(ScriptingClassPtr klass) { return KavexClassGetFlags(klass); }
bool ClassIsInterface(ScriptingClassPtr klass) { return KavexClassIsInterface(klass); }
bool ClassIsAbstract(ScriptingClassPtr klass) { return KavexClassIsAbstract(klass); }
bool ClassIsValueType(ScriptingClassPtr klass) { return KavexClassIsValueType(klass); }
bool ClassIsEnum(ScriptingClassPtr klass) { return KavexClassIsEnum(klass); }
bool ClassIsGeneric(ScriptingClassPtr klass) { return KavexClassIsGeneric(klass); }
bool ClassIsInflated(ScriptingClassPtr klass) { return KavexClassIsInflated(klass); }
ScriptingTypePtr GetEnumBaseType(ScriptingClassPtr enumClass) { return KavexClassGetEnumBaseType(enumClass); }

// Climbs from klass to the first class that is not generic, or to stopClass if that comes first.
// The result can be stopClass itself even when it is generic, and is null when the chain ends or
// klass was null.
ScriptingClassPtr SkipGenericClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    while (klass && klass != stopClass && KavexClassIsGeneric(klass))
        klass = KavexClassGetParent(klass);
    return klass;
}

// Differs from ClassHasParent only in the last argument to the runtime query, so the two are not
// interchangeable.
bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) { return KavexClassIsSubclassOf(klass, base, true); }
bool ClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr base) { return KavexClassIsSubclassOf(klass, base, false); }
int32_t GetClassInstanceSize(ScriptingClassPtr klass) { return KavexClassGetInstanceSize(klass); }
int32_t GetClassArrayElementSize(ScriptingClassPtr klass) { return KavexClassGetArrayElementSize(klass); }

// Takes the array's class and steps down to its element class before asking for the size.
// GetClassArrayElementSize expects the element class directly, so passing it an array class would
// give the size of a slot holding such arrays.
int32_t GetArrayElementSize(ScriptingClassPtr arrayClass)
{
    return KavexClassGetArrayElementSize(KavexClassGetElementClass(arrayClass));
}

ScriptingClassPtr GetArrayClass(ScriptingClassPtr elementClass, int32_t rank) { return KavexClassGetArrayClass(elementClass, rank); }
ScriptingTypePtr GetClassType(ScriptingClassPtr klass) { return KavexClassGetType(klass); }

// Null passes through as null, so the result of a failed class lookup can be handed in without a
// check. ClassFromSystemType does the same in the other direction.
ScriptingObjectPtr ClassToSystemType(ScriptingClassPtr klass)
{
    return klass ? KavexClassGetSystemType(klass) : nullptr;
}

ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr systemType)
{
    return systemType ? KavexClassFromSystemType(systemType) : nullptr;
}

ScriptingClassPtr ClassFromType(ScriptingTypePtr type) { return KavexTypeGetClass(type); }

// Writes an engine pointer into a slot inside the runtime's own class structure, at the byte
// offset that the runtime reports. The store is a plain one without a write barrier, so the slot
// is for native data and not for a managed reference. The class must not be null.
void SetClassUserData(ScriptingClassPtr klass, const void* engineType)
{
    *reinterpret_cast<const void**>(reinterpret_cast<char*>(klass) + KavexClassGetUserDataOffset()) = engineType;
}

// Reads the slot that SetClassUserData fills; the caller must know which type the pointer was
// stored as.
const void* GetClassUserData(ScriptingClassPtr klass)
{
    return *reinterpret_cast<const void* const*>(reinterpret_cast<const char*>(klass) + KavexClassGetUserDataOffset());
}

size_t GetClassUserDataOffset() { return KavexClassGetUserDataOffset(); }
int32_t GetImageClassCount(ScriptingImagePtr image) { return KavexImageGetClassCount(image); }
ScriptingClassPtr GetImageClass(ScriptingImagePtr image, int32_t index) { return KavexImageGetClass(image, index); }

// Appends to out without clearing it, so results of several classes can be gathered in one array.
// GetClassFields and GetClassMethods work the same way.
void GetNestedClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    // The iterator holds the runtime's position in the enumeration. It has to start as null and be
    // handed back unchanged between calls; a null result ends the loop.
    void* iterator = nullptr;
    while (ScriptingClassPtr nested = KavexClassGetNestedTypes(klass, &iterator))
        out.push_back(nested);
}

void GetClassFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out)
{
    void* iterator = nullptr;
    while (ScriptingFieldPtr field = KavexClassGetFields(klass, &iterator))
        out.push_back(field);
}

void GetClassMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out)
{
    void* iterator = nullptr;
    while (ScriptingMethodPtr method = KavexClassGetMethods(klass, &iterator))
        out.push_back(method);
}

// ---- Methods ----

ScriptingMethodPtr GetMethodWithSearchFlags(ScriptingClassPtr klass, const char* name, int32_t argumentCount,
                                            int32_t searchFlags, const ScriptingTypePtr* argumentTypes)
{
    // Goes from the given class towards the root, so a method of a derived class hides one of the
    // same name further up. A null class skips the loop and yields null.
    for (ScriptingClassPtr current = klass; current; current = KavexClassGetParent(current))
    {
        void* iterator = nullptr;
        while (ScriptingMethodPtr method = KavexClassGetMethods(current, &iterator))
        {
            if (strcmp(KavexMethodGetName(method), name) != 0)
                continue;
            // A count of -1 accepts any number of parameters, and argumentTypes is then ignored as
            // well. The first method in the runtime's enumeration order that passes the other
            // tests wins, so overloads need an explicit count.
            if (argumentCount != -1)
            {
                if (KavexMethodGetParamCount(method) != argumentCount)
                    continue;
                // Types are compared only after the counts are known to agree, which keeps the
                // parameter indices in range.
                if (argumentTypes && argumentCount > 0 && !ParametersMatch(method, argumentCount, argumentTypes))
                    continue;
            }
            // An open generic definition cannot be invoked until its type arguments are bound, so
            // only inflated generic methods are candidates.
            if (KavexMethodIsGeneric(method) && !KavexMethodIsInflated(method))
                continue;
            if (PassesFlags(method, searchFlags))
                return method;
        }
        if (searchFlags & kScriptingSearchDontSearchBaseClasses)
            return nullptr;
        // Parameter types are compared on the starting class only. From the first base class on,
        // name, count and flags decide.
        argumentTypes = nullptr;
    }
    return nullptr;
}

ScriptingMethodPtr GetMethodWithArgCount(ScriptingClassPtr klass, const char* name, int32_t argumentCount)
{
    return GetMethodWithSearchFlags(klass, name, argumentCount, 0, nullptr);
}

// Accepts any parameter count and turns a null class into null. GetMethodFromImage relies on this
// when its class lookup finds nothing.
ScriptingMethodPtr GetMethod(ScriptingClassPtr klass, const char* name)
{
    return klass ? GetMethodWithSearchFlags(klass, name, -1, 0, nullptr) : nullptr;
}

ScriptingMethodPtr GetMethodFromImage(const char* assemblyFileName, const char* nameSpace, const char* className,
                                      const char* methodName)
{
    return GetMethod(GetClassFromImage(assemblyFileName, nameSpace, className), methodName);
}

// Does the climb itself and asks for one class at a time, which is why the flag against searching
// base classes is added to each inner call. The caller's own use of that flag is tested separately
// and ends the walk after the first class.
ScriptingMethodPtr FindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int32_t searchFlags)
{
    for (ScriptingClassPtr current = klass; current; current = KavexClassGetParent(current))
    {
        if (ScriptingMethodPtr method =
                GetMethodWithSearchFlags(current, name, -1, searchFlags | kScriptingSearchDontSearchBaseClasses))
            return method;
        if (searchFlags & kScriptingSearchDontSearchBaseClasses)
            break;
    }
    return nullptr;
}

// Searches klass and its bases up to, but not including, stopClass. With a chain C, B, A and
// stopClass A, only C and B are searched; with klass equal to stopClass the result is null. If
// stopClass is null or not in the chain, the walk runs to the root.
ScriptingMethodPtr FindMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr current = klass; current && current != stopClass; current = KavexClassGetParent(current))
    {
        if (ScriptingMethodPtr method = GetMethodWithSearchFlags(current, name, -1, kScriptingSearchDontSearchBaseClasses))
            return method;
    }
    return nullptr;
}

const char* GetMethodName(ScriptingMethodPtr method) { return KavexMethodGetName(method); }
int32_t GetMethodParamCount(ScriptingMethodPtr method) { return KavexMethodGetParamCount(method); }
ScriptingTypePtr GetMethodParamType(ScriptingMethodPtr method, int32_t index) { return KavexMethodGetParam(method, index); }
ScriptingTypePtr GetMethodReturnType(ScriptingMethodPtr method) { return KavexMethodGetReturnType(method); }
ScriptingClassPtr GetMethodClass(ScriptingMethodPtr method) { return KavexMethodGetClass(method); }
bool MethodIsInstance(ScriptingMethodPtr method) { return (KavexMethodGetFlags(method) & kKavexMethodStatic) == 0; }

// Resolves the method against the object's actual class, so that an override is found when the
// method was looked up on a base class.
ScriptingMethodPtr GetObjectVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return KavexObjectGetVirtualMethod(object, method);
}

// The convert bit in flags chooses the runtime entry point. Only the converting call is told
// argumentCount; the plain one gets just the pointer array, so that array must hold an entry for
// each parameter of the method.
ScriptingObjectPtr InvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr target, void** arguments,
                                int32_t argumentCount, ScriptingExceptionPtr* exception, int32_t flags)
{
    ScriptingObjectPtr result = nullptr;
    ScriptingObjectPtr returned = (flags & kScriptingInvokeConvertArguments)
                                      ? KavexRuntimeInvokeConverting(method, target, arguments, argumentCount, exception)
                                      : KavexRuntimeInvoke(method, target, arguments, exception);
    KavexGCWriteBarrier(&result, returned);
    return result;
}

ScriptingObjectPtr InvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr target, const ScriptingArguments& arguments,
                                ScriptingExceptionPtr* exception, int32_t flags)
{
    // Cleared before anything can return, so a caller that tests *exception after a null result
    // does not see a value left from an earlier call.
    if (exception)
        *exception = nullptr;
    if (!method)
        return nullptr;
    const int32_t parameterCount = KavexMethodGetParamCount(method);
    // For a method with two parameters, a block of one argument is refused, while a block of three
    // passes and only its first two are used.
    if (arguments.GetCount() < parameterCount)
    {
        // The invoker would read argument pointers that were never set.
        char message[256];
        // Long class or method names are cut to fit the buffer, and the text stays NUL-terminated.
        snprintf(message, sizeof(message), "%s::%s takes %d arguments; the call has %d",
                 KavexClassGetName(KavexMethodGetClass(method)), KavexMethodGetName(method), parameterCount,
                 arguments.GetCount());
        ScriptingExceptionPtr refused = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "ArgumentException", message);
        // The exception is a managed reference, so it is stored through the write barrier. A
        // caller that passes no exception pointer sees only the null result.
        if (exception)
            KavexGCWriteBarrier(exception, refused);
        return nullptr;
    }
    // The runtime only reads the argument pointers.
    return InvokeMethod(method, target, const_cast<void**>(arguments.GetArguments()), parameterCount, exception, flags);
}

ScriptingObjectPtr InvokeMethodWithoutArguments(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                                ScriptingExceptionPtr* exception)
{
    // A method with parameters takes the refusal of the general path.
    if (!method || KavexMethodGetParamCount(method) != 0)
        return InvokeMethod(method, target, ScriptingArguments(), exception, 0);
    return KavexRuntimeInvoke(method, target, nullptr, exception);
}

// Checks nothing: the method must be non-null and take no parameters, because the runtime is given
// a null argument array. Use InvokeMethodWithoutArguments when either is uncertain.
ScriptingObjectPtr InvokeParameterlessMethod(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                             ScriptingExceptionPtr* exception)
{
    return KavexRuntimeInvoke(method, target, nullptr, exception);
}

// ---- Fields and types ----

ScriptingFieldPtr GetFieldFromName(ScriptingClassPtr klass, const char* name) { return KavexClassGetFieldFromName(klass, name); }
const char* GetFieldName(ScriptingFieldPtr field) { return KavexFieldGetName(field); }
uint32_t GetFieldFlags(ScriptingFieldPtr field) { return KavexFieldGetFlags(field); }
ScriptingClassPtr GetFieldParentClass(ScriptingFieldPtr field) { return KavexFieldGetParent(field); }
ScriptingTypePtr GetFieldType(ScriptingFieldPtr field) { return KavexFieldGetType(field); }
int32_t GetFieldOffset(ScriptingFieldPtr field) { return KavexFieldGetOffset(field); }
int32_t GetTypeKind(ScriptingTypePtr type) { return KavexTypeGetKind(type); }
bool TypeIsByRef(ScriptingTypePtr type) { return KavexTypeIsByRef(type); }

// Both conditions are needed: a parameter can carry the out attribute without being passed by
// reference, and a ref parameter is by-ref without being out.
bool TypeIsOutParameter(ScriptingTypePtr type)
{
    return KavexTypeIsByRef(type) && (KavexTypeGetParamAttributes(type) & kKavexParamOut) != 0;
}

ScriptingClassPtr ClassFromTypeOrElement(ScriptingTypePtr type) { return KavexTypeGetClassOrElementClass(type); }
char* GetTypeName(ScriptingTypePtr type) { return KavexTypeGetName(type); }
// The name was allocated by the runtime, so it goes back to the runtime's own free function and
// not to the engine's allocator.
void FreeTypeName(char* name) { KavexFree(name); }

// ---- Objects ----

void GCWriteBarrier(void* destination, ScriptingObjectPtr value) { KavexGCWriteBarrier(destination, value); }
// Only creates the object; the default constructor is a separate step, done by
// NewObjectConstructed or RunDefaultConstructor.
ScriptingObjectPtr NewObject(ScriptingClassPtr klass) { return KavexObjectNew(klass); }

// The object is returned even when its constructor threw, so callers must look at *exception and
// not only at the result. If no object could be created, *exception is not touched, so it should
// start as null, as NewObjectConstructedLogged arranges.
ScriptingObjectPtr NewObjectConstructed(ScriptingClassPtr klass, ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr object = KavexObjectNew(klass);
    if (object)
        KavexRuntimeObjectInit(object, exception);
    return object;
}

// Hands back the object after logging, so a non-null result does not prove that the constructor
// finished.
ScriptingObjectPtr NewObjectConstructedLogged(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = NewObjectConstructed(klass, &exception);
    if (exception)
        LogException(exception, 0, nullptr, true);
    return object;
}

void RunDefaultConstructor(ScriptingObjectPtr object)
{
    if (!object)
        return;
    ScriptingExceptionPtr exception = nullptr;
    KavexRuntimeObjectInit(object, &exception);
    if (exception)
        LogException(exception, 0, nullptr, true);
}

// Clears *exception even for a null object, so the caller can test it without initialising it
// first.
void RunDefaultConstructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    if (exception)
        *exception = nullptr;
    if (object)
        KavexRuntimeObjectInit(object, exception);
}

ScriptingClassPtr GetObjectClass(ScriptingObjectPtr object) { return KavexObjectGetClass(object); }
void* UnboxObject(ScriptingObjectPtr boxed) { return KavexObjectUnbox(boxed); }

// ---- Strings ----

ScriptingStringPtr NewString(const char* utf8) { return KavexStringNew(utf8); }

ScriptingStringPtr NewStringWithLength(const char* utf8, size_t length)
{
    // Managed string lengths are signed 32-bit. The test comes before the cast because 2147483648,
    // one past the limit, would otherwise turn into a negative length.
    if (length > size_t(std::numeric_limits<int32_t>::max()))
        return nullptr;
    return KavexStringNewLength(utf8, static_cast<int32_t>(length));
}

ScriptingStringPtr NewStringUTF16(const char16_t* chars, int32_t count) { return KavexStringNewUTF16(chars, count); }
int32_t GetStringLength(ScriptingStringPtr string) { return KavexStringGetLength(string); }
const char16_t* GetStringChars(ScriptingStringPtr string) { return KavexStringGetChars(string); }

// ---- Arrays ----

ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int32_t, uint32_t length)
{
    return KavexArrayNew(elementClass, length);
}

// Counts a null array as empty and narrows the length to 32 bits; GetScriptingArraySize gives it
// as size_t.
uint32_t GetScriptingArrayLength(ScriptingArrayPtr array)
{
    return array ? static_cast<uint32_t>(KavexArrayGetLength(array)) : 0;
}

size_t GetScriptingArraySize(ScriptingArrayPtr array) { return array ? KavexArrayGetLength(array) : 0; }
// For callers that have already ruled out null; the pointer goes to the runtime as it is.
size_t GetScriptingArraySizeNoNullCheck(ScriptingArrayPtr array) { return KavexArrayGetLength(array); }

// The element address is the data start plus the index times the pointer size, so index 3 lies 24
// bytes in on a 64-bit platform. The array must be non-null and hold references, not inline
// values, and the index must be in range, as nothing is tested here. The barrier tells the
// collector about the new reference.
void SetScriptingArrayObjectElement(ScriptingArrayPtr array, uint32_t index, ScriptingObjectPtr object)
{
    KavexGCWriteBarrier(static_cast<char*>(array->GetData()) + size_t(index) * sizeof(void*), object);
}

// ---- Exceptions ----

// ---- GC handles ----

uint32_t GCHandleNewStrong(ScriptingObjectPtr object) { return KavexGCHandleNew(object, true); }
uint32_t GCHandleNewWeak(ScriptingObjectPtr object) { return KavexGCHandleNewWeak(object, false); }
// Releases strong and weak handles alike. The number must not be used afterwards.
void GCHandleFree(uint32_t handle) { KavexGCHandleFree(handle); }
ScriptingObjectPtr GCHandleGetTarget(uint32_t handle) { return KavexGCHandleGetTarget(handle); }

// ---- Domain, threads, collector ----

bool StartDomain(const char* domainName, const char* configFolder, const char* dataFolder, int32_t argumentCount,
                 const char* const* arguments, int32_t unhandledExceptionPolicy)
{
    // These settings are handed over before KavexDomainInit, so that they are in place when the
    // domain comes up. The result is false when the runtime returns no domain.
    KavexSetUnhandledExceptionPolicy(unhandledExceptionPolicy);
    KavexSetCommandLineArguments(argumentCount, arguments, nullptr);
    KavexSetDirectories(configFolder, dataFolder);
    KavexSetDebuggerOptions("");
    return KavexDomainInit(domainName) != nullptr;
}

void ShutdownDomain() { KavexDomainShutdown(); }
ScriptingDomainPtr GetDomain() { return KavexDomainGet(); }
// Opens into the current domain, so StartDomain has to come first.
ScriptingImagePtr OpenAssembly(const char* name) { return KavexDomainAssemblyOpen(KavexDomainGet(), name); }
ScriptingThreadPtr ThreadAttach(ScriptingDomainPtr domain) { return KavexThreadAttach(domain); }
// Asks about the calling thread only. ProvideScriptStackTrace uses it as the gate before it makes
// any managed call.
bool IsThreadAttached() { return KavexThreadCurrent() != nullptr; }
int32_t GetMaxGCGeneration() { return KavexGCMaxGeneration(); }
int64_t GetGCUsedSize() { return static_cast<int64_t>(KavexGCGetUsedHeapSize()); }
int64_t GetGCHeapSize() { return static_cast<int64_t>(KavexGCGetHeapSize()); }
void GarbageCollect(int32_t generation) { KavexGCCollect(generation); }
bool IsIncrementalGC() { return KavexGCIsIncremental(); }

// Runs collector steps until the time budget is spent or a step reports false. The result is true
// when the budget ran out first, and false when a step ended the work or the collector is not
// incremental. A budget of zero or less runs no step and returns true.
bool GarbageCollectIncremental(int64_t nanoseconds)
{
    if (!KavexGCIsIncremental())
        return false;
    // The time slice is a setting of the whole collector, so the old value is kept and put back on
    // both ways out of the loop.
    const int64_t previousSlice = KavexGCGetMaxTimeSliceNs();
    int64_t remaining = nanoseconds;
    while (remaining > 0)
    {
        // Each step may use no more than what is left of the budget, so the slice shrinks from
        // round to round.
        KavexGCSetMaxTimeSliceNs(remaining);
        // Ticks, not the start-up clock: a frozen virtual clock must not stall the budget.
        const uint64_t start = GetTimeTicks();
        if (!KavexGCCollectStep())
        {
            KavexGCSetMaxTimeSliceNs(previousSlice);
            return false;
        }
        // Elapsed ticks are converted to nanoseconds before they are subtracted. With a budget of
        // 1,000,000 ns and a ratio of 100, a step of 3,000 ticks costs 300,000 ns and leaves
        // 700,000 as the next slice. A step that overruns makes the rest negative, which ends the
        // loop.
        remaining -= static_cast<int64_t>(static_cast<double>(GetTimeTicks() - start) * GetTicksToNanosecondsRatio());
    }
    KavexGCSetMaxTimeSliceNs(previousSlice);
    return true;
}

void ProfilerInstall(void* userData) { KavexProfilerInstall(userData); }

void ProfilerInstallGC(void (*callback)(void* userData, int32_t event), void* userData)
{
    KavexProfilerInstallGC(callback, userData);
}
// ---- Custom attributes ----

ScriptingCustomAttrInfoPtr GetCustomAttributesOfClass(ScriptingClassPtr klass) { return KavexCustomAttrsFromClass(klass); }

ScriptingCustomAttrInfoPtr GetCustomAttributesOfMethod(ScriptingMethodPtr method)
{
    return KavexCustomAttrsFromMethod(method);
}

ScriptingCustomAttrInfoPtr GetCustomAttributesOfField(ScriptingFieldPtr field) { return KavexCustomAttrsFromField(field); }

bool CustomAttributesHas(ScriptingCustomAttrInfoPtr info, ScriptingClassPtr attributeClass)
{
    return KavexCustomAttrsHas(info, attributeClass);
}

ScriptingObjectPtr CustomAttributesGet(ScriptingCustomAttrInfoPtr info, ScriptingClassPtr attributeClass)
{
    return KavexCustomAttrsGet(info, attributeClass);
}

ScriptingArrayPtr CustomAttributesConstruct(ScriptingCustomAttrInfoPtr info) { return KavexCustomAttrsConstruct(info); }

// Counterpart of the three GetCustomAttributesOf functions; call it after the last
// CustomAttributesHas, CustomAttributesGet or CustomAttributesConstruct on that information.
void FreeCustomAttributes(ScriptingCustomAttrInfoPtr info) { KavexCustomAttrsFree(info); }

// Answers directly from the class, so there is no attribute information for the caller to free.
// The method and field forms below work likewise.
bool ClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return KavexClassHasAttribute(klass, attributeClass);
}

bool MethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return KavexMethodHasAttribute(method, attributeClass);
}

bool FieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return KavexFieldHasAttribute(field, attributeClass);
}

// ---- Internal calls ----

bool AddInternalCall(const char* name, const void* function) { return KavexAddInternalCall(name, function); }

int32_t RunPendingFinalizers() { return KavexRunPendingFinalizers(); }

// ---- Liveness walk ----

ScriptingLivenessState* LivenessBegin(ScriptingClassPtr filter, int32_t maxCount, ScriptingLivenessReport report,
                                      void* userData, ScriptingLivenessWorldCallback worldStopped,
                                      ScriptingLivenessWorldCallback worldStarted)
{
    // The returned state ties the walk together: pass it to LivenessFromStatics or
    // LivenessFromRoot, then finish with LivenessEnd.
    return KavexLivenessBegin(filter, maxCount, report, userData, worldStopped, worldStarted);
}

void LivenessFromStatics(ScriptingLivenessState* state) { KavexLivenessFromStatics(state); }
void LivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state) { KavexLivenessFromRoot(root, state); }
// Ends the walk that LivenessBegin opened; the state must not be used after this.
void LivenessEnd(ScriptingLivenessState* state) { KavexLivenessEnd(state); }
} // namespace Scripting
