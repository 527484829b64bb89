/*
 * Turns script log calls into engine log entries and console text, and gives the player connection
 * a backend that does nothing. A message's type and options become mode bits, its context object
 * becomes an instance id, and the finished entry is submitted to the log. Exceptions take the same
 * context step and then go to the scripting layer.
 */
#include "Runtime/Export/Debug/DebugBindings.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The context's instance id, taken on the main thread only.
int32_t ContextInstanceID(ScriptingObjectPtr context)
{
    // An id of 0 stands for no context: it covers null, a call from another thread and a managed
    // object without a native one.
    if (!context || !IsMainThread())
        return 0;
    const Object* native = ScriptingObjectOfType<Object>(context).GetPtr();
    return native ? native->GetInstanceID() : 0;
}
} // namespace

int32_t DebugBindings::LogModeForScriptLog(int32_t logType, int32_t logOptions)
{
    // An unknown type is logged as an assert. Only bit 0 of the options is read, and the script
    // debug bit is set for every type: a Warning with options 1 yields the warning mode plus the
    // no-stacktrace and script debug bits.
    int32_t mode = kLogModeScriptAssert;
    switch (logType)
    {
        case static_cast<int32_t>(LogType::Error): mode = kLogModeErrorWithFileLine; break;
        case static_cast<int32_t>(LogType::Assert): mode = kLogModeScriptAssert; break;
        case static_cast<int32_t>(LogType::Warning): mode = kLogModeWarningWithFileLine; break;
        case static_cast<int32_t>(LogType::Log): mode = kLogModeScriptLog; break;
        case static_cast<int32_t>(LogType::Exception): mode = kLogModeException; break;
        default: break;
    }
    if (logOptions & 1)
        mode |= kLogModeDontExtractStacktrace;
    return mode | kLogModeScriptDebug;
}

void DebugBindings::Internal_Log(int32_t logType, int32_t logOptions, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    ManagedStringArgument text(message);
    // Every entry made here names the same fixed file and line, not those of the calling script.
    LogEntry entry = MakeLogEntry(text.ToCoreString().c_str(), LogModeForScriptLog(logType, logOptions), kDebugBindingsFile,
                                  kDebugBindingsLine);
    entry.instanceID = ContextInstanceID(context);
    entry.identifier = 0;
    SubmitLogEntry(entry);
}

void DebugBindings::Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    Scripting::LogExceptionToConsole(exception, ContextInstanceID(context), nullptr, true);
}

void DebugBindings::WriteStringToQuarnLogImpl(ScriptingStringPtr text)
{
    ManagedStringArgument utf8(text);
    // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
    // stands.
    ConsolePrintf("%s", utf8.ToCoreString().c_str());
}

bool PlayerConnectionInternalBindings::IsConnected()
{
    return false;
}

void PlayerConnectionInternalBindings::Initialize() {}
void PlayerConnectionInternalBindings::PollInternal() {}
void PlayerConnectionInternalBindings::DisconnectAll() {}

void PlayerConnectionInternalBindings::RegisterInternal(ScriptingStringPtr messageId)
{
    // The converted id is dropped: nothing is registered, so unregistering has nothing to undo.
    ManagedStringArgument id(messageId);
    id.ToCoreString();
}

void PlayerConnectionInternalBindings::UnregisterInternal(ScriptingStringPtr messageId)
{
    ManagedStringArgument id(messageId);
    id.ToCoreString();
}

void PlayerConnectionInternalBindings::SendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr, int32_t)
{
    // Nothing is sent: no editor or remote player listens in this player.
    ManagedStringArgument id(messageId);
    id.ToCoreString();
}
