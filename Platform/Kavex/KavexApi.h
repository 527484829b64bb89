#pragma once
// The runtime's interface: everything the scripting layer calls. Plain
// functions over opaque descriptors; null stands for none throughout.
#include <cstddef>
#include <cstdint>
#include "Platform/Kavex/KavexTypes.h"

// Invoker of one method: a qualified (never virtual) call of its C++ body
// with the arguments unpacked from the pointer array. Returns the boxed result.
using KavexInvoker = KavexObject* (*)(const KavexMethod* method, void* target, void** arguments);

// ---- Images and classes ----
KavexImage* KavexGetCorlib();
// Finds an image by assembly file name ("mscorlib.dll") or assembly name ("mscorlib").
KavexImage* KavexFindImage(const char* name);
const char* KavexImageGetName(const KavexImage* image);
const char* KavexImageGetAssemblyName(const KavexImage* image);
int32_t KavexImageGetClassCount(const KavexImage* image);
KavexClass* KavexImageGetClass(const KavexImage* image, int32_t index);
// Top-level classes only: nested classes are reached through their declaring class.
KavexClass* KavexClassFromName(const KavexImage* image, const char* nameSpace, const char* name);

const char* KavexClassGetName(const KavexClass* klass);
const char* KavexClassGetNamespace(const KavexClass* klass);
KavexImage* KavexClassGetImage(const KavexClass* klass);
KavexClass* KavexClassGetParent(const KavexClass* klass);
KavexClass* KavexClassGetDeclaringClass(const KavexClass* klass);
KavexClass* KavexClassGetGenericDefinition(const KavexClass* klass);
uint32_t KavexClassGetFlags(const KavexClass* klass);
bool KavexClassIsInterface(const KavexClass* klass);
bool KavexClassIsAbstract(const KavexClass* klass);
bool KavexClassIsValueType(const KavexClass* klass);
bool KavexClassIsEnum(const KavexClass* klass);
bool KavexClassIsGeneric(const KavexClass* klass); // an open generic definition
bool KavexClassIsInflated(const KavexClass* klass); // a closed generic instance
const KavexType* KavexClassGetEnumBaseType(const KavexClass* klass);
// Derivation; with checkInterfaces the implemented interfaces count as well.
// A class counts as its own subclass.
bool KavexClassIsSubclassOf(const KavexClass* klass, const KavexClass* base, bool checkInterfaces);
int32_t KavexClassGetInstanceSize(const KavexClass* klass); // header included
int32_t KavexClassGetArrayElementSize(const KavexClass* klass); // as stored in an array
int32_t KavexClassGetValueSize(const KavexClass* klass); // unboxed size of a value type
KavexClass* KavexClassGetArrayClass(KavexClass* elementClass, int32_t rank);
KavexClass* KavexClassGetElementClass(const KavexClass* arrayClass);
const KavexType* KavexClassGetType(KavexClass* klass);
KavexObject* KavexClassGetSystemType(KavexClass* klass);
KavexClass* KavexClassFromSystemType(const KavexObject* systemType);
// Makes the static method the class's static constructor.
void KavexClassSetStaticConstructor(KavexClass* klass, KavexMethod* method);
// Runs the class's static constructor unless it has started already (on this
// or another thread; a constructor that reaches its own class does not run
// again); its exception is raised to the caller. Members that managed code
// calls directly, not through an invoke, call this first.
void KavexClassRunStaticConstructor(KavexClass* klass);
// Iterators: start with *iterator null; each call returns the next item or null.
KavexClass* KavexClassGetNestedTypes(KavexClass* klass, void** iterator);
KavexField* KavexClassGetFields(KavexClass* klass, void** iterator);
KavexMethod* KavexClassGetMethods(KavexClass* klass, void** iterator);
KavexField* KavexClassGetFieldFromName(KavexClass* klass, const char* name);
KavexClass* KavexClassGetInterface(const KavexClass* klass, int32_t index); // null past the end
// Offset of the pointer-sized word in every class descriptor that the engine owns.
size_t KavexClassGetUserDataOffset();

