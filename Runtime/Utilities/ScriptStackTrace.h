#pragma once
// Seam through which the scripting layer supplies script stack traces for log
// entries. The log system only stores the callback; until one is installed, log
// types set to script-only traces get none.
#include <cstdint>

namespace core { class string; }

// (message, out stripped trace, out trace, in/out file, in/out line, instance id, mode, identifier)
using ScriptStackTraceCallback = void (*)(const char* message, core::string& strippedStackTrace,
                                          core::string& stackTrace, core::string& file, int32_t& line,
                                          int32_t instanceID, int32_t mode, int32_t identifier);

void SetScriptStackTraceCallback(ScriptStackTraceCallback callback);
ScriptStackTraceCallback GetScriptStackTraceCallback();
