// The debug log of scripts: Debug over a replaceable ScriptLogger that filters
// by log type and hands text to its sink, the default sink DebugLogHandler
// writing engine log entries, the console writer, the unhandled-exception
// handler and the inert player-connection backend.
#include <cstring>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CorePlayerConnection.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibText.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// Lower numbers count as more severe when PassesFilter compares a type with the filter level, so
// the first four values must keep this order. kScriptLogException stands outside the order and is
// handled on its own there.
enum ScriptLogType : int32_t
{
    kScriptLogError = 0,
    kScriptLogAssert = 1,
    kScriptLogWarning = 2,
    kScriptLogLog = 3,
    kScriptLogException = 4,
};

struct FilteredLogSink : KavexObject {};
struct DebugLogHandler : KavexObject {};
struct Debug : KavexObject {};
struct QuarnLogWriter : System::IO::TextWriter {};
struct ClassLibraryInitializer : KavexObject {};
struct UnhandledExceptionHandler : KavexObject {};
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
using ObjectArray = KavexArrayOf<KavexObject*>;

// The one logger that Debug uses, null until Logger() builds it on first use. It is also described
// to the runtime as Debug's static field s_Logger, so both names refer to the same storage.
ScriptLogger* gScriptLogger = nullptr;
System::UnhandledExceptionEventHandler* gUnhandledExceptionDelegate = nullptr;

const char kNullMessageText[] = "Null";

// A call through the sink interface: the sink's own implementation.
void CallSink(LogSink* sink, const char* name, int32_t parameterCount, void** arguments)
{
    if (!sink)
        CorlibRaise("NullReferenceException", "The logger has no sink.");
    // The method is looked up on the LogSink interface and then resolved against the sink's own
    // class, so a replaced sink is reached the same way as DebugLogHandler. Name and parameter
    // count must match LogSink's description: LogFormat with 4, LogException with 2.
    KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<LogSink>, name, parameterCount);
    KavexMethod* method = KavexObjectGetVirtualMethod(sink, declared);
    if (!method)
        CorlibRaise("MissingMethodException", name);
    CoreInvokeOrRaise(method, sink, arguments);
}

// Builds the object array for a format call in the order given: ArgumentsOf({tag, text}) puts tag
// at {0} and text at {1}. A null item is stored as a null element.
ObjectArray* ArgumentsOf(std::initializer_list<KavexObject*> items)
{
    auto* array = static_cast<ObjectArray*>(KavexArrayNew(gKavexClassSlot<KavexObject>, items.size()));
    uintptr_t i = 0;
    for (KavexObject* item : items)
        KavexGCWriteBarrier(&(*array)[i++], item);
    return array;
}

// Holds functions only. Logger() allocates an object of class ScriptLogger and casts it to this
// type, so a data member or virtual function added here would reach past the allocated object or
// shift its layout.
struct ScriptLoggerMembers : ScriptLogger
{
    // Starts enabled with the filter at kScriptLogLog, which lets all five types through.
    void ctor(LogSink* sink)
    {
        KavexGCWriteBarrier(&m_Sink, sink);
        m_IsEnabled = true;
        m_FilterLevel = kScriptLogLog;
    }
    LogSink* get_sink() { return m_Sink; }
    // Accepts null without complaint; the next message or exception that gets through then raises
    // in CallSink.
    void set_sink(LogSink* sink) { KavexGCWriteBarrier(&m_Sink, sink); }
    bool get_isEnabled() { return m_IsEnabled; }
    void set_isEnabled(bool enabled) { m_IsEnabled = enabled; }
    int32_t get_filterLevel() { return m_FilterLevel; }
    void set_filterLevel(int32_t level) { m_FilterLevel = level; }

