// What the engine calls in the core module while it sets up the domain and
// reports exceptions: stack traces, the synchronization context, the check
// that managed code runs, and the engine's own exception class.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibSerialization.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

namespace
{
// Managed strings: the statics below are roots of the conservative collector.
KavexString* gProjectFolder = nullptr;
bool gSynchronizationContextInitialized = false;

struct StackTraceUtility : KavexObject
{
    static void SetProjectFolder(KavexString* folder) { KavexGCWriteBarrier(&gProjectFolder, folder); }
    // One line per frame, innermost first; this method's own frame left out.
    static KavexString* ExtractStackTrace()
    {
        KavexString* trace = KavexGetCurrentStackTrace();
        if (!trace)
            return trace;
        static const char16_t kOwnFrame[] = u"QuarnEngine.StackTraceUtility:ExtractStackTrace";
        constexpr int32_t kOwnFrameLength = int32_t(sizeof(kOwnFrame) / sizeof(kOwnFrame[0])) - 1;
        if (trace->m_Length < kOwnFrameLength ||
            std::char_traits<char16_t>::compare(trace->m_Chars, kOwnFrame, kOwnFrameLength) != 0)
            return trace;
        int32_t next = kOwnFrameLength;
        while (next < trace->m_Length && trace->m_Chars[next] != u'\n')
            ++next;
        next = next < trace->m_Length ? next + 1 : next;
        return KavexStringNewUTF16(trace->m_Chars + next, trace->m_Length - next);
    }
    // The trace as it is: frames carry no file names to strip the project folder from.
    static KavexString* PostprocessStacktrace(KavexString* trace, bool) { return trace; }
    static void ExtractStringFromExceptionInternal(KavexObject* exception, KavexOut<KavexString*> message,
                                                   KavexOut<KavexString*> stackTrace)
    {
        if (!exception)
            CorlibRaise("ArgumentException", "ExtractStringFromException called with null exception");
        const KavexException* thrown = static_cast<const KavexException*>(exception);
        KavexGCWriteBarrier(message.m_Target, thrown->m_Message);
        KavexGCWriteBarrier(stackTrace.m_Target, thrown->m_StackTrace);
    }
};

struct QuarnSynchronizationContext : KavexObject
{
    static void InitializeSynchronizationContext() { gSynchronizationContextInitialized = true; }
    // No task is ever posted: there is nothing to run.
    static void ExecuteTasks() {}
};

struct ScriptingUtility : KavexObject
{
    static bool IsManagedCodeWorking() { return true; }
};

// The result code of an engine error raised as QuarnException.
constexpr int32_t kQuarnExceptionResultCode = int32_t(0x80004003);
const char kQuarnExceptionDefaultMessage[] = "The engine reported an error.";

struct QuarnExceptionMembers : QuarnException
{
    void ctor()
    {
        KavexGCWriteBarrier(&m_Message, KavexStringNew(kQuarnExceptionDefaultMessage));
        m_HResult = kQuarnExceptionResultCode;
    }
    void ctorMessage(KavexString* message)
    {
        KavexGCWriteBarrier(&m_Message, message);
        m_HResult = kQuarnExceptionResultCode;
    }
    // The runtime's serialization form: the base exception's fields as stored.
    void ctorSerialized(System::Runtime::Serialization::SerializationInfo* info,
                        System::Runtime::Serialization::StreamingContext)
    {
        CorlibRestoreException(this, info);
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "StackTraceUtility", StackTraceUtility, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticField("projectFolder", &gProjectFolder, kKavexFieldPrivate);
    KX_STATIC(SetProjectFolder)
    KX_STATIC(ExtractStackTrace)
    KX_STATIC(PostprocessStacktrace)
    KX_STATIC(ExtractStringFromExceptionInternal)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "QuarnSynchronizationContext", QuarnSynchronizationContext, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    KX_STATIC(InitializeSynchronizationContext)
    KX_STATIC(ExecuteTasks)
    kx.StaticField("initialized", &gSynchronizationContextInitialized, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ScriptingUtility", ScriptingUtility, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    KX_STATIC(IsManagedCodeWorking)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "QuarnException", QuarnException, System::SystemException)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Method<&QuarnExceptionMembers::ctor>(".ctor");
    kx.Method<&QuarnExceptionMembers::ctorMessage>(".ctor");
    kx.Method<&QuarnExceptionMembers::ctorSerialized>(".ctor");
KX_END()
