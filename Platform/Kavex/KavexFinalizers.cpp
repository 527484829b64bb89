// Finalizers. Objects of a class that declares Finalize are registered with the
// collector when they are allocated; the collector only queues them, and they
// run when the main thread asks (memory maintenance, domain shutdown), never
// inside an allocation or on a worker. No order holds among them.
#include <cstdio>
#include <cstring>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexGC.h"
#include "Platform/Kavex/KavexGCInclude.h"
#include "Platform/Kavex/KavexMetadata.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Ties managed Finalize methods to the collector's finalizer queue. Registration attaches
// RunFinalizer to an object whose class or an ancestor has a finalizer, and
// KavexRunPendingFinalizers later has the collector call it for queued objects. RunFinalizer finds
// the method again from the object's class and invokes it; an exception it throws is logged and
// the run goes on.
const char kSourceFile[] = "Platform/Kavex/KavexFinalizers";

// Walks from the class towards its root, so the most derived Finalize wins. A static method or one
// with parameters is passed over even if it has the name.
KavexMethod* FindFinalizer(const KavexClass* klass)
{
    for (const KavexClass* current = klass; current; current = KavexParentOf(current))
    {
        for (KavexMethod* method : current->m_Methods)
        {
            if (method->m_ParamCount == 0 && !(method->m_Flags & kKavexMethodStatic) &&
                strcmp(method->m_Name, "Finalize") == 0)
                return method;
        }
    }
    return nullptr;
}

void LogFinalizerException(const KavexMethod* method, KavexObject* exception)
{
    const KavexString* managed = static_cast<KavexException*>(exception)->m_Message;
    char text[256] = {};
    const int32_t length = managed ? KavexStringGetLength(managed) : 0;
    // Stops at 255 units, so the last byte of the zeroed buffer stays as terminator. A null
    // message gives length 0 and an empty text.
    for (int32_t i = 0; i < length && i < int32_t(sizeof(text)) - 1; ++i)
    {
        const char16_t unit = KavexStringGetChars(managed)[i];
        // Keeps the log line plain ASCII: "é" becomes one question mark, a surrogate pair two.
        text[i] = unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    char message[512];
    snprintf(message, sizeof(message), "%s in the finalizer of %s: %s", KavexClassGetName(KavexObjectGetClass(exception)),
             method->m_Class->m_Name, text);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
}

void RunFinalizer(void* object, void*)
{
    KavexObject* managed = static_cast<KavexObject*>(object);
    const KavexMethod* finalizer = FindFinalizer(managed->m_Class);
    if (!finalizer)
        return;
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(finalizer, managed, nullptr, &exception);
    if (exception)
        LogFinalizerException(finalizer, exception);
}
} // namespace

bool KavexClassHasFinalizer(KavexClass* klass)
{
    int32_t state = klass->m_HasFinalizer.load(std::memory_order_acquire);
    // A negative state means the class has not been searched yet. Threads that get here together
    // compute the same answer, so the repeated store does no harm.
    if (state < 0)
    {
        state = FindFinalizer(klass) ? 1 : 0;
        klass->m_HasFinalizer.store(state, std::memory_order_release);
    }
    return state == 1;
}

void KavexRegisterFinalizer(KavexObject* object)
{
    // Objects without a finalizer skip the collector call, and a null object is ignored.
    if (object && KavexClassHasFinalizer(object->m_Class))
        GC_register_finalizer_no_order(object, &RunFinalizer, nullptr, nullptr, nullptr);
}

void KavexSuppressFinalizer(KavexObject* object)
{
    // A null procedure withdraws the object's registration.
    if (object && KavexClassHasFinalizer(object->m_Class))
        GC_register_finalizer_no_order(object, nullptr, nullptr, nullptr, nullptr);
}

int32_t KavexRunPendingFinalizers()
{
    if (!KavexGCIsStarted())
        return 0;
    const ThreadId mainThread = GetMainThreadID();
    // The check is skipped while GetMainThreadID still returns a default ThreadId. On a wrong
    // thread nothing runs and the queue is left for a later call.
    if (mainThread != ThreadId() && !IsCurrentThread(mainThread))
    {
        SubmitLogEntry(MakeLogEntry("Finalizers run on the main thread only", kLogModeError, kSourceFile, __LINE__));
        return 0;
    }
    // The collector returns how many finalizers it ran.
    return static_cast<int32_t>(GC_invoke_finalizers());
}