    // Decides whether a type is logged: a disabled logger passes nothing, an enabled one passes
    // exceptions at every level, and other types pass when their number does not exceed the filter
    // level. With the level at kScriptLogWarning (2), errors (0), asserts (1) and warnings (2)
    // pass while plain logs (3) do not.
    bool PassesFilter(int32_t type)
    {
        if (!m_IsEnabled)
            return false;
        if (type == kScriptLogException)
            return true;
        // At this level only exceptions pass. Without the check the comparison below would let
        // everything through, since 0 to 3 are all below 4.
        if (m_FilterLevel == kScriptLogException)
            return false;
        return type <= m_FilterLevel;
    }
    // A null message is logged as the word Null instead of raising. The Log methods call this only
    // after the filter has passed, so a message that is filtered out is never converted to text.
    static KavexString* GetString(KavexObject* message)
    {
        if (!message)
            return KavexStringNew(kNullMessageText);
        return CorlibToString(message);
    }

    // The single way from the message methods to the sink's LogFormat. It does no filtering, so a
    // caller must have asked PassesFilter first.
    void SinkFormat(int32_t type, Object* context, KavexString* format, ObjectArray* arguments)
    {
        // The invoke takes a value type by address and a reference as the pointer itself, hence
        // &type beside the bare object pointers.
        void* values[] = {&type, context, format, arguments};
        CallSink(m_Sink, "LogFormat", 4, values);
    }
    // The message goes in as an argument of the fixed format {0} and not as the format itself, so
    // braces in its text survive: a message reading a{5}b is logged as a{5}b and not taken for a
    // placeholder.
    void LogTyped(int32_t type, KavexObject* message)
    {
        if (PassesFilter(type))
            SinkFormat(type, nullptr, KavexStringNew("{0}"), ArgumentsOf({GetString(message)}));
    }
    void LogTypedWithContext(int32_t type, KavexObject* message, Object* context)
    {
        if (PassesFilter(type))
            SinkFormat(type, context, KavexStringNew("{0}"), ArgumentsOf({GetString(message)}));
    }
    void LogMessage(KavexObject* message) { LogTyped(kScriptLogLog, message); }
    // Logs the tag, a colon and the message, so tag Net and message ready give "Net: ready". The
    // three wrappers below fix the type; this form itself is not described to scripts.
    void LogTagged(int32_t type, KavexString* tag, KavexObject* message)
    {
        if (PassesFilter(type))
            SinkFormat(type, nullptr, KavexStringNew("{0}: {1}"), ArgumentsOf({tag, GetString(message)}));
    }
    void LogTag(KavexString* tag, KavexObject* message) { LogTagged(kScriptLogLog, tag, message); }
    void LogWarningTag(KavexString* tag, KavexObject* message) { LogTagged(kScriptLogWarning, tag, message); }
    void LogErrorTag(KavexString* tag, KavexObject* message) { LogTagged(kScriptLogError, tag, message); }
    // Here the caller's format is used as given, so its braces are placeholders for the arguments.
    // The sink is handed the raw format and array and does the formatting itself.
    void LogFormat(int32_t type, KavexString* format, ObjectArray* arguments)
    {
        if (PassesFilter(type))
            SinkFormat(type, nullptr, format, arguments);
    }
    // Has the four parameters of LogSink's LogFormat, while the form above has the three of
    // FilteredLogSink's. That lets a ScriptLogger be the sink of another logger, whose messages
    // then have to pass this logger's filter as well.
    void LogFormatWithContext(int32_t type, Object* context, KavexString* format, ObjectArray* arguments)
    {
        if (PassesFilter(type))
            SinkFormat(type, context, format, arguments);
    }
    // Skips the filter level, which agrees with PassesFilter letting exceptions through at every
    // level; only the enabled flag can stop one. A null exception is not checked here but left to
    // the sink, where DebugLogHandler raises for it.
    void LogException(KavexException* exception, Object* context)
    {
        if (!m_IsEnabled)
            return;
        void* values[] = {exception, context};
        CallSink(m_Sink, "LogException", 2, values);
    }
};

struct DebugLogHandlerMembers : DebugLogHandler
{
    // Formatting happens here, after the filter, so the engine call receives finished text. The
    // static call site is made on the first call and then reused; its name and count of 4 must
    // agree with the Internal_Log extern in the class description.
    void LogFormat(int32_t type, Object* context, KavexString* format, ObjectArray* arguments)
    {
        static const KavexInternalCallSite<void(int32_t, int32_t, KavexString*, Object*)> site(&gKavexClassSlot<DebugLogHandler>,
                                                                                            "Internal_Log", 4);
        site(type, 0, CorlibStringFormat(format, arguments), context);
    }
    void LogException(KavexException* exception, Object* context)
    {
        if (!exception)
            KavexRaiseException(KavexGetArgumentNullException("exception"));
        static const KavexInternalCallSite<void(KavexException*, Object*)> site(&gKavexClassSlot<DebugLogHandler>,
                                                                             "Internal_LogException", 2);
        site(exception, context);
    }
};

