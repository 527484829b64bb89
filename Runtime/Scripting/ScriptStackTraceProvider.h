#pragma once
// The log system's provider of script stack traces, installed when the
// scripting domain is set up: the managed trace of the calling thread's
// running invokes, with the entry's file and line appended unless the entry
// comes from the scripting debug calls, then post-processed by managed code.
#include "Runtime/Utilities/ScriptStackTrace.h"

void ProvideScriptStackTrace(const char* message, core::string& strippedStackTrace, core::string& stackTrace,
                             core::string& file, int32_t& line, int32_t instanceID, int32_t mode, int32_t identifier);
