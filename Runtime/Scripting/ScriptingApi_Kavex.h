#pragma once
// The scripting layer: the engine's only way into the Kavex runtime. Each
// operation is one runtime call, at most with a null check, a write-barrier
// store or a loop.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace core { class string; }
class ScriptingArguments;
struct ScriptingExceptionInfo;

// Search flags of Scripting::GetMethodWithSearchFlags.
enum ScriptingMethodSearchFlags : int32_t
{
    kScriptingSearchInstanceOnly = 1,
    kScriptingSearchStaticOnly = 2,
    kScriptingSearchNoArguments = 4,
    kScriptingSearchDontSearchBaseClasses = 8,
};

// Bit 0 of the invoke flags: arguments are boxed and converted to the parameter types.
constexpr int32_t kScriptingInvokeConvertArguments = 1;

namespace Scripting
{
// ---- Images and classes ----
ScriptingImagePtr GetCorlibImage();
ScriptingClassPtr GetClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name);
ScriptingClassPtr GetClassFromImage(const char* assemblyFileName, const char* nameSpace, const char* name);
const char* GetClassName(ScriptingClassPtr klass);
const char* GetClassNamespace(ScriptingClassPtr klass);
const char* GetClassAssemblyName(ScriptingClassPtr klass);
ScriptingImagePtr GetClassImage(ScriptingClassPtr klass);
ScriptingClassPtr GetParentClass(ScriptingClassPtr klass);
ScriptingClassPtr GetDeclaringClass(ScriptingClassPtr klass);
uint32_t GetClassFlags(ScriptingClassPtr klass);
bool ClassIsInterface(ScriptingClassPtr klass);
bool ClassIsAbstract(ScriptingClassPtr klass);
bool ClassIsValueType(ScriptingClassPtr klass);
bool ClassIsEnum(ScriptingClassPtr klass);
bool ClassIsGeneric(ScriptingClassPtr klass);
bool ClassIsInflated(ScriptingClassPtr klass);
ScriptingTypePtr GetEnumBaseType(ScriptingClassPtr enumClass);
ScriptingClassPtr SkipGenericClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass);
bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
bool ClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr base);
int32_t GetClassInstanceSize(ScriptingClassPtr klass);
int32_t GetClassArrayElementSize(ScriptingClassPtr klass);
int32_t GetArrayElementSize(ScriptingClassPtr arrayClass);
ScriptingClassPtr GetArrayClass(ScriptingClassPtr elementClass, int32_t rank);
ScriptingTypePtr GetClassType(ScriptingClassPtr klass);
ScriptingObjectPtr ClassToSystemType(ScriptingClassPtr klass);
ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr systemType);
ScriptingClassPtr ClassFromType(ScriptingTypePtr type);
void SetClassUserData(ScriptingClassPtr klass, const void* engineType);
const void* GetClassUserData(ScriptingClassPtr klass);
size_t GetClassUserDataOffset();
int32_t GetImageClassCount(ScriptingImagePtr image);
ScriptingClassPtr GetImageClass(ScriptingImagePtr image, int32_t index);
void GetNestedClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
void GetClassFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out);
void GetClassMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out);

// ---- Methods ----
ScriptingMethodPtr GetMethodWithSearchFlags(ScriptingClassPtr klass, const char* name, int32_t argumentCount = -1,
                                            int32_t searchFlags = 0, const ScriptingTypePtr* argumentTypes = nullptr);
ScriptingMethodPtr GetMethodWithArgCount(ScriptingClassPtr klass, const char* name, int32_t argumentCount);
ScriptingMethodPtr GetMethod(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr GetMethodFromImage(const char* assemblyFileName, const char* nameSpace, const char* className,
                                      const char* methodName);
ScriptingMethodPtr FindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int32_t searchFlags);
ScriptingMethodPtr FindMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
const char* GetMethodName(ScriptingMethodPtr method);
int32_t GetMethodParamCount(ScriptingMethodPtr method);
ScriptingTypePtr GetMethodParamType(ScriptingMethodPtr method, int32_t index);
ScriptingTypePtr GetMethodReturnType(ScriptingMethodPtr method);
ScriptingClassPtr GetMethodClass(ScriptingMethodPtr method);
bool MethodIsInstance(ScriptingMethodPtr method);
ScriptingMethodPtr GetObjectVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
// The argument pointers as ScriptingArguments fills them; the result is the
// boxed return value (null for void). A thrown exception lands in *exception.
ScriptingObjectPtr InvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr target, void** arguments,
                                int32_t argumentCount, ScriptingExceptionPtr* exception, int32_t flags);
