// Invocation and exceptions. A managed throw is a C++ throw of a strong GC
// handle to the exception object: the thrown object lives in memory the
// collector does not scan, so the handle keeps the exception alive until the
// nearest invoke takes it, or until the thrown object is destroyed wherever
// native code caught and dropped it. Every invoke pushes its method on a thread-local
// stack; a throw formats that stack as the exception's stack trace.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Kavex/KavexGC.h"
#include "Platform/Kavex/KavexMetadata.h"
#include "Platform/Kavex/KavexNativeCall.h"
#include "Platform/Kavex/KavexOutOfMemory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/OutOfMemoryReport.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int32_t kMaxManagedFrames = 128;
constexpr int32_t kMaxArguments = 16;

struct MethodStack
{
    const KavexMethod* m_Frames[kMaxManagedFrames];
    int32_t m_Depth;
};
// Initial-exec: the runtime is linked at start-up, never loaded later, and
// every invoke touches the stack twice.
constinit thread_local MethodStack tMethodStack __attribute__((tls_model("initial-exec"))){};
// Above 0 while the runtime makes objects of its own (KavexQuietAllocations).
constinit thread_local int32_t tQuietAllocations __attribute__((tls_model("initial-exec"))) = 0;

KavexObject* gReservedOutOfMemory = nullptr;

// The last request the collector could not meet, for the report that ends a run.
std::atomic<size_t> gLastFailedSize{0};
std::atomic<int> gLastFailedLine{0};
constexpr char kObjectsSourceFile[] = "Platform/Kavex/KavexObjects";
// An error, as the memory manager logs its report.
constexpr int32_t kOutOfMemoryLogMode = 0x8011;
constexpr char kOutOfMemoryMessage[] = "Out of memory.";

// A thrown exception that cannot be held (no GC handle to be had) is out of
// memory itself: the reserved exception, which stays reachable, goes instead.
uint32_t HoldThrown(KavexObject* exception)
{
    const uint32_t handle = KavexGCHandleNew(exception, true);
    return handle != 0 || !exception ? handle : KavexGCHandleNew(gReservedOutOfMemory, true);
}

// Owns its handle: freed when the invoke takes the exception, or when the
// C++ exception object ends uncaught by an invoke (a catch-all that drops it).
class ManagedThrow
{
public:
    explicit ManagedThrow(KavexObject* exception) : m_Handle(HoldThrown(exception)), m_Reserved(m_Handle == 0) {}
    // A copy of the exception object holds a handle of its own.
    ManagedThrow(const ManagedThrow& other) : ManagedThrow(other.Target()) {}
    ManagedThrow& operator=(const ManagedThrow&) = delete;
    ~ManagedThrow()
    {
        if (m_Handle != 0)
            KavexGCHandleFree(m_Handle);
    }

    KavexObject* Take() const
    {
        KavexObject* const exception = Target();
        KavexGCHandleFree(m_Handle);
        m_Handle = 0;
        return exception;
    }

private:
    // Not even the reserved exception got a handle: it is reachable without one.
    KavexObject* Target() const { return m_Reserved ? gReservedOutOfMemory : KavexGCHandleGetTarget(m_Handle); }

    mutable uint32_t m_Handle;
    bool m_Reserved;
};

// An invoke's frame; the method's body is native code when it is an
// internal call, managed code otherwise.
class FramePush
{
public:
    FramePush(const KavexMethod* method, bool native) : m_WasNative(tKavexCallContext.m_Native)
    {
        MethodStack& stack = tMethodStack;
        if (stack.m_Depth < kMaxManagedFrames)
            stack.m_Frames[stack.m_Depth] = method;
        ++stack.m_Depth;
        tKavexCallContext.m_Native = native;
    }
    ~FramePush()
    {
        --tMethodStack.m_Depth;
        tKavexCallContext.m_Native = m_WasNative;
    }
    FramePush(const FramePush&) = delete;
    FramePush& operator=(const FramePush&) = delete;

private:
    bool m_WasNative;
};