ScriptLoggerMembers& Logger()
{
    if (!gScriptLogger)
    {
        auto* handler = static_cast<LogSink*>(KavexObjectNew(gKavexClassSlot<DebugLogHandler>));
        auto* logger = static_cast<ScriptLoggerMembers*>(KavexObjectNew(gKavexClassSlot<ScriptLogger>));
        // The logger is constructed before it is published, so gScriptLogger never points to one
        // that lacks its sink and filter level. The handler adds no fields and gets no constructor
        // call.
        logger->ctor(handler);
        KavexGCWriteBarrier(&gScriptLogger, logger);
    }
    return *static_cast<ScriptLoggerMembers*>(gScriptLogger);
}

// Static forwarders that fix a log type and pass the rest on; filtering and null messages are left
// to the logger. The suffix Context only tells the C++ functions apart: the class description maps
// them back to script overloads such as LogError(message) and LogError(message, context).
struct DebugMembers : Debug
{
    // Returns the live logger and not a copy, so a script that changes its sink, level or enabled
    // flag affects every later Debug call.
    static ScriptLogger* get_scriptLogger() { return &Logger(); }
    static void Log(KavexObject* message) { Logger().LogTyped(kScriptLogLog, message); }
    static void LogFormat(KavexString* format, ObjectArray* arguments) { Logger().LogFormat(kScriptLogLog, format, arguments); }
    static void LogError(KavexObject* message) { Logger().LogTyped(kScriptLogError, message); }
    static void LogErrorContext(KavexObject* message, Object* context) { Logger().LogTypedWithContext(kScriptLogError, message, context); }
    static void LogErrorFormat(KavexString* format, ObjectArray* arguments) { Logger().LogFormat(kScriptLogError, format, arguments); }
    static void LogErrorFormatContext(Object* context, KavexString* format, ObjectArray* arguments)
    {
        Logger().LogFormatWithContext(kScriptLogError, context, format, arguments);
    }
    static void LogException(KavexException* exception) { Logger().LogException(exception, nullptr); }
    static void LogExceptionContext(KavexException* exception, Object* context) { Logger().LogException(exception, context); }
    static void LogWarning(KavexObject* message) { Logger().LogTyped(kScriptLogWarning, message); }
    static void LogWarningContext(KavexObject* message, Object* context)
    {
        Logger().LogTypedWithContext(kScriptLogWarning, message, context);
    }
    static void LogWarningFormat(KavexString* format, ObjectArray* arguments) { Logger().LogFormat(kScriptLogWarning, format, arguments); }
    static void LogWarningFormatContext(Object* context, KavexString* format, ObjectArray* arguments)
    {
        Logger().LogFormatWithContext(kScriptLogWarning, context, format, arguments);
    }
    static void LogAssertion(KavexObject* message) { Logger().LogTyped(kScriptLogAssert, message); }

    // Asked by the engine before it logs a managed exception itself.
    static bool CallOverridenDebugHandler(KavexException* exception, Object* context)
    {
        // The answer is false when the sink is exactly DebugLogHandler: nothing has been logged
        // here and the engine goes on to do it. With another sink the exception goes to the logger
        // and the answer is true, even if the logger is disabled and nothing was written.
        ScriptLoggerMembers& logger = Logger();
        // Comparing classes for identity is enough because DebugLogHandler is sealed. A null sink
        // does not count as the default one and goes on to LogException, which raises for it when
        // the logger is enabled.
        if (logger.m_Sink && KavexObjectGetClass(logger.m_Sink) == gKavexClassSlot<DebugLogHandler>)
            return false;
        logger.LogException(exception, context);
        return true;
    }
};

