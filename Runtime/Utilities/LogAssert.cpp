/*
 * Turns log entries into text on the console, in the system-log sinks and in the registered
 * handlers. SubmitLogEntry fills in the stack traces that the entry's type asks for and passes the
 * result to WriteLogEntry, which calls handlers, then sinks, then the console printers. The
 * log-once calls put a sorted, locked set of seen messages in front of that path. Console text
 * passes an optional hook before it reaches the stream. Settings, hook and stream are atomics,
 * since any thread may log while they are read, and a per-thread depth counter bounds logging that
 * is started from inside logging.
 */
#include "Runtime/Utilities/LogAssert.h"
#include <atomic>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/ScriptStackTrace.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CStringCopy.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kSourceFile = "Runtime/Utilities/LogAssert";
const char* const kNoStackTraceText = "Stacktrace is not supported on this platform.";
// Depth 1 is an ordinary entry and depth 2 one logged while the first is being written; depth 3
// and beyond is dropped.
constexpr int32_t kMaxLogDepth = 2;
constexpr int32_t kPlainConsoleLevel = 5;
constexpr int32_t kDefaultLongMessageLine = 1023;

const char* const kLogTypeNames[kLogTypeCount] = {"Error", "Assert", "Warning", "Log", "Exception", "Debug"};
// Keep equal to the initial values of gStackTraceModes below, because ResetLogSystemForTests
// restores the modes from this table.
constexpr int32_t kDefaultStackTraceModes[kLogTypeCount] = {1, 1, 1, 0, 1, 1};

// Written on the main thread during start-up, read by every thread that logs.
std::atomic<int32_t> gStackTraceModes[kLogTypeCount] = {1, 1, 1, 0, 1, 1};
std::atomic<int32_t> gStackTraceOverrides[kLogTypeCount] = {-1, -1, -1, -1, -1, -1};
// constinit demands constant initialisation, so a static initialiser that logs already finds null
// pointers here and a usable sink list.
constinit std::atomic<ConsolePrintHook> gConsolePrintHook{nullptr};
constinit std::atomic<FILE*> gConsoleStream{nullptr};
constinit CallbackArray<int32_t, const char*> gSystemLogSinks;

// Nesting depth of WriteLogEntry on this thread. A plain thread_local works from
// program load to exit on every thread, so logging never depends on start-up order.
thread_local int32_t tLogDepth = 0;

// Counts one level of nesting for as long as it lives. The destructor undoes the increment on
// every way out of the scope, including an early return or an exception.
class LogDepthScope
{
public:
    LogDepthScope() : m_Depth(++tLogDepth) {}
    ~LogDepthScope() { --tLogDepth; }
    LogDepthScope(const LogDepthScope&) = delete;
    LogDepthScope& operator=(const LogDepthScope&) = delete;
    int32_t GetDepth() const { return m_Depth; }

private:
    int32_t m_Depth;
};

// The callback list is not safe against concurrent invocation; handlers are
// called one thread at a time. Never destroyed, so logging at exit stays valid.
Mutex& GetLogHandlerMutex()
{
    // The mutex is built in raw static storage and reached through a pointer, so no destructor is
    // registered for it at exit. Initialisation of the local static pointer runs once even when
    // several threads arrive together.
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}

// One remembered (identifier, mode, message) triple.
struct LoggedOnceMessage
{
    int32_t identifier;
    int32_t mode;
    char* message;
};

// Orders a stored item against a key: negative when the item sorts first, zero when all three
// parts match. The integers are compared with < rather than subtracted, which could overflow for
// values far apart.
int CompareLoggedOnce(const LoggedOnceMessage& lhs, int32_t identifier, int32_t mode, const char* message)
{
    if (lhs.identifier != identifier)
        return lhs.identifier < identifier ? -1 : 1;
    if (lhs.mode != mode)
        return lhs.mode < mode ? -1 : 1;
    return strcmp(lhs.message, message);
}

// Sorted by identifier, then mode, then message text. Logging runs on any
// thread, so every access holds the lock.
class LoggedOnceSet
{
public:
    LoggedOnceSet() = default;
    ~LoggedOnceSet() { Clear(); }
    LoggedOnceSet(const LoggedOnceSet&) = delete;
    LoggedOnceSet& operator=(const LoggedOnceSet&) = delete;