KavexCachedCorlibClass gExceptionClass("System", "Exception");
KavexCachedCorlibClass gNullReferenceClass("System", "NullReferenceException");
KavexCachedCorlibClass gMissingMethodClass("System", "MissingMethodException");
KavexCachedCorlibClass gOutOfMemoryClass("System", "OutOfMemoryException");

// Null when the class is missing or no memory is left; a message that
// cannot be had is left out.
KavexObject* NewException(KavexClass* klass, const char* message)
{
    if (!klass || !KavexClassIsSubclassOf(klass, gExceptionClass.Get(), false))
        return nullptr;
    const KavexQuietAllocations quiet;
    KavexException* exception = static_cast<KavexException*>(KavexObjectNew(klass));
    if (exception && message)
        exception->m_Message = KavexStringNew(message);
    return exception;
}

KavexString* QuietStackTrace()
{
    const KavexQuietAllocations quiet;
    return KavexGetCurrentStackTrace();
}

KavexObject* NewExceptionWithTrace(KavexClass* klass, const char* message)
{
    KavexException* exception = static_cast<KavexException*>(NewException(klass, message));
    if (exception)
        exception->m_StackTrace = QuietStackTrace();
    return exception;
}

// An exception that could not be made for want of memory is that.
KavexObject* OrOutOfMemory(KavexObject* exception)
{
    return exception ? exception : gReservedOutOfMemory;
}

// A new exception with this thread's stack when memory allows, else the
// reserved one (whose stack stays empty: threads share it).
[[noreturn]] void RaiseOutOfMemory()
{
    tKavexCallContext.m_OutOfMemoryPending = false;
    if (KavexObject* exception = NewExceptionWithTrace(gOutOfMemoryClass.Get(), kOutOfMemoryMessage))
        throw ManagedThrow(exception);
    throw ManagedThrow(gReservedOutOfMemory);
}

KavexObject* Call(const KavexMethod* method, void* target, void** arguments, KavexObject** exception)
{
    if (exception)
        *exception = nullptr;
    if (!(method->m_Flags & kKavexMethodStatic) && !target)
    {
        if (exception)
            *exception = OrOutOfMemory(NewException(gNullReferenceClass.Get(), "Object reference not set to an instance of an object"));
        return nullptr;
    }
    const bool native = (method->m_Flags & kKavexMethodInternalCall) != 0;
    FramePush frame(method, native);
    try
    {
        KavexClass* klass = method->m_Class;
        if (klass && klass->m_StaticConstructor && method != klass->m_StaticConstructor)
            KavexClassRunStaticConstructor(klass);
        KavexObject* const result = method->m_Invoker(method, target, arguments);
        // A request the internal call could not have raises now, as its
        // caller's own would have.
        if (native && tKavexCallContext.m_OutOfMemoryPending)
            RaiseOutOfMemory();
        return result;
    }
    catch (const ManagedThrow& thrown)
    {
        KavexObject* caught = thrown.Take();
        if (exception)
            *exception = caught;
    }
    catch (const std::bad_alloc&)
    {
        if (exception)
            *exception = OrOutOfMemory(NewExceptionWithTrace(gOutOfMemoryClass.Get(), kOutOfMemoryMessage));
    }
    catch (const std::exception& nativeException)
    {
        if (exception)
            *exception = OrOutOfMemory(NewExceptionWithTrace(gExceptionClass.Get(), nativeException.what()));
    }
    catch (...)
    {
        if (exception)
            *exception = OrOutOfMemory(NewExceptionWithTrace(gExceptionClass.Get(), "Unknown native exception"));
    }
    return nullptr;
}

bool IsValueParameter(const KavexType* type)
{
    if (type->m_ByRef)
        return false;
    const int32_t kind = KavexTypeGetKind(type);
    return kind == kKavexTypeValueType || kind == kKavexTypeIntPtr || (kind >= kKavexTypeBoolean && kind <= kKavexTypeR8);
}