// The same with the block's argument pointers, trimmed to the parameter count.
// A block with fewer arguments than parameters is refused: *exception gets a
// System.ArgumentException and nothing runs.
ScriptingObjectPtr InvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr target, const ScriptingArguments& arguments,
                                ScriptingExceptionPtr* exception, int32_t flags);
// The same with an empty block, without building one: the per-frame calls of
// script messages take no arguments.
ScriptingObjectPtr InvokeMethodWithoutArguments(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                                ScriptingExceptionPtr* exception);
// The same for a method the caller knows takes no parameters (checked once
// when it kept the method): the update passes' calls, one runtime call each.
ScriptingObjectPtr InvokeParameterlessMethod(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                             ScriptingExceptionPtr* exception);

// ---- Fields and types ----
ScriptingFieldPtr GetFieldFromName(ScriptingClassPtr klass, const char* name);
const char* GetFieldName(ScriptingFieldPtr field);
uint32_t GetFieldFlags(ScriptingFieldPtr field);
ScriptingClassPtr GetFieldParentClass(ScriptingFieldPtr field);
ScriptingTypePtr GetFieldType(ScriptingFieldPtr field);
int32_t GetFieldOffset(ScriptingFieldPtr field);
int32_t GetTypeKind(ScriptingTypePtr type);
bool TypeIsByRef(ScriptingTypePtr type);
bool TypeIsOutParameter(ScriptingTypePtr type);
ScriptingClassPtr ClassFromTypeOrElement(ScriptingTypePtr type);
// Freed by the caller with FreeTypeName.
char* GetTypeName(ScriptingTypePtr type);
void FreeTypeName(char* name);

// ---- Objects ----
// The one store through which native code writes a managed reference.
void GCWriteBarrier(void* destination, ScriptingObjectPtr value);
ScriptingObjectPtr NewObject(ScriptingClassPtr klass);
ScriptingObjectPtr NewObjectConstructed(ScriptingClassPtr klass, ScriptingExceptionPtr* exception);
ScriptingObjectPtr NewObjectConstructedLogged(ScriptingClassPtr klass);
void RunDefaultConstructor(ScriptingObjectPtr object);
// The same, the exception handed back through the out-parameter instead of logged.
void RunDefaultConstructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
ScriptingClassPtr GetObjectClass(ScriptingObjectPtr object);
void* UnboxObject(ScriptingObjectPtr boxed);

// ---- Strings ----
// From NUL-terminated UTF-8; null text gives "".
ScriptingStringPtr NewString(const char* utf8);
// From UTF-8 text of that many bytes (an engine string with its byte length):
// embedded NULs are kept. Null when the text is too long for a managed string.
ScriptingStringPtr NewStringWithLength(const char* utf8, size_t length);
// The same body under its second name.
inline ScriptingStringPtr NewStringFromUTF8(const char* utf8, size_t length) { return NewStringWithLength(utf8, length); }
ScriptingStringPtr NewStringUTF16(const char16_t* chars, int32_t count);
int32_t GetStringLength(ScriptingStringPtr string);
const char16_t* GetStringChars(ScriptingStringPtr string);
core::string ScriptingStringToCoreString(ScriptingStringPtr string);

// ---- Arrays ----
// The element size is not passed on: the runtime derives it from the class.
ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int32_t elementSize, uint32_t length);
uint32_t GetScriptingArrayLength(ScriptingArrayPtr array);
size_t GetScriptingArraySize(ScriptingArrayPtr array);
size_t GetScriptingArraySizeNoNullCheck(ScriptingArrayPtr array);
void SetScriptingArrayObjectElement(ScriptingArrayPtr array, uint32_t index, ScriptingObjectPtr object);

// ---- Exceptions ----
// Messages are formatted printf-style into 5120 bytes; longer text is cut
// (5119 bytes kept). The Create forms never return null.
constexpr size_t kExceptionMessageBufferSize = 5120;

// Throws into the nearest invoke; never returns.
[[noreturn]] void RaiseManagedException(ScriptingExceptionPtr exception);
// Whether a managed method is running on this thread (an exception raised
// now would reach script code).
bool IsManagedCodeOnStack();
// The class of the base class library; System.Exception when it is missing.
ScriptingExceptionPtr CreateManagedExceptionFormatted(const char* nameSpace, const char* className, const char* format,
                                                      va_list arguments) __attribute__((format(printf, 3, 0)));