    // True when the triple is new (also when it could not be remembered).
    bool Insert(const char* message, int32_t mode, int32_t identifier)
    {
        Mutex::AutoLock lock(m_Mutex);
        size_t low = 0;
        size_t high = m_Count;
        while (low < high)
        {
            // The search narrows to the first item that sorts after the key. With identifiers 1
            // and 3 stored and 2 wanted, middle 1 sets high to 1, then middle 0 sets low to 1, and
            // the new item goes between them.
            const size_t middle = low + (high - low) / 2;
            const int order = CompareLoggedOnce(m_Items[middle], identifier, mode, message);
            if (order == 0)
                return false;
            if (order < 0)
                low = middle + 1;
            else
                high = middle;
        }
        // Room is made and the text copied before any item moves, so a failure of either leaves
        // the stored items and m_Count as they were. The caller then logs the message, at the
        // price of possible repeats.
        if (!Grow())
            return true;
        // The set owns its own copy because the caller's text need not outlive the call; Clear
        // frees it with the same label.
        char* copy = DuplicateCString(message, kMemUtility, kSourceFile, __LINE__);
        if (!copy)
            return true;
        // Source and destination overlap by all but one item, which memmove permits and memcpy
        // does not.
        memmove(m_Items + low + 1, m_Items + low, (m_Count - low) * sizeof(LoggedOnceMessage));
        m_Items[low] = {identifier, mode, copy};
        ++m_Count;
        return true;
    }

    void Clear()
    {
        Mutex::AutoLock lock(m_Mutex);
        for (size_t i = 0; i < m_Count; ++i)
            FreeMemory(m_Items[i].message, kMemUtility);
        FreeMemory(m_Items, kMemUtility);
        // Resetting pointer, count and capacity together leaves an empty set that can be filled
        // again; the next Insert starts over at 16 items.
        m_Items = nullptr;
        m_Count = 0;
        m_Capacity = 0;
    }

private:
    // Ensures space for one more item; the caller must hold m_Mutex. Capacity goes 0, 16, 32, 64,
    // and the members change only after the allocation has succeeded.
    bool Grow()
    {
        if (m_Count < m_Capacity)
            return true;
        const size_t capacity = m_Capacity ? m_Capacity * 2 : 16;
        void* items = ReallocateMemory(m_Items, capacity * sizeof(LoggedOnceMessage), alignof(LoggedOnceMessage),
                                       kMemUtility, 0, kSourceFile, __LINE__);
        if (!items)
            return false;
        m_Items = static_cast<LoggedOnceMessage*>(items);
        m_Capacity = capacity;
        return true;
    }

    Mutex m_Mutex;
    LoggedOnceMessage* m_Items = nullptr;
    size_t m_Count = 0;
    size_t m_Capacity = 0;
};

// Created by the static initialisers (order 0); defined at the end of the file.
extern RuntimeStatic<LoggedOnceSet> gLoggedOnceSet;

// Guards the per-type tables: a LogType can be cast from any integer, and an unchecked one would
// index outside the six entries.
bool IsValidLogType(LogType type)
{
    return static_cast<int32_t>(type) >= 0 && static_cast<int32_t>(type) < kLogTypeCount;
}

// Indexes without a check, so the type must be valid. GetLogTypeForMode returns only valid types,
// and GetStackTraceMode tests its argument first.
int32_t GetEffectiveStackTraceMode(LogType type)
{
    return gStackTraceModes[static_cast<int32_t>(type)].load(std::memory_order_relaxed);
}

// Log bits win over warning bits, and those over assert bits. A mode with none of the tested bits,
// such as kLogModeException alone, gets 0, the error level.
int32_t GetConsoleLevelForMode(int32_t mode)
{
    if (mode & (kLogModeLog | kLogModeScriptLog))
        return 3;
    if (mode & (kLogModeAssetWarning | kLogModeWarningWithFileLine))
        return 2;
    if (mode & (kLogModeAssert | kLogModeScriptAssert))
        return 1;
    return 0;
}

