#pragma once
// The native bodies of the debug log's internal calls: script log entries,
// script exceptions, console writes, and the player connection's backend,
// which is inert in this player. Unhandled managed exceptions go to the
// platform layer (ReportUnhandledManagedException).
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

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