void WriteToQuarnLog(KavexString* text)
{
    static const KavexInternalCallSite<void(KavexString*)> site(&gKavexClassSlot<QuarnLogWriter>, "WriteStringToQuarnLogImpl", 1);
    site(text);
}

struct QuarnLogWriterMembers : QuarnLogWriter
{
    // Makes a QuarnLogWriter the output of System.Console, so that text scripts write to the
    // console reaches the engine's log. Console belongs to corlib, so SetOut is found by name and
    // invoked through the runtime.
    static void Init()
    {
        KavexObject* writer = KavexObjectNew(gKavexClassSlot<QuarnLogWriter>);
        KavexMethod* setOut = CoreFindDeclaredMethod(KavexClassFromName(KavexGetCorlib(), "System", "Console"), "SetOut", 1);
        void* arguments[] = {writer};
        KavexObject* exception = nullptr;
        KavexRuntimeInvoke(setOut, nullptr, arguments, &exception);
        // KavexRuntimeInvoke hands an exception back through its last argument, so it has to be
        // raised again here or a failed SetOut would pass unnoticed.
        if (exception)
            KavexRaiseException(exception);
    }
    static void WriteStringToQuarnLog(KavexString* text)
    {
        if (text)
            WriteToQuarnLog(text);
    }
    void WriteString(KavexString* text) { WriteStringToQuarnLog(text); }
    void WriteChar(char16_t c) { WriteToQuarnLog(KavexStringNewUTF16(&c, 1)); }
    // Exactly count characters from index; a range outside the array writes nothing.
    void WriteChars(KavexArrayOf<char16_t>* chars, int32_t index, int32_t count)
    {
        if (!chars)
            KavexRaiseException(KavexGetArgumentNullException("buffer"));
        // Negatives are ruled out first because the casts would turn them into huge numbers. The
        // sum is taken in uintptr_t, where two non-negative int32 values cannot overflow as they
        // could in int32_t. For a buffer of 5, index 3 with count 2 passes (5 > 5 is false) and
        // index 4 with count 2 raises (6 > 5).
        if (index < 0 || count < 0 || uintptr_t(index) + uintptr_t(count) > chars->Length())
            CorlibRaise("ArgumentOutOfRangeException", "The index and count do not name a range of the buffer.");
        WriteToQuarnLog(KavexStringNewUTF16(chars->Data() + index, count));
    }
};

struct ClassLibraryInitializerMembers : ClassLibraryInitializer
{
    static void Init() { QuarnLogWriterMembers::Init(); }
};

struct UnhandledExceptionHandlerMembers : UnhandledExceptionHandler
{
    static void ReportToNative(KavexString* type, KavexString* message, KavexString* stackTrace)
    {
        static const KavexInternalCallSite<void(KavexString*, KavexString*, KavexString*)> site(
            &gKavexClassSlot<UnhandledExceptionHandler>, "iOSNativeUnhandledExceptionHandler", 3);
        site(type, message, stackTrace);
    }
    // Logs the outermost exception first and then each inner one: A caused by B caused by C gives
    // three entries in the order A, B, C. They go through the Debug logger, so a replaced sink
    // receives them and a disabled logger drops them. Null logs nothing.
    static void WriteExceptionChain(KavexException* exception)
    {
        for (KavexException* current = exception; current; current = current->m_InnerException)
            DebugMembers::LogException(current);
    }
    static void OnUnhandledException(KavexObject*, System::UnhandledExceptionEventArgs* arguments)
    {
        KavexObject* object = arguments ? arguments->m_Exception : nullptr;
        const bool isException = object && KavexClassIsSubclassOf(KavexObjectGetClass(object), gKavexClassSlot<KavexException>, false);
        // Anything that is not an exception, a missing argument object included, has no message or
        // stack trace to give, so the native side is told with three nulls and nothing is logged.
        if (!isException)
        {
            ReportToNative(nullptr, nullptr, nullptr);
            return;
        }
        auto* exception = static_cast<KavexException*>(object);
        WriteExceptionChain(exception);
        KavexClass* klass = KavexObjectGetClass(exception);
        ReportToNative(KavexStringNew(KavexClassGetName(klass)), exception->m_Message, exception->m_StackTrace);
    }
    // Adds the handler to the current domain's event on every call; the delegate is made once.
    static void RegisterUECatcher()
    {
        if (!gUnhandledExceptionDelegate)
        {
            // Found by the name used in the class description below, so the two strings must stay
            // equal. The method is static, so the delegate is created with a null target.
            KavexMethod* handler = CoreFindDeclaredMethod(gKavexClassSlot<UnhandledExceptionHandler>, "OnUnhandledException", 2);
            gUnhandledExceptionDelegate = static_cast<System::UnhandledExceptionEventHandler*>(
                CorlibDelegateCreate(gKavexClassSlot<System::UnhandledExceptionEventHandler>, nullptr, handler));
        }
        KavexClass* domainClass = gKavexClassSlot<System::AppDomain>;
        KavexObject* exception = nullptr;
        KavexObject* domain =
            KavexRuntimeInvoke(CoreFindDeclaredMethod(domainClass, "get_CurrentDomain", 0), nullptr, nullptr, &exception);
        void* arguments[] = {gUnhandledExceptionDelegate};
        if (!exception)
            KavexRuntimeInvoke(CoreFindDeclaredMethod(domainClass, "add_UnhandledException", 1), domain, arguments, &exception);
        if (exception)
            KavexRaiseException(exception);
    }
};