// The attribute lets the compiler check arguments against the format. It stands on a separate
// declaration because GCC rejects a trailing attribute on a function definition.
void ConsolePrintfAtLevel(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConsolePrintfAtLevel(int32_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintfAtLevel(level, format, args);
    va_end(args);
}

// Calls va_end on a copied argument list also when the hook throws.
class VaListCopy
{
public:
    explicit VaListCopy(va_list args) { va_copy(m_Args, args); }
    ~VaListCopy() { va_end(m_Args); }
    VaListCopy(const VaListCopy&) = delete;
    VaListCopy& operator=(const VaListCopy&) = delete;
    va_list& Get() { return m_Args; }

private:
    va_list m_Args;
};

// Forwards the format and its parts unformatted, so a print hook receives them as separate
// arguments. The format must consume four strings and one integer in this order.
void PrintConsoleLine(int32_t level, const char* format, const char* text, const char* separator, const char* file,
                      int32_t line, const char* terminator)
{
    switch (level)
    {
    case 3:
        ConsoleLogPrintf(format, text, separator, file, line, terminator);
        break;
    case 2:
        ConsoleWarningPrintf(format, text, separator, file, line, terminator);
        break;
    case 1:
        ConsoleAssertPrintf(format, text, separator, file, line, terminator);
        break;
    default:
        ConsoleErrorPrintf(format, text, separator, file, line, terminator);
        break;
    }
}

// The message is passed as an argument and not as the format, so percent signs in it print as they
// are.
void PrintShortConsoleLine(int32_t level, const char* message)
{
    switch (level)
    {
    case 3:
        ConsoleLogPrintf("%s\n", message);
        break;
    case 2:
        ConsoleWarningPrintf("%s\n", message);
        break;
    case 1:
        ConsoleAssertPrintf("%s\n", message);
        break;
    default:
        ConsoleErrorPrintf("%s\n", message);
        break;
    }
}

void WriteToSystemLog(const LogEntry& entry, LogType type)
{
    // Checked here as well as in SystemLogPrintf, so that without sinks the assertion text below
    // is not built.
    if (GetSystemLogSinkCount() == 0)
        return;
    const char* message = entry.message ? entry.message : "";
    if (type != LogType::Assert)
    {
        SystemLogPrintf(static_cast<int32_t>(type), "%s\n\n", message);
        return;
    }
    if (!entry.strippedStackTrace)
    {
        SystemLogPrintf(1, "Assertion failed: %s\n\n", message);
        return;
    }
    // Message and trace are joined first so that each sink receives the assertion as one message.
    core::string text(message, kMemTempAlloc);
    text.append("\n", 1);
    text.append(entry.strippedStackTrace);
    SystemLogPrintf(1, "Assertion failed: %s\n\n", text.c_str());
}

void WriteToConsole(const LogEntry& entry, LogType type)
{
    const char* message = entry.message ? entry.message : "";
    const int32_t level = GetConsoleLevelForMode(entry.mode);
    const bool fileLineAlways = (entry.mode & (kLogModeErrorWithFileLine | kLogModeWarningWithFileLine)) != 0;
    // With extraction switched off, only the two file-and-line modes get the long form. Otherwise
    // an active trace mode for the type is enough: under the default settings kLogModeError prints
    // file and line, while kLogModeLog prints just its message.
    const bool longForm = (entry.mode & kLogModeDontExtractStacktrace)
                              ? fileLineAlways
                              : (fileLineAlways || GetEffectiveStackTraceMode(type) != kStackTraceNone);
    if (!longForm)
    {
        PrintShortConsoleLine(level, message);
        return;
    }

    // The console text is the message itself unless a trace must be appended:
    // a message without a trace is never copied.
    const char* text = message;
    // Declared outside the branch because text may point into it until the line has been printed.
    core::string ownedText(kMemTempAlloc);
    const char* separator = "";
    const char* terminator = "\n";
    if (entry.stackTrace)
    {
        ownedText.assign(message);
        ownedText.append("\n", 1);
        ownedText.append(entry.stackTrace);
        text = ownedText.c_str();
        separator = "\n";
        terminator = "\n\n";
    }
    else if (strchr(message, '\n'))
    {
        separator = "\n";
        terminator = "\n\n";
    }
    PrintConsoleLine(level, "%s %s(Filename: %s Line: %i)%s", text, separator, entry.file ? entry.file : "",
                     entry.line, terminator);
}
}

