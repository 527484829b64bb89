// What the engine calls in the core module while it sets up the domain and
// reports exceptions: stack traces, the synchronization context, the check
// that managed code runs, and the engine's own exception class.
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibSerialization.h"
#include "managed/corlib/CorlibText.h"
#include "managed/corlib/CorlibThreading.h"
#include <mutex>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Word.h"

using namespace QuarnEngine;

namespace
{
// Managed strings: the statics below are roots of the conservative collector.
KavexString* gProjectFolder = nullptr;
bool gSynchronizationContextInitialized = false;

// The texts of a formatted frame: "Namespace.Type:Method (Param, Param)".
constexpr char kNamespaceSeparator[] = ".";
constexpr char kTypeMethodSeparator[] = ":";
constexpr char kParametersOpen[] = " (";
constexpr char kParameterSeparator[] = ", ";
constexpr char kParametersClose[] = ")";
constexpr char16_t kLineSeparator = u'\n';
// An exception's description: "TypeName: message"; each wrapping level of a
// chain is shown as "Rethrow as TypeName: message" above the inner one's trace.
constexpr char kDescriptionSeparator[] = ": ";
constexpr char kRethrowPrefix[] = "Rethrow as ";
// A chain longer than this is a cycle made through reflection: the walk stops.
constexpr int32_t kMaxExceptionChain = 256;
constexpr uintptr_t kFormattedTraceCapacity = 255;
constexpr uintptr_t kExceptionTextCapacity = 512;
// Frames of the runtime's class library and of the engine.
constexpr const char* kRuntimeFramePrefixes[] = {"System.", "Kavex.", "Microsoft.", "QuarnEngine.",
                                                 "QuarnEngineInternal."};

// What a trace is cleaned of before it is shown. The runtime writes a frame as
// "at Ns.Type.Method () [0x0001f] in /path/File.cs:12"; cleaned it reads like
// a formatted one: "Ns.Type.Method () (at /path/File.cs:12)".
constexpr char kFilePrefix[] = " (at ";
constexpr char kRuntimeWrapperMarker[] = "(wrapper ";
constexpr char kStackEndMarker[] = "--- End of stack trace from previous location";
// The frames of the logging machinery itself.
constexpr const char* kLoggingFrameMarkers[] = {"QuarnEngine.StackTraceUtility:", "QuarnEngine.DebugLogHandler:",
                                                "QuarnEngine.Logger:"};
// Debug's own entry points without a file, left out when stripping.
constexpr char kDebugFrameStart[] = "QuarnEngine.Debug:";
constexpr char kDebugFrameEnd[] = ")";
constexpr char kRuntimeFramePrefix[] = "at ";
constexpr char kOffsetOpen[] = "[0x";
constexpr char kOffsetClose[] = "]";
// What a frame without a file keeps once its offset is cut out.
constexpr char kUnknownFileText[] = "  in <filename unknown>:0";
// Where the file of a frame begins once its offset is cut out; five characters.
constexpr char kLineNumberMarker[] = "  in ";
static_assert(sizeof(kLineNumberMarker) == 6);

bool IsBlank(const KavexString* text)
{
    if (!text)
        return true;
    for (int32_t i = 0; i < text->m_Length; ++i)
    {
        const char16_t c = text->m_Chars[i];
        const bool space = c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
                           c == 0x205F || c == 0x3000;
        if (!space)
            return false;
    }
    return true;
}

bool StartsWith(const KavexString* text, const char* asciiPrefix)
{
    int32_t i = 0;
    for (; asciiPrefix[i]; ++i)
        if (i >= text->m_Length || text->m_Chars[i] != char16_t(asciiPrefix[i]))
            return false;
    return true;
}

bool IsRuntimeFrameLine(const core::string& line)
{
    for (const char* prefix : kRuntimeFramePrefixes)
        if (BeginsWith(line.c_str(), prefix))
            return true;
    return false;
}

// Windows separators read as the slash, so that file names and the project
// folder compare alike.
void NormalisePath(core::string& path)
{
    ReplaceString(path, "\\", "/");
}

void CutBetween(core::string& line, const char* open, const char* close)
{
    const size_t start = line.find(open);
    if (start == core::string::npos)
        return;
    const size_t end = line.find(close, start + std::strlen(open));
    if (end != core::string::npos)
        line.erase(start, end + std::strlen(close) - start);
}

bool ContainsLoggingFrame(const core::string& line)
{
    for (const char* marker : kLoggingFrameMarkers)
        if (line.find(marker) != core::string::npos)
            return true;
    return false;
}

// One trimmed line of a trace as it is shown; false when it is left out.
bool CleanTraceLine(core::string& line, const core::string& projectRoot, bool strip)
{
    if (strip && BeginsWith(line.c_str(), kDebugFrameStart) &&
        EndsWith(line.c_str(), line.size(), kDebugFrameEnd, std::strlen(kDebugFrameEnd)))
        return false;
    if (BeginsWith(line.c_str(), kRuntimeFramePrefix))
        line.erase(0, std::strlen(kRuntimeFramePrefix));
    CutBetween(line, kOffsetOpen, kOffsetClose);
    ReplaceString(line, kUnknownFileText, "");
    NormalisePath(line);
    if (!projectRoot.empty())
        ReplaceString(line, projectRoot, "");
    const size_t lineNumber = line.rfind(kLineNumberMarker);
    if (lineNumber != core::string::npos)
    {
        line.replace(lineNumber, std::strlen(kLineNumberMarker), kFilePrefix, std::strlen(kFilePrefix));
        line += kParametersClose;
    }
    return true;
}

void AppendParameterType(CorlibTextBuilder& text, const KavexType* type)
{
    const KavexClass* klass = KavexTypeGetClassOrElementClass(type);
    text.AppendAscii(klass ? KavexClassGetName(klass) : "?");
    if (KavexTypeGetKind(type) == kKavexTypeSZArray)
        text.AppendAscii("[]");
    if (KavexTypeIsByRef(type))
        text.AppendAscii("&");
}

void AppendFrame(CorlibTextBuilder& text, const KavexMethod* method)
{
    const KavexClass* klass = method ? KavexMethodGetClass(method) : nullptr;
    if (!klass)
        return;
    const char* nameSpace = KavexClassGetNamespace(klass);
    if (nameSpace && *nameSpace)
    {
        text.AppendAscii(nameSpace);
        text.AppendAscii(kNamespaceSeparator);
    }
    text.AppendAscii(KavexClassGetName(klass));
    text.AppendAscii(kTypeMethodSeparator);
    text.AppendAscii(KavexMethodGetName(method));
    text.AppendAscii(kParametersOpen);
    for (int32_t i = 0; i < KavexMethodGetParamCount(method); ++i)
    {
        if (i > 0)
            text.AppendAscii(kParameterSeparator);
        AppendParameterType(text, KavexMethodGetParam(method, i));
    }
    text.AppendAscii(kParametersClose);
    // Frames carry no file name, so no file and line follow.
    text.Append(kLineSeparator);
}

// "TypeName", or "TypeName: message" when the message is not blank.
KavexString* DescribeException(const KavexException* exception)
{
    CorlibTextBuilder text;
    text.AppendAscii(KavexClassGetName(KavexObjectGetClass(exception)));
    if (!IsBlank(exception->m_Message))
    {
        text.AppendAscii(kDescriptionSeparator);
        text.Append(exception->m_Message);
    }
    return text.ToString();
}

struct StackTraceUtility : KavexObject
{
    static void SetProjectFolder(KavexString* folder)
    {
        if (folder && folder->m_Length > 0)
        {
            core::string path = Scripting::ScriptingStringToCoreString(folder);
            NormalisePath(path);
            folder = KavexStringNewLength(path.c_str(), int32_t(path.size()));
        }
        KavexGCWriteBarrier(&gProjectFolder, folder);
    }
    static KavexString* ExtractStackTrace() { return FormatStackTrace(CaptureCallerStack("ExtractStackTrace")); }
    static KavexString* FormatStackTrace(System::Diagnostics::StackTrace* trace)
    {
        if (!trace)
            KavexRaiseException(KavexGetArgumentNullException("trace"));
        CorlibTextBuilder text(kFormattedTraceCapacity);
        const uintptr_t count = trace->m_Frames ? trace->m_Frames->Length() : 0;
        for (uintptr_t i = 0; i < count; ++i)
            AppendFrame(text, static_cast<const KavexMethod*>((*trace->m_Frames)[i]));
        return text.ToString();
    }
    // The trace as shown: runtime frames written like formatted ones, the
    // project folder left out of file names; stripping also drops the engine's
    // and runtime's own frames but the last of each run of them.
    static KavexString* PostprocessStacktrace(KavexString* trace, bool strip)
    {
        if (!trace)
            return KavexStringNew("");
        const core::string text = Scripting::ScriptingStringToCoreString(trace);
        const core::string projectRoot = Scripting::ScriptingStringToCoreString(gProjectFolder);
        dynamic_array<TextSpan> pieces(kMemKavex);
        SplitToSpans(text, '\n', pieces);
        core::string result(kMemKavex);
        result.reserve(text.size());
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            core::string line = Trim(pieces[i]);
            if (line.empty() || line[0] == '\n' || BeginsWith(line.c_str(), kRuntimeWrapperMarker))
                continue;
            if (strip && BeginsWith(line.c_str(), kStackEndMarker))
                break;
            if (strip && IsRuntimeFrameLine(line))
            {
                if (i + 1 < pieces.size() && IsRuntimeFrameLine(Trim(pieces[i + 1])))
                    continue;
                const size_t file = line.find(kFilePrefix);
                if (file != core::string::npos)
                    line.erase(file);
            }
            if (ContainsLoggingFrame(line) || !CleanTraceLine(line, projectRoot, strip))
                continue;
            result += line;
            result += char(kLineSeparator);
        }
        return KavexStringNewLength(result.c_str(), int32_t(result.size()));
    }
    static void ExtractStringFromExceptionInternal(KavexObject* exceptionObject, KavexOut<KavexString*> message,
                                                   KavexOut<KavexString*> stackTrace)
    {
        if (!exceptionObject)
            CorlibRaise("ArgumentException", "ExtractStringFromException called with null exception");
        if (!KavexClassIsSubclassOf(KavexObjectGetClass(exceptionObject), gKavexClassSlot<KavexException>, false))
            CorlibRaise("ArgumentException", "ExtractStringFromException called with an object that is not an exception");
        const KavexException* exception = static_cast<const KavexException*>(exceptionObject);
        const uintptr_t capacity =
            exception->m_StackTrace ? 2 * uintptr_t(exception->m_StackTrace->m_Length) : kExceptionTextCapacity;
        KavexString* accumulated = nullptr;
        KavexString* description = nullptr;
        for (int32_t level = 0; exception && level < kMaxExceptionChain; ++level)
        {
            if (!accumulated || accumulated->m_Length == 0)
                accumulated = exception->m_StackTrace;
            else
                accumulated = Join(capacity, nullptr, exception->m_StackTrace, accumulated);
            description = DescribeException(exception);
            if (!exception->m_InnerException)
                break;
            accumulated = Join(capacity, kRethrowPrefix, description, accumulated);
            exception = exception->m_InnerException;
        }
        KavexGCWriteBarrier(message.m_Target, description);
        KavexString* current = FormatStackTrace(CaptureCallerStack("ExtractStringFromExceptionInternal"));
        KavexGCWriteBarrier(stackTrace.m_Target, Join(capacity, nullptr, accumulated, current));
    }
    static bool IsRuntimeFrame(KavexObject* line)
    {
        if (!line)
            return false;
        if (KavexObjectGetClass(line) != gKavexClassSlot<KavexString>)
            CorlibRaise("InvalidCastException", "Specified cast is not valid.");
        const KavexString* text = static_cast<const KavexString*>(line);
        for (const char* prefix : kRuntimeFramePrefixes)
            if (StartsWith(text, prefix))
                return true;
        return false;
    }

private:
    // prefix + first + line separator + second.
    static KavexString* Join(uintptr_t capacity, const char* prefix, const KavexString* first, const KavexString* second)
    {
        CorlibTextBuilder text(capacity);
        if (prefix)
            text.AppendAscii(prefix);
        text.Append(first);
        text.Append(kLineSeparator);
        text.Append(second);
        return text.ToString();
    }
    // The current call stack without the frame of the member asking, when the
    // engine or a script invoked it (a call from C++ pushes no frame).
    static System::Diagnostics::StackTrace* CaptureCallerStack(const char* ownName)
    {
        const KavexMethod* innermost = nullptr;
        const bool own = KavexGetCurrentFrames(&innermost, 1, 0) == 1 &&
                         KavexMethodGetClass(innermost) == gKavexClassSlot<StackTraceUtility> &&
                         std::strcmp(KavexMethodGetName(innermost), ownName) == 0;
        return CorlibCaptureStackTrace(own ? 1 : 0);
    }
};

