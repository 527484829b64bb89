#pragma once
// What Scripting::ExtractExceptionMessageAndStackTrace reads out of a managed exception.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

struct ScriptingExceptionInfo
{
    core::string message;
    core::string strippedStackTrace;
    core::string stackTrace;
    core::string file;
    int32_t line = 0;
    int32_t column = 0;
};
