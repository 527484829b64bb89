#pragma once
// The log system's provider of script stack traces, installed when the
// scripting domain is set up. Until managed stack traces are in the build it
// returns at once and leaves every output as it is.
#include "Runtime/Scripting/ScriptStackTrace.h"

void ProvideScriptStackTrace(const char* message, core::string& strippedStackTrace, core::string& stackTrace,
                             core::string& file, int32_t& line, int32_t instanceID, int32_t mode, int32_t identifier);