// Main-thread work posted from any thread, run once per frame in posting order.
struct WorkRequest
{
    System::Threading::SendOrPostCallback* m_DelegateCallback;
    KavexObject* m_DelegateState;
    System::Threading::ManualResetEvent* m_WaitHandle;
};
using WorkRequestList = System::Collections::Generic::List<WorkRequest>;
constexpr uintptr_t kWorkListCapacity = 20;

// The lock of every context's shared queue: held for an append or the
// transfer to a frame list only, never while a callback runs.
std::mutex gWorkQueueLock;

WorkRequestList* NewWorkList()
{
    auto* list = static_cast<WorkRequestList*>(KavexObjectNew(gKavexClassSlot<WorkRequestList>));
    auto* items = static_cast<KavexArrayOf<WorkRequest>*>(KavexArrayNew(gKavexClassSlot<WorkRequest>, kWorkListCapacity));
    KavexGCWriteBarrier(&list->m_Items, items);
    return list;
}

void AppendWork(WorkRequestList* list, const WorkRequest& request)
{
    list->Add(WorkRequest{});
    WorkRequest& slot = (*list->m_Items)[list->m_Size - 1];
    KavexGCWriteBarrier(&slot.m_DelegateCallback, request.m_DelegateCallback);
    KavexGCWriteBarrier(&slot.m_DelegateState, request.m_DelegateState);
    KavexGCWriteBarrier(&slot.m_WaitHandle, request.m_WaitHandle);
}