struct PlayerConnectionInternalMembers : PlayerConnectionInternal
{
    void ctor() {}
    static KavexString* IdText(const System::Guid& id) { return CorlibGuidToString(id); }
    void SendMessage(System::Guid id, KavexArrayOf<uint8_t>* data, int32_t playerId)
    {
        static const System::Guid kEmpty{};
        // Only the id is checked: one equal to a default-constructed Guid raises before the engine
        // is called. data and playerId are passed on as they are, so a null array reaches the
        // extern.
        if (memcmp(&id, &kEmpty, sizeof(id)) == 0)
            CorlibRaise("ArgumentException", "Cannot send a message with an empty message id.");
        static const KavexInternalCallSite<void(KavexString*, KavexArrayOf<uint8_t>*, int32_t)> site(
            &gKavexClassSlot<PlayerConnectionInternal>, "SendMessage", 3);
        site(IdText(id), data, playerId);
    }
    void Register(System::Guid id)
    {
        static const KavexInternalCallSite<void(KavexString*)> site(&gKavexClassSlot<PlayerConnectionInternal>, "RegisterInternal", 1);
        site(IdText(id));
    }
    void Unregister(System::Guid id)
    {
        static const KavexInternalCallSite<void(KavexString*)> site(&gKavexClassSlot<PlayerConnectionInternal>, "UnregisterInternal", 1);
        site(IdText(id));
    }
    void Initialize()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<PlayerConnectionInternal>, "Initialize", 0);
        site();
    }
    bool IsConnected()
    {
        static const KavexInternalCallSite<bool()> site(&gKavexClassSlot<PlayerConnectionInternal>, "IsConnected", 0);
        return site();
    }
    void Poll()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<PlayerConnectionInternal>, "PollInternal", 0);
        site();
    }
    void DisconnectAll()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<PlayerConnectionInternal>, "DisconnectAll", 0);
        site();
    }
};
} // namespace

// The entry points from here on let C++ code log through the same logger as scripts, with the same
// filter and sink.
void QuarnEngine::DebugLog(KavexObject* message)
{
    DebugMembers::Log(message);
}

void QuarnEngine::DebugLogWarning(KavexObject* message, Object* context)
{
    DebugMembers::LogWarningContext(message, context);
}

void QuarnEngine::DebugLogError(KavexObject* message)
{
    DebugMembers::LogError(message);
}

void QuarnEngine::DebugLogError(KavexObject* message, Object* context)
{
    DebugMembers::LogErrorContext(message, context);
}

void QuarnEngine::DebugLogException(KavexException* exception)
{
    DebugMembers::LogException(exception);
}