// ---- Methods ----
const char* KavexMethodGetName(const KavexMethod* method);
KavexClass* KavexMethodGetClass(const KavexMethod* method);
uint32_t KavexMethodGetFlags(const KavexMethod* method);
int32_t KavexMethodGetParamCount(const KavexMethod* method);
const KavexType* KavexMethodGetParam(const KavexMethod* method, int32_t index);
const KavexType* KavexMethodGetReturnType(const KavexMethod* method);
// The invoker the method was registered with: callers that know a binding
// may call its C++ body themselves.
KavexInvoker KavexMethodGetInvoker(const KavexMethod* method);
bool KavexMethodIsGeneric(const KavexMethod* method);
bool KavexMethodIsInflated(const KavexMethod* method);
// The method the object's class runs for a virtual or interface method.
KavexMethod* KavexObjectGetVirtualMethod(const KavexObject* object, KavexMethod* method);
// Plain invoke: each argument points at its value (value types) or is the
// object (reference types). A thrown exception lands in *exception.
KavexObject* KavexRuntimeInvoke(const KavexMethod* method, void* target, void** arguments, KavexObject** exception);
// Converting invoke: value-type arguments are boxed objects, unboxed here.
KavexObject* KavexRuntimeInvokeConverting(const KavexMethod* method, void* target, void** arguments,
                                          int32_t argumentCount, KavexObject** exception);
// Runs the parameterless constructor (".ctor") when the class has one.
void KavexRuntimeObjectInit(KavexObject* object, KavexObject** exception);

// ---- Fields and types ----
const char* KavexFieldGetName(const KavexField* field);
uint32_t KavexFieldGetFlags(const KavexField* field);
KavexClass* KavexFieldGetParent(const KavexField* field);
const KavexType* KavexFieldGetType(const KavexField* field);
int32_t KavexFieldGetOffset(const KavexField* field); // header included; 0 for statics
void* KavexFieldGetStaticAddress(const KavexField* field); // null for instance fields

int32_t KavexTypeGetKind(const KavexType* type);
bool KavexTypeIsByRef(const KavexType* type);
uint32_t KavexTypeGetParamAttributes(const KavexType* type);
KavexClass* KavexTypeGetClass(const KavexType* type);
KavexClass* KavexTypeGetClassOrElementClass(const KavexType* type);
// "System.Int32", "System.String[]"; freed by the caller with KavexFree.
char* KavexTypeGetName(const KavexType* type);
void KavexFree(void* memory);

// ---- Objects, strings, arrays ----
// Zeroed memory with the class in the header; no constructor runs. Null for
// a class that has no instances (and for want of memory, below).
KavexObject* KavexObjectNew(KavexClass* klass);
KavexClass* KavexObjectGetClass(const KavexObject* object);
void* KavexObjectUnbox(KavexObject* object);
KavexObject* KavexValueBox(KavexClass* klass, const void* value);
KavexString* KavexStringNew(const char* utf8);
KavexString* KavexStringNewLength(const char* utf8, int32_t length);
KavexString* KavexStringNewUTF16(const char16_t* chars, int32_t length);
int32_t KavexStringGetLength(const KavexString* string);
const char16_t* KavexStringGetChars(const KavexString* string);
KavexArray* KavexArrayNew(KavexClass* elementClass, uintptr_t length);
uintptr_t KavexArrayGetLength(const KavexArray* array);

// A request above that the collector cannot meet raises
// System.OutOfMemoryException into managed code that made it; native code
// called from managed code (KavexNativeCall.h) gets null, and the exception
// as it returns. Outside any invoke such a request ends the run
// (KavexEndRunOutOfMemory): the objects that engine code makes there (scene
// objects' script instances and their fields) are ones managed code counts on.

// ---- Exceptions ----
// Throws into the nearest invoke on this thread. Null raises
// System.OutOfMemoryException when the exception could not be made for want
// of memory, else System.NullReferenceException.
[[noreturn]] void KavexRaiseException(KavexObject* exception);
// Raises System.OutOfMemoryException, for managed code whose native memory
// ran out (the exception needs none).
[[noreturn]] void KavexRaiseOutOfMemory();
// Ends the run for want of managed memory: the out-of-memory report of the
// last request the collector could not meet, then exit code 1. Also for a
// System.OutOfMemoryException that no managed code handled: scripts it left
// half done cannot be run on.
[[noreturn]] void KavexEndRunOutOfMemory();
// An exception of the class, with the message (may be null); null when the class is missing.
KavexObject* KavexExceptionFromNameMessage(const KavexImage* image, const char* nameSpace, const char* name,
                                           const char* message);
KavexObject* KavexGetArgumentNullException(const char* parameterName);
// How many invokes are running on this thread: above 0 while managed code is
// on the thread's stack.
int32_t KavexGetInvokeDepth();
// The frames of the invokes running on this thread, innermost first, one per line.
KavexString* KavexGetCurrentStackTrace();
// The methods of the invokes running on this thread, innermost first, the
// innermost skip of them left out; at most capacity. Answers how many were written.
int32_t KavexGetCurrentFrames(const KavexMethod** frames, int32_t capacity, int32_t skip);