// callback (state); what it throws is logged through Debug.LogException, and
// a waiting sender is released either way.
void InvokeWork(const WorkRequest& request)
{
    static KavexMethod* invoke = CoreFindDeclaredMethod(gKavexClassSlot<System::Threading::SendOrPostCallback>, "Invoke", 1);
    KavexObject* exception = nullptr;
    if (request.m_DelegateCallback)
    {
        void* arguments[] = {request.m_DelegateState};
        KavexRuntimeInvoke(invoke, request.m_DelegateCallback, arguments, &exception);
    }
    else
        exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "NullReferenceException",
                                                  "Object reference not set to an instance of an object");
    if (exception && KavexClassIsSubclassOf(KavexObjectGetClass(exception), gKavexClassSlot<KavexException>, false))
    {
        static KavexMethod* logException = CoreFindDeclaredMethod(
            KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "Debug"), "LogException", 1);
        void* arguments[] = {exception};
        KavexObject* logFailure = nullptr;
        if (logException)
            KavexRuntimeInvoke(logException, nullptr, arguments, &logFailure);
    }
    if (request.m_WaitHandle)
        CorlibManualResetEventSet(request.m_WaitHandle);
}

struct QuarnSynchronizationContext : System::Threading::SynchronizationContext
{
    WorkRequestList* m_AsyncWorkQueue; // shared by the copies of the context
    WorkRequestList* m_CurrentFrameWork;
    int32_t m_MainThreadID;