void QuarnEngine::DebugLogException(KavexException* exception, Object* context)
{
    DebugMembers::LogExceptionContext(exception, context);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "LogSink", LogSink, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<void(int32_t, Object*, KavexString*, ObjectArray*)>("LogFormat");
    kx.Abstract<void(KavexException*, Object*)>("LogException");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "FilteredLogSink", FilteredLogSink, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Implements<LogSink>();
    kx.Abstract<LogSink*()>("get_sink");
    kx.Abstract<void(int32_t, KavexObject*)>("Log");
    kx.Abstract<void(int32_t, KavexObject*, Object*)>("Log");
    kx.Abstract<void(int32_t, KavexString*, ObjectArray*)>("LogFormat");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ScriptLogger", ScriptLogger, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Implements<FilteredLogSink>();
    kx.Implements<LogSink>();
    kx.Field("m_Sink", &Self::m_Sink, kKavexFieldPrivate);
    kx.Field("m_IsEnabled", &Self::m_IsEnabled, kKavexFieldPrivate);
    kx.Field("m_FilterLevel", &Self::m_FilterLevel, kKavexFieldPrivate);
    kx.Method<&ScriptLoggerMembers::ctor>(".ctor");
    kx.Method<&ScriptLoggerMembers::get_sink>("get_sink");
    kx.Method<&ScriptLoggerMembers::set_sink>("set_sink");
    kx.Method<&ScriptLoggerMembers::get_isEnabled>("get_isEnabled");
    kx.Method<&ScriptLoggerMembers::set_isEnabled>("set_isEnabled");
    kx.Method<&ScriptLoggerMembers::get_filterLevel>("get_filterLevel");
    kx.Method<&ScriptLoggerMembers::set_filterLevel>("set_filterLevel");
    kx.Method<&ScriptLoggerMembers::PassesFilter>("PassesFilter");
    kx.StaticMethod<&ScriptLoggerMembers::GetString>("GetString");
    // The four Log overloads share one name. Two of them take two parameters, (type, message) and
    // (tag, message), so name and count alone do not tell those apart.
    kx.Method<&ScriptLoggerMembers::LogTyped>("Log");
    kx.Method<&ScriptLoggerMembers::LogTypedWithContext>("Log");
    kx.Method<&ScriptLoggerMembers::LogMessage>("Log");
    kx.Method<&ScriptLoggerMembers::LogTag>("Log");
    kx.Method<&ScriptLoggerMembers::LogWarningTag>("LogWarning");
    kx.Method<&ScriptLoggerMembers::LogErrorTag>("LogError");
    kx.Method<&ScriptLoggerMembers::LogFormat>("LogFormat");
    kx.Method<&ScriptLoggerMembers::LogFormatWithContext>("LogFormat");
    kx.Method<&ScriptLoggerMembers::LogException>("LogException");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "DebugLogHandler", DebugLogHandler, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Implements<LogSink>();
    kx.StaticInternalCall<void(int32_t, int32_t, KavexString*, Object*)>("Internal_Log");
    kx.StaticInternalCall<void(KavexException*, Object*)>("Internal_LogException");
    kx.Method<&DebugLogHandlerMembers::LogFormat>("LogFormat");
    kx.Method<&DebugLogHandlerMembers::LogException>("LogException");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Debug", Debug, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticField("s_Logger", &gScriptLogger, kKavexFieldPrivate);
    kx.StaticMethod<&DebugMembers::get_scriptLogger>("get_scriptLogger");
    kx.StaticMethod<&DebugMembers::Log>("Log");
    kx.StaticMethod<&DebugMembers::LogFormat>("LogFormat");
    kx.StaticMethod<&DebugMembers::LogError>("LogError");
    kx.StaticMethod<&DebugMembers::LogErrorContext>("LogError");
    kx.StaticMethod<&DebugMembers::LogErrorFormat>("LogErrorFormat");
    kx.StaticMethod<&DebugMembers::LogErrorFormatContext>("LogErrorFormat");
    kx.StaticMethod<&DebugMembers::LogException>("LogException");
    kx.StaticMethod<&DebugMembers::LogExceptionContext>("LogException");
    kx.StaticMethod<&DebugMembers::LogWarning>("LogWarning");
    kx.StaticMethod<&DebugMembers::LogWarningContext>("LogWarning");
    kx.StaticMethod<&DebugMembers::LogWarningFormat>("LogWarningFormat");
    kx.StaticMethod<&DebugMembers::LogWarningFormatContext>("LogWarningFormat");
    kx.StaticMethod<&DebugMembers::LogAssertion>("LogAssertion");
    kx.StaticMethod<&DebugMembers::CallOverridenDebugHandler>("CallOverridenDebugHandler");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "QuarnLogWriter", QuarnLogWriter, System::IO::TextWriter)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<void(KavexString*)>("WriteStringToQuarnLogImpl");
    kx.StaticMethod<&QuarnLogWriterMembers::Init>("Init");
    kx.StaticMethod<&QuarnLogWriterMembers::WriteStringToQuarnLog>("WriteStringToQuarnLog");
    kx.Method<&QuarnLogWriterMembers::WriteString>("Write", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&QuarnLogWriterMembers::WriteChar>("Write", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&QuarnLogWriterMembers::WriteChars>("Write", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ClassLibraryInitializer", ClassLibraryInitializer, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticMethod<&ClassLibraryInitializerMembers::Init>("Init");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "UnhandledExceptionHandler", UnhandledExceptionHandler, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticField("s_Handler", &gUnhandledExceptionDelegate, kKavexFieldPrivate);
    kx.StaticInternalCall<void(KavexString*, KavexString*, KavexString*)>("iOSNativeUnhandledExceptionHandler");
    kx.StaticMethod<&UnhandledExceptionHandlerMembers::RegisterUECatcher>("RegisterUECatcher");
    // RegisterUECatcher looks this method up by name with 2 parameters, so it must stay described
    // even if no script calls it.
    kx.StaticMethod<&UnhandledExceptionHandlerMembers::OnUnhandledException>("OnUnhandledException");
    kx.StaticMethod<&UnhandledExceptionHandlerMembers::WriteExceptionChain>("WriteExceptionChain");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "IPlayerConnectionBackend", IPlayerConnectionBackend, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<void()>("Initialize");
    kx.Abstract<void()>("DisconnectAll");
    kx.Abstract<void(System::Guid, KavexArrayOf<uint8_t>*, int32_t)>("SendMessage");
    kx.Abstract<void()>("Poll");
    kx.Abstract<void(System::Guid)>("Register");
    kx.Abstract<void(System::Guid)>("Unregister");
    kx.Abstract<bool()>("IsConnected");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "PlayerConnectionInternal", PlayerConnectionInternal, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Implements<IPlayerConnectionBackend>();
    // The externs first: a call site finds the first method of its name and parameter count.
    kx.StaticInternalCall<void(KavexString*, KavexArrayOf<uint8_t>*, int32_t)>("SendMessage");
    // IsConnected, Initialize and DisconnectAll share name and parameter count with instance
    // methods below, as SendMessage does. If the instance method came first, its own call site
    // would find it and the method would end up calling itself. PollInternal, RegisterInternal and
    // UnregisterInternal have no such twin.
    kx.StaticInternalCall<bool()>("IsConnected");
    kx.StaticInternalCall<void()>("Initialize");
    kx.StaticInternalCall<void()>("PollInternal");
    kx.StaticInternalCall<void()>("DisconnectAll");
    kx.StaticInternalCall<void(KavexString*)>("RegisterInternal");
    kx.StaticInternalCall<void(KavexString*)>("UnregisterInternal");
    kx.Method<&PlayerConnectionInternalMembers::ctor>(".ctor");
    kx.Method<&PlayerConnectionInternalMembers::SendMessage>("SendMessage");
    kx.Method<&PlayerConnectionInternalMembers::Register>("Register");
    kx.Method<&PlayerConnectionInternalMembers::Unregister>("Unregister");
    kx.Method<&PlayerConnectionInternalMembers::Initialize>("Initialize");
    kx.Method<&PlayerConnectionInternalMembers::IsConnected>("IsConnected");
    kx.Method<&PlayerConnectionInternalMembers::Poll>("Poll");
    kx.Method<&PlayerConnectionInternalMembers::DisconnectAll>("DisconnectAll");
KX_END()