// ---- GC handles ----
uint32_t KavexGCHandleNew(KavexObject* object, bool pinned);
uint32_t KavexGCHandleNewWeak(KavexObject* object, bool trackResurrection);
// Null for a freed, stale or collected handle.
KavexObject* KavexGCHandleGetTarget(uint32_t handle);
// A freed or stale number is ignored.
void KavexGCHandleFree(uint32_t handle);
int32_t KavexGCHandleGetLiveCount();

// ---- Collector ----
void KavexGCCollect(int32_t generation);
int32_t KavexGCMaxGeneration();
bool KavexGCIsIncremental();
int64_t KavexGCGetMaxTimeSliceNs();
void KavexGCSetMaxTimeSliceNs(int64_t nanoseconds);
// One incremental step; false when no work remains.
bool KavexGCCollectStep();
uint64_t KavexGCGetCollectionCount();
// Bytes the collector has handed out since start (benchmarks: allocation per operation).
uint64_t KavexGCGetTotalAllocatedBytes();
// The collector's heap: its whole size, and what of it is not free (0 before start).
uint64_t KavexGCGetHeapSize();
uint64_t KavexGCGetUsedHeapSize();
// Managed allocations the calling thread has requested since it started (all
// three allocation entry points): a steady path leaves it unchanged.
uint64_t KavexGCGetThreadAllocationCount();
// The one store through which native code writes a managed reference.
void KavexGCWriteBarrier(void* destination, KavexObject* value);

// Runs the finalizers of the objects the collector found unreachable; main
// thread only. Returns how many ran.
int32_t KavexRunPendingFinalizers();
// The object's finalizer will not run (GC.SuppressFinalize); null is ignored.
void KavexSuppressFinalizer(KavexObject* object);

// ---- Liveness walk ----
// Reports every object reachable from the added roots along declared reference
// fields and reference-array elements whose class derives from the filter
// (null: every class), each once, in batches of at most the maximum count.
// The collector is disabled from Begin to End; run it on the main thread.
struct KavexLivenessState;
using KavexLivenessReport = void (*)(KavexObject** objects, int32_t count, void* userData);
using KavexLivenessWorldCallback = void (*)();
KavexLivenessState* KavexLivenessBegin(KavexClass* filter, int32_t maxCount, KavexLivenessReport report, void* userData,
                                       KavexLivenessWorldCallback worldStopped, KavexLivenessWorldCallback worldStarted);
// The static reference fields of every class as roots.
void KavexLivenessFromStatics(KavexLivenessState* state);
void KavexLivenessFromRoot(KavexObject* root, KavexLivenessState* state);
// Reports the last batch, runs world-started, enables the collector and frees the state.
void KavexLivenessEnd(KavexLivenessState* state);

// ---- Domain and threads ----
void KavexSetUnhandledExceptionPolicy(int32_t policy);
int32_t KavexGetUnhandledExceptionPolicy();
void KavexSetCommandLineArguments(int32_t argumentCount, const char* const* arguments, const char* baseDirectory);
void KavexSetDirectories(const char* configFolder, const char* dataFolder);
void KavexSetDebuggerOptions(const char* options);
void KavexSetConfigFileName(const char* fileName);
const char* KavexGetConfigFolder();
const char* KavexGetDataFolder();
int32_t KavexGetCommandLineArgumentCount();
const char* KavexGetCommandLineArgument(int32_t index);
// Loads "Metadata/global-metadata.dat" from the data folder (KavexSetDirectories)
// and checks it against the compiled classes, then starts the collector (on the
// main thread) and the root domain; null on failure, logged. Starting again
// after a shutdown brings the same domain back and reads the file again.
KavexDomain* KavexDomainInit(const char* name);
KavexDomain* KavexDomainGet();
const char* KavexDomainGetName(const KavexDomain* domain);
// Runs the pending finalizers, drops the handles and unloads the metadata file.
void KavexDomainShutdown();
KavexImage* KavexDomainAssemblyOpen(KavexDomain* domain, const char* name);
int32_t KavexDomainGetImageCount(const KavexDomain* domain);
KavexImage* KavexDomainGetImage(const KavexDomain* domain, int32_t index);
// Registers the calling thread with the collector; it leaves the collector at thread exit.
KavexThread* KavexThreadAttach(KavexDomain* domain);
KavexThread* KavexThreadCurrent();