const char* GetLogTypeName(int32_t index)
{
    if (index < 0 || index >= kLogTypeCount)
        return nullptr;
    return kLogTypeNames[index];
}

// The first matching group decides, so the order of the tests is the priority: 0x3, error and
// assert together, gives Error. A mode without any tested bit, 0 included, gives Log.
LogType GetLogTypeForMode(int32_t mode)
{
    if (mode & kLogModeException)
        return LogType::Exception;
    if (mode & (kLogModeError | kLogModeFatal | kLogModeAssetError | kLogModeCompileError | kLogModeErrorWithFileLine))
        return LogType::Error;
    if (mode & (kLogModeAssert | kLogModeScriptAssert))
        return LogType::Assert;
    if (mode & (kLogModeAssetWarning | kLogModeWarningWithFileLine | kLogModeCompileWarning))
        return LogType::Warning;
    return LogType::Log;
}

int32_t LogTypeToMode(LogType type, bool noStackTrace)
{
    // Values without a case of their own, Debug among them, keep this mode.
    int32_t mode = kLogModeScriptAssert;
    switch (type)
    {
    case LogType::Error:
        mode = kLogModeErrorWithFileLine;
        break;
    case LogType::Assert:
        mode = kLogModeScriptAssert;
        break;
    case LogType::Warning:
        mode = kLogModeWarningWithFileLine;
        break;
    case LogType::Log:
        mode = kLogModeScriptLog;
        break;
    case LogType::Exception:
        mode = kLogModeException;
        break;
    default:
        break;
    }
    return noStackTrace ? (mode | kLogModeDontExtractStacktrace) : mode;
}

void SubmitLogEntry(const LogEntry& entry)
{
    if (entry.mode & kLogModeTracesAttached)
    {
        WriteLogEntry(entry);
        return;
    }

    LogEntry finished = entry;
    // These strings own the text that finished points to, so they must live until WriteLogEntry
    // has returned.
    core::string strippedStackTrace(kMemTempAlloc);
    core::string stackTrace(kMemTempAlloc);
    core::string file(kMemTempAlloc);
    // Traces that came with the entry are discarded here; only kLogModeTracesAttached preserves
    // them.
    finished.strippedStackTrace = "";
    finished.stackTrace = "";

    // The entry's type selects the mode: kLogModeScriptLog maps to Log, whose default is 0, so no
    // callback runs for it.
    const int32_t traceMode = (entry.mode & kLogModeDontExtractStacktrace)
                                  ? kStackTraceNone
                                  : GetEffectiveStackTraceMode(GetLogTypeForMode(entry.mode));
    if (traceMode == kStackTraceScriptOnly)
    {
        if (ScriptStackTraceCallback callback = GetScriptStackTraceCallback())
        {
            file.assign(entry.file ? entry.file : "");
            callback(entry.message ? entry.message : "", strippedStackTrace, stackTrace, file, finished.line,
                     entry.instanceID, entry.mode, entry.identifier);
            // The pointers are taken only after the callback, because writing to a string can move
            // its buffer. With no callback set, the entry keeps its own file and empty traces.
            finished.file = file.c_str();
            finished.strippedStackTrace = strippedStackTrace.c_str();
            finished.stackTrace = stackTrace.c_str();
        }
    }
    else if (traceMode == kStackTraceFull)
    {
        finished.strippedStackTrace = kNoStackTraceText;
        finished.stackTrace = kNoStackTraceText;
    }
    WriteLogEntry(finished);
}

void WriteLogEntry(const LogEntry& entry)
{
    // Must come before the depth test, since the test reads the count that this object has just
    // raised.
    const LogDepthScope depth;
    if (depth.GetDepth() > kMaxLogDepth)
        return;

    const LogType type = GetLogTypeForMode(entry.mode);
    // Only the outermost entry on a thread reaches the handlers. A handler that logs is at depth
    // 2, so it neither calls the handlers again nor tries to lock the mutex its own thread holds.
    if (depth.GetDepth() == 1 && entry.notifyHandlers)
    {
        const bool isMainThread = IsMainThread();
        Mutex::AutoLock lock(GetLogHandlerMutex());
        GlobalCallbacks::Get().logEntryWritten.Invoke(entry, type, isMainThread);
    }
    WriteToSystemLog(entry, type);
    WriteToConsole(entry, type);
}

