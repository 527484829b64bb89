#pragma once
// The native bodies of the debug log's internal calls: script log entries,
// script exceptions, console writes, unhandled managed exceptions, and the
// player connection's backend, which is inert in this player.
#include <cstdint>
#include "Runtime/ScriptingBackend/Kavex/ScriptingTypes.h"

namespace DebugBindings
{
// The source of script log entries.
inline constexpr const char kDebugBindingsFile[] = "./Runtime/Export/Debug/Debug.bindings";
inline constexpr int32_t kDebugBindingsLine = 35;

// The entry's mode bits for a script log type and its options.
int32_t LogModeForScriptLog(int32_t logType, int32_t logOptions);

// QuarnEngine.DebugLogHandler
void Internal_Log(int32_t logType, int32_t logOptions, ScriptingStringPtr message, ScriptingObjectPtr context);
void Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context);
// QuarnEngine.QuarnLogWriter: console text, no log entry.
void WriteStringToQuarnLogImpl(ScriptingStringPtr text);
// QuarnEngine.UnhandledExceptionHandler: on the main thread records the
// exception for the crash report and ends the process; elsewhere nothing.
void iOSNativeUnhandledExceptionHandler(ScriptingStringPtr type, ScriptingStringPtr message, ScriptingStringPtr stackTrace);
} // namespace DebugBindings

namespace PlayerConnectionInternalBindings
{
bool IsConnected();
void Initialize();
void PollInternal();
void DisconnectAll();
void RegisterInternal(ScriptingStringPtr messageId);
void UnregisterInternal(ScriptingStringPtr messageId);
void SendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data, int32_t playerId);
} // namespace PlayerConnectionInternalBindings