ScriptingExceptionPtr CreateArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateNullReferenceExceptionFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateNullReferenceException();
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName);
// QuarnEngine.QuarnException of "QuarnEngine.CoreModule.dll"; System.Exception
// with the message while that assembly is not loaded.
ScriptingExceptionPtr CreateQuarnException(const char* format, ...) __attribute__((format(printf, 1, 2)));

[[noreturn]] void RaiseManagedExceptionFormatted(const char* nameSpace, const char* className, const char* format,
                                                 va_list arguments) __attribute__((format(printf, 3, 0)));
// Raises the base class library's exception of that name (namespace "System").
[[noreturn]] void RaiseSystemException(const char* className, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void RaiseNullReferenceExceptionFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseQuarnException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException();
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);

// Offers the exception to the managed log handler, else logs it as one
// exception entry. Returns whether the managed handler took it. While an
// exception is being reported on this thread, a nested report is dropped and
// the managed calls of the report do not report their own exceptions.
bool LogException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix = nullptr,
                  bool notify = true);
void LogExceptionToConsole(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool notify);
// True on this thread from the start to the end of a report.
bool IsReportingException();
void ExtractExceptionMessageAndStackTrace(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);
// The managed post-processing of a stack trace; the output stays as it is
// when there is none or it throws.
void PostprocessStacktrace(const char* stackTrace, core::string& out);

// ---- GC handles (used by ScriptingGCHandle, through the default invoker) ----
uint32_t GCHandleNewStrong(ScriptingObjectPtr object);
uint32_t GCHandleNewWeak(ScriptingObjectPtr object);
void GCHandleFree(uint32_t handle);
ScriptingObjectPtr GCHandleGetTarget(uint32_t handle);

// ---- Domain, threads, collector ----
// Starts the root domain: policy, arguments, folders, then the domain itself.
bool StartDomain(const char* domainName, const char* configFolder, const char* dataFolder, int32_t argumentCount,
                 const char* const* arguments, int32_t unhandledExceptionPolicy);
void ShutdownDomain();
ScriptingDomainPtr GetDomain();
ScriptingImagePtr OpenAssembly(const char* name);
ScriptingThreadPtr ThreadAttach(ScriptingDomainPtr domain);
bool IsThreadAttached();
int32_t GetMaxGCGeneration();
// Bytes of the collected heap in use / the heap's whole size.
int64_t GetGCUsedSize();
int64_t GetGCHeapSize();
void GarbageCollect(int32_t generation);
bool GarbageCollectIncremental(int64_t nanoseconds);
bool IsIncrementalGC();

// ---- Custom attributes ----
// Null when the member declares none; every information is freed with FreeCustomAttributes.
ScriptingCustomAttrInfoPtr GetCustomAttributesOfClass(ScriptingClassPtr klass);
ScriptingCustomAttrInfoPtr GetCustomAttributesOfMethod(ScriptingMethodPtr method);
ScriptingCustomAttrInfoPtr GetCustomAttributesOfField(ScriptingFieldPtr field);
// The attribute class and classes derived from it match.
bool CustomAttributesHas(ScriptingCustomAttrInfoPtr info, ScriptingClassPtr attributeClass);
ScriptingObjectPtr CustomAttributesGet(ScriptingCustomAttrInfoPtr info, ScriptingClassPtr attributeClass);
// A new array in declaration order on each call.
ScriptingArrayPtr CustomAttributesConstruct(ScriptingCustomAttrInfoPtr info);
void FreeCustomAttributes(ScriptingCustomAttrInfoPtr info);
bool ClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
bool MethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
bool FieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);

// ---- Internal calls ----
// Adds the pair to the runtime's table; false once the domain runs.
bool AddInternalCall(const char* name, const void* function);

// ---- Liveness walk (main thread) ----
using ScriptingLivenessReport = void (*)(ScriptingObjectPtr* objects, int32_t count, void* userData);
using ScriptingLivenessWorldCallback = void (*)();
ScriptingLivenessState* LivenessBegin(ScriptingClassPtr filter, int32_t maxCount, ScriptingLivenessReport report,
                                      void* userData, ScriptingLivenessWorldCallback worldStopped,
                                      ScriptingLivenessWorldCallback worldStarted);
void LivenessFromStatics(ScriptingLivenessState* state);
void LivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state);
void LivenessEnd(ScriptingLivenessState* state);

// Runs the finalizers that the collector queued (main thread; memory maintenance and tests).
int32_t RunPendingFinalizers();
void ProfilerInstall(void* userData);
void ProfilerInstallGC(void (*callback)(void* userData, int32_t event), void* userData);
} // namespace Scripting