void AppendText(char* buffer, size_t capacity, size_t& used, const char* text)
{
    const size_t length = strlen(text);
    const size_t room = used < capacity ? capacity - used - 1 : 0;
    const size_t count = length < room ? length : room;
    memcpy(buffer + used, text, count);
    used += count;
    buffer[used] = '\0';
}
} // namespace

KavexObject* KavexBinding::AbstractMethodInvoker(const KavexMethod* method, void*, void**)
{
    char message[256];
    snprintf(message, sizeof(message), "Abstract method %s::%s has no body", method->m_Class->m_Name, method->m_Name);
    KavexRaiseException(NewExceptionWithTrace(gMissingMethodClass.Get(), message));
}

KavexObject* KavexRuntimeInvoke(const KavexMethod* method, void* target, void** arguments, KavexObject** exception)
{
    return Call(method, target, arguments, exception);
}

KavexObject* KavexRuntimeInvokeConverting(const KavexMethod* method, void* target, void** arguments,
                                          int32_t argumentCount, KavexObject** exception)
{
    void* converted[kMaxArguments] = {};
    const int32_t count = method->m_ParamCount < kMaxArguments ? method->m_ParamCount : kMaxArguments;
    for (int32_t i = 0; i < count && i < argumentCount; ++i)
    {
        KavexObject* boxed = static_cast<KavexObject*>(arguments[i]);
        converted[i] = IsValueParameter(method->m_Params[i]) ? KavexObjectUnbox(boxed) : boxed;
    }
    return Call(method, target, converted, exception);
}

void KavexClassSetStaticConstructor(KavexClass* klass, KavexMethod* method)
{
    if (klass && method && (method->m_Flags & kKavexMethodStatic) && method->m_ParamCount == 0)
        klass->m_StaticConstructor = method;
}

void KavexClassRunStaticConstructor(KavexClass* klass)
{
    if (!klass || !klass->m_StaticConstructor)
        return;
    if (klass->m_StaticConstructorStarted.load(std::memory_order_acquire) ||
        klass->m_StaticConstructorStarted.exchange(1, std::memory_order_acq_rel))
        return;
    KavexObject* exception = nullptr;
    Call(klass->m_StaticConstructor, nullptr, nullptr, &exception);
    if (exception)
        KavexRaiseException(exception);
}

void KavexRuntimeObjectInit(KavexObject* object, KavexObject** exception)
{
    if (exception)
        *exception = nullptr;
    if (!object)
        return;
    for (const KavexMethod* method : object->m_Class->m_Methods)
    {
        if (method->m_ParamCount == 0 && !(method->m_Flags & kKavexMethodStatic) && strcmp(method->m_Name, ".ctor") == 0)
        {
            Call(method, object, nullptr, exception);
            return;
        }
    }
}

void KavexRaiseException(KavexObject* exception)
{
    // No exception to raise is, more often than not, one that could not be
    // made for want of memory.
    if (!exception && !tKavexCallContext.m_OutOfMemoryPending)
        exception = NewException(gNullReferenceClass.Get(), "A null exception was thrown");
    if (!exception)
        RaiseOutOfMemory();
    // A native call's pending failure is overtaken by the exception raised.
    tKavexCallContext.m_OutOfMemoryPending = false;
    KavexException* managed = static_cast<KavexException*>(exception);
    if (exception != gReservedOutOfMemory && !managed->m_StackTrace)
        managed->m_StackTrace = QuietStackTrace();
    throw ManagedThrow(exception);
}

void KavexRaiseOutOfMemory()
{
    RaiseOutOfMemory();
}


void KavexAllocationFailed(size_t size, int line)
{
    if (tQuietAllocations > 0)
        return;
    gLastFailedSize.store(size, std::memory_order_relaxed);
    gLastFailedLine.store(line, std::memory_order_relaxed);
    if (tMethodStack.m_Depth == 0)
        KavexEndRunOutOfMemory();
    if (tKavexCallContext.m_Native)
    {
        tKavexCallContext.m_OutOfMemoryPending = true;
        return;
    }
    RaiseOutOfMemory();
}