void LogStringOnce(const char* message, int32_t mode, int32_t identifier)
{
    LogEntry entry;
    entry.message = message ? message : "";
    entry.mode = mode;
    entry.identifier = identifier;
    SubmitLogEntryOnce(entry);
}

void SubmitLogEntryOnce(const LogEntry& entry)
{
    // Before the static initialisers created the set (and after the clean-ups
    // destroyed it) every call logs.
    const char* message = entry.message ? entry.message : "";
    // The triple is stored before the entry is written, so of several threads arriving with the
    // same new message only one logs it, provided it could be remembered.
    if (gLoggedOnceSet.IsCreated() && !gLoggedOnceSet->Insert(message, entry.mode, entry.identifier))
        return;
    SubmitLogEntry(entry);
}

void ClearLoggedOnceMessages()
{
    if (gLoggedOnceSet.IsCreated())
        gLoggedOnceSet->Clear();
}

void SetStackTraceModeForAll(int32_t mode)
{
    for (int32_t i = 0; i < kLogTypeCount; ++i)
        SetStackTraceMode(static_cast<LogType>(i), mode);
}

void SetStackTraceMode(LogType type, int32_t mode)
{
    if (!IsValidLogType(type))
        return;
    const int32_t index = static_cast<int32_t>(type);
    const int32_t override = gStackTraceOverrides[index].load(std::memory_order_relaxed);
    // An override replaces the requested mode: with override 2 in place, asking for 0 stores 2.
    gStackTraceModes[index].store(override != kStackTraceNoOverride ? override : mode, std::memory_order_relaxed);
}

void SetStackTraceModeOverride(LogType type, int32_t mode)
{
    if (!IsValidLogType(type))
        return;
    const int32_t index = static_cast<int32_t>(type);
    gStackTraceOverrides[index].store(mode, std::memory_order_relaxed);
    // Removing an override leaves the effective mode as it is; the next SetStackTraceMode for that
    // type takes effect again.
    if (mode != kStackTraceNoOverride)
        gStackTraceModes[index].store(mode, std::memory_order_relaxed);
}

int32_t GetStackTraceMode(LogType type)
{
    return IsValidLogType(type) ? GetEffectiveStackTraceMode(type) : kStackTraceNone;
}

int32_t GetStackTraceModeOverride(LogType type)
{
    if (!IsValidLogType(type))
        return kStackTraceNoOverride;
    return gStackTraceOverrides[static_cast<int32_t>(type)].load(std::memory_order_relaxed);
}

void SetConsolePrintHook(ConsolePrintHook hook)
{
    // Release pairs with the acquire load in ConsoleVPrintfAtLevel, so a thread that sees the hook
    // also sees what was written before it was installed.
    gConsolePrintHook.store(hook, std::memory_order_release);
}

void SetConsoleStream(FILE* stream)
{
    gConsoleStream.store(stream, std::memory_order_release);
}

FILE* GetConsoleStream()
{
    return gConsoleStream.load(std::memory_order_acquire);
}

void ShutdownLogOutput()
{
    if (FILE* stream = GetConsoleStream())
        fflush(stream);
    fflush(stdout);
}

void ConsoleVPrintfAtLevel(int32_t level, const char* format, va_list args)
{
    if (ConsolePrintHook hook = gConsolePrintHook.load(std::memory_order_acquire))
    {
        // The hook may read through its arguments, after which that list cannot be used again; the
        // copy keeps args intact for the print below.
        VaListCopy hookArgs(args);
        // Only bit 0 counts: a result of 2 suppresses the print, 3 lets it go on.
        if ((hook(level, format, hookArgs.Get()) & 1) == 0)
            return;
    }
    ConsoleVPrintf(format, args);
}

void ConsoleVPrintf(const char* format, va_list args)
{
    FILE* stream = GetConsoleStream();
    if (!stream)
        stream = stdout;
    if (!stream)
        return;
    vfprintf(stream, format, args);
    // Flushing after each print hands the text to the system at once, so it does not wait in the
    // stream's buffer if the process dies.
    fflush(stream);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintfAtLevel(kPlainConsoleLevel, format, args);
    va_end(args);
}

void ConsoleLogPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintfAtLevel(3, format, args);
    va_end(args);
}

void ConsoleWarningPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintfAtLevel(2, format, args);
    va_end(args);
}

void ConsoleAssertPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintfAtLevel(1, format, args);
    va_end(args);
}

void ConsoleErrorPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintfAtLevel(0, format, args);
    va_end(args);
}

void RegisterSystemLogSink(SystemLogSink sink)
{
    gSystemLogSinks.Register(sink);
}

void UnregisterSystemLogSink(SystemLogSink sink)
{
    gSystemLogSinks.Unregister(sink);
}

uint32_t GetSystemLogSinkCount()
{
    return gSystemLogSinks.GetCount();
}

void SystemLogPrintf(int32_t level, const char* format, ...)
{
    if (gSystemLogSinks.GetCount() == 0)
        return;

    char stackBuffer[1024];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(stackBuffer, sizeof(stackBuffer), format, args);
    va_end(args);
    if (length < 0)
        return;
    // vsnprintf returns the full length without the terminator: 1023 characters fit the stack
    // buffer, while 1024 need a heap block of 1025 bytes.
    if (static_cast<size_t>(length) < sizeof(stackBuffer))
    {
        gSystemLogSinks.Invoke(level, stackBuffer);
        return;
    }

    char* heapBuffer = static_cast<char*>(AllocateMemory(static_cast<size_t>(length) + 1, 1, kMemTempAlloc, 0, kSourceFile, __LINE__));
    if (!heapBuffer)
        return;
    // The first pass consumed the arguments, so the list has to be started afresh for the second.
    va_start(args, format);
    vsnprintf(heapBuffer, static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    gSystemLogSinks.Invoke(level, heapBuffer);
    FreeMemory(heapBuffer, kMemTempAlloc);
}

void PrintLongMessage(const char* text, int32_t maxLineLength)
{
    if (!text)
        return;
    // Zero and negative limits both select 1023, the longest piece that stackBuffer holds with its
    // terminator.
    const size_t limit = maxLineLength > 0 ? static_cast<size_t>(maxLineLength) : kDefaultLongMessageLine;
    char stackBuffer[kDefaultLongMessageLine + 1];
    char* buffer = stackBuffer;
    if (limit > kDefaultLongMessageLine)
    {
        buffer = static_cast<char*>(AllocateMemory(limit + 1, 1, kMemTempAlloc, 0, kSourceFile, __LINE__));
        if (!buffer)
            return;
    }

    // Leading breaks are skipped here and later runs after each finished line, so empty lines are
    // not printed.
    const char* cursor = text;
    while (*cursor == '\r' || *cursor == '\n')
        ++cursor;
    while (*cursor)
    {
        const size_t lineLength = strcspn(cursor, "\r\n");
        // With a limit of 1023, a line of 2500 characters goes out as pieces of 1023, 1023 and
        // 454. The limit is at least 1, so every pass moves the cursor forward.
        const size_t printed = lineLength < limit ? lineLength : limit;
        memcpy(buffer, cursor, printed);
        buffer[printed] = '\0';
        ConsolePrintfAtLevel(kPlainConsoleLevel, "%s\n", buffer);
        cursor += printed;
        // A cut line goes on with its remaining characters; a finished one skips
        // the run of line breaks that ended it.
        if (printed == lineLength)
        {
            while (*cursor == '\r' || *cursor == '\n')
                ++cursor;
        }
    }

    if (buffer != stackBuffer)
        FreeMemory(buffer, kMemTempAlloc);
}

void ResetLogSystemForTests()
{
    for (int32_t i = 0; i < kLogTypeCount; ++i)
    {
        // Both tables are written directly, because SetStackTraceMode would store a remaining
        // override in place of the default.
        gStackTraceOverrides[i].store(kStackTraceNoOverride, std::memory_order_relaxed);
        gStackTraceModes[i].store(kDefaultStackTraceModes[i], std::memory_order_relaxed);
    }
    SetConsolePrintHook(nullptr);
    SetConsoleStream(nullptr);
    SetScriptStackTraceCallback(nullptr);
    gSystemLogSinks.Clear();
    ClearLoggedOnceMessages();
}

namespace
{
RuntimeStatic<LoggedOnceSet> gLoggedOnceSet(kMemUtility, "Log System", "LogMessages");
}