// ---- Internal calls ----
// Adds a native function under the full name of the managed method it implements.
// The table is frozen while the domain runs: false then (and logged). A name
// registered twice keeps the later function.
bool KavexAddInternalCall(const char* name, const void* function);
// The function registered under exactly that name; null when none.
const void* KavexLookupInternalCall(const char* name);
int32_t KavexInternalCallCount();
// The name an internal call is registered under, with its parameter list:
// "QuarnEngine.Transform::get_position_Injected(QuarnEngine.Vector3&)". Freed with KavexFree.
char* KavexMethodGetFullName(const KavexMethod* method);
// The native function of an internal-call method, bound on its first call by the
// full name, then by the part before "(". Raises MissingMethodException when unbound.
const void* KavexMethodResolveInternalCall(const KavexMethod* method);
// Empties the table (tests).
void KavexResetInternalCalls();

// ---- Custom attributes ----
struct KavexCustomAttrInfo;
void KavexClassAddAttribute(KavexClass* klass, KavexClass* const* attributeSlot, KavexAttributeInit init);
void KavexMethodAddAttribute(KavexMethod* method, KavexClass* const* attributeSlot, KavexAttributeInit init);
void KavexFieldAddAttribute(KavexField* field, KavexClass* const* attributeSlot, KavexAttributeInit init);
// Null when the member declares no attribute; otherwise freed with KavexCustomAttrsFree.
KavexCustomAttrInfo* KavexCustomAttrsFromClass(const KavexClass* klass);
KavexCustomAttrInfo* KavexCustomAttrsFromMethod(const KavexMethod* method);
KavexCustomAttrInfo* KavexCustomAttrsFromField(const KavexField* field);
// Attributes of the class or of a class derived from it match.
bool KavexCustomAttrsHas(const KavexCustomAttrInfo* info, const KavexClass* attributeClass);
// A new instance of the first matching attribute; null when none matches.
KavexObject* KavexCustomAttrsGet(const KavexCustomAttrInfo* info, const KavexClass* attributeClass);
// A new array of new instances of every attribute, in declaration order.
KavexArray* KavexCustomAttrsConstruct(const KavexCustomAttrInfo* info);
void KavexCustomAttrsFree(KavexCustomAttrInfo* info);
int32_t KavexCustomAttrsGetLiveCount();
bool KavexClassHasAttribute(const KavexClass* klass, const KavexClass* attributeClass);
bool KavexMethodHasAttribute(const KavexMethod* method, const KavexClass* attributeClass);
bool KavexFieldHasAttribute(const KavexField* field, const KavexClass* attributeClass);

// ---- Profiler hooks and engine callbacks ----
void KavexProfilerInstall(void* userData);
void KavexProfilerInstallGC(void (*callback)(void* userData, int32_t event), void* userData);

struct KavexCallbacks
{
    void (*m_UnhandledException)(KavexObject* exception, void* userData);
    void (*m_Log)(const char* message, void* userData);
    void* m_UserData;
};
// The runtime keeps a copy of the table.
void KavexSetCallbacks(const KavexCallbacks& callbacks);
const KavexCallbacks& KavexGetCallbacks();

// ---- Registration (used by KavexClassBuilder.h) ----
struct KavexClassDefinition
{
    const char* m_ImageName;
    const char* m_Namespace;
    const char* m_Name;
    KavexClass** m_Slot;
    KavexClass* const* m_ParentSlot;
    int32_t m_InstanceSize;
    int32_t m_ValueSize; // value types: unboxed size; 0 for reference types
    bool m_IsValueType;
    bool m_IsEnum;
    const KavexType* m_EnumBaseType;
};
KavexClass* KavexRegisterClass(const KavexClassDefinition& definition);
// An image by file name even when it holds no class (an assembly that only
// forwards to others); the image of that name when it exists.
KavexImage* KavexRegisterImage(const char* imageName);
void KavexUnregisterClass(KavexClass* klass);
void KavexClassSetFlags(KavexClass* klass, uint32_t flags);
void KavexClassSetDeclaringClass(KavexClass* klass, KavexClass* const* declaringSlot);
void KavexClassAddInterface(KavexClass* klass, KavexClass* const* interfaceSlot);
void KavexClassSetGeneric(KavexClass* klass, KavexClass* const* definitionSlot); // null slot: a definition
void KavexClassSetReferenceKind(KavexClass* klass, int32_t kind);
KavexField* KavexRegisterField(KavexClass* klass, const char* name, const KavexType* type, int32_t offset,
                               void* staticAddress, uint32_t flags);
KavexMethod* KavexRegisterMethod(KavexClass* klass, const char* name, KavexInvoker invoker, const KavexType* returnType,
                                 const KavexType* const* params, int32_t paramCount, uint32_t flags);