void KavexEndRunOutOfMemory()
{
    const int line = gLastFailedLine.load(std::memory_order_relaxed);
    const OutOfMemoryRequest request{gLastFailedSize.load(std::memory_order_relaxed), 16, kMemGarbageCollector, line, kObjectsSourceFile};
    char report[512];
    if (!FormatOutOfMemoryReport(report, sizeof(report), request, nullptr, 0, false))
        snprintf(report, sizeof(report), "%s", kOutOfMemoryShortText);
    // Printed on the console by the log; no script runs to give a stack.
    SubmitLogEntry(MakeLogEntry(report, kOutOfMemoryLogMode | kLogModeDontExtractStacktrace, kObjectsSourceFile, line));
    EndFailedStartUp();
}

KavexQuietAllocations::KavexQuietAllocations()
{
    ++tQuietAllocations;
}

KavexQuietAllocations::~KavexQuietAllocations()
{
    --tQuietAllocations;
}

void KavexReserveOutOfMemory()
{
    KavexClass* const klass = gOutOfMemoryClass.Get();
    if (gReservedOutOfMemory || !klass)
        return;
    // Uncollectable, so it is a root and its message lives as long.
    const size_t size = size_t(KavexClassGetInstanceSize(klass));
    KavexException* exception = static_cast<KavexException*>(KavexGCAllocateUncollectable(size));
    if (!exception)
        return;
    exception->m_Class = klass;
    const KavexQuietAllocations quiet;
    exception->m_Message = KavexStringNew(kOutOfMemoryMessage);
    gReservedOutOfMemory = exception;
}

void KavexReleaseOutOfMemoryReserve()
{
    KavexGCFree(gReservedOutOfMemory);
    gReservedOutOfMemory = nullptr;
}

KavexObject* KavexExceptionFromNameMessage(const KavexImage* image, const char* nameSpace, const char* name,
                                           const char* message)
{
    return NewException(KavexClassFromName(image, nameSpace, name), message);
}

KavexObject* KavexGetArgumentNullException(const char* parameterName)
{
    char message[512];
    snprintf(message, sizeof(message), "Value cannot be null.\nParameter name: %s", parameterName ? parameterName : "");
    return KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "ArgumentNullException", message);
}

constinit thread_local KavexCallContext tKavexCallContext __attribute__((tls_model("initial-exec"))) = {};

int32_t KavexGetInvokeDepth()
{
    return tMethodStack.m_Depth;
}

int32_t KavexGetCurrentFrames(const KavexMethod** frames, int32_t capacity, int32_t skip)
{
    const MethodStack& stack = tMethodStack;
    const int32_t top = stack.m_Depth < kMaxManagedFrames ? stack.m_Depth : kMaxManagedFrames;
    int32_t count = 0;
    for (int32_t i = top - 1 - (skip > 0 ? skip : 0); i >= 0 && count < capacity; --i)
        frames[count++] = stack.m_Frames[i];
    return count;
}

KavexString* KavexGetCurrentStackTrace()
{
    const MethodStack& stack = tMethodStack;
    char text[4096];
    size_t used = 0;
    text[0] = '\0';
    const int32_t top = stack.m_Depth < kMaxManagedFrames ? stack.m_Depth : kMaxManagedFrames;
    for (int32_t i = top - 1; i >= 0; --i)
    {
        const KavexMethod* method = stack.m_Frames[i];
        const KavexClass* klass = method->m_Class;
        if (klass->m_Namespace && *klass->m_Namespace)
        {
            AppendText(text, sizeof(text), used, klass->m_Namespace);
            AppendText(text, sizeof(text), used, ".");
        }
        AppendText(text, sizeof(text), used, klass->m_Name);
        AppendText(text, sizeof(text), used, ":");
        AppendText(text, sizeof(text), used, method->m_Name);
        AppendText(text, sizeof(text), used, " ()\n");
    }
    return KavexStringNewLength(text, static_cast<int32_t>(used));
}