    static QuarnSynchronizationContext* Make(WorkRequestList* queue, int32_t mainThreadId)
    {
        auto* context = static_cast<QuarnSynchronizationContext*>(KavexObjectNew(gKavexClassSlot<QuarnSynchronizationContext>));
        context->ctorQueue(queue, mainThreadId);
        return context;
    }
    void ctor(int32_t mainThreadId) { ctorQueue(NewWorkList(), mainThreadId); }
    void ctorQueue(WorkRequestList* queue, int32_t mainThreadId)
    {
        KavexGCWriteBarrier(&m_AsyncWorkQueue, queue);
        KavexGCWriteBarrier(&m_CurrentFrameWork, NewWorkList());
        m_MainThreadID = mainThreadId;
    }
    void Send(System::Threading::SendOrPostCallback* callback, KavexObject* state)
    {
        if (CorlibCurrentManagedThreadId() == m_MainThreadID)
        {
            CorlibInvokeSendOrPost(callback, state);
            return;
        }
        System::Threading::ManualResetEvent* done = CorlibManualResetEventNew(false);
        Enqueue(WorkRequest{callback, state, done});
        CorlibManualResetEventWait(done);
        CorlibManualResetEventDispose(done);
    }
    void Post(System::Threading::SendOrPostCallback* callback, KavexObject* state)
    {
        Enqueue(WorkRequest{callback, state, nullptr});
    }
    System::Threading::SynchronizationContext* CreateCopy() { return Make(m_AsyncWorkQueue, m_MainThreadID); }
    void RunQueuedWork()
    {
        {
            std::lock_guard<std::mutex> lock(gWorkQueueLock);
            for (int32_t i = 0; i < m_AsyncWorkQueue->m_Size; ++i)
                AppendWork(m_CurrentFrameWork, (*m_AsyncWorkQueue->m_Items)[i]);
            m_AsyncWorkQueue->Clear();
        }
        // Work posted from here on, by the callbacks too, waits for the next frame.
        for (int32_t i = 0; i < m_CurrentFrameWork->m_Size; ++i)
            InvokeWork((*m_CurrentFrameWork->m_Items)[i]);
        m_CurrentFrameWork->Clear();
    }
    static void InitializeSynchronizationContext()
    {
        CorlibSetSynchronizationContext(Make(NewWorkList(), CorlibCurrentManagedThreadId()));
        gSynchronizationContextInitialized = true;
    }
    static void ExecuteTasks()
    {
        KavexObject* current = CorlibGetSynchronizationContext();
        if (current && KavexObjectGetClass(current) == gKavexClassSlot<QuarnSynchronizationContext>)
            static_cast<QuarnSynchronizationContext*>(current)->RunQueuedWork();
    }

private:
    void Enqueue(const WorkRequest& request)
    {
        std::lock_guard<std::mutex> lock(gWorkQueueLock);
        AppendWork(m_AsyncWorkQueue, request);
    }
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
    KX_STATIC(FormatStackTrace)
    KX_STATIC(IsRuntimeFrame)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "QuarnSynchronizationContext", QuarnSynchronizationContext,
         System::Threading::SynchronizationContext)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_AsyncWorkQueue", &Self::m_AsyncWorkQueue, kKavexFieldPrivate);
    kx.Field("m_CurrentFrameWork", &Self::m_CurrentFrameWork, kKavexFieldPrivate);
    kx.Field("m_MainThreadID", &Self::m_MainThreadID, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::ctorQueue>(".ctor");
    kx.Method<&Self::Send>("Send", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Post>("Post", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::CreateCopy>("CreateCopy", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::RunQueuedWork>("RunQueuedWork");
    KX_STATIC(InitializeSynchronizationContext)
    KX_STATIC(ExecuteTasks)
    kx.StaticField("initialized", &gSynchronizationContextInitialized, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "WorkRequest", WorkRequest, System::ValueType)
    kx.NestedIn<QuarnSynchronizationContext>();
    kx.Field("m_DelegateCallback", &Self::m_DelegateCallback, kKavexFieldPrivate);
    kx.Field("m_DelegateState", &Self::m_DelegateState, kKavexFieldPrivate);
    kx.Field("m_WaitHandle", &Self::m_WaitHandle, kKavexFieldPrivate);
KX_END()

// The context's work lists: List`1 closed over WorkRequest.
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", WorkRequestList, KavexObject)
    kx.Field("_items", &Self::m_Items, kKavexFieldPrivate);
    kx.Field("_size", &Self::m_Size, kKavexFieldPrivate);
    kx.Field("_version", &Self::m_Version, kKavexFieldPrivate);
    kx.Method<&Self::get_Count>("get_Count");
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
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
