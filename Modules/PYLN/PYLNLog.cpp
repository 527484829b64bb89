/*
 * Formats a printf-style message and submits it as a log entry with the caller's kind, file and
 * line.
 */
#include "Modules/PYLN/PYLNLog.h"
#include <cstdarg>
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

void PYLNLog(PYLNLogKind kind, const char* file, int32_t line, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const core::string message = VFormat(format, arguments);
    va_end(arguments);
    SubmitLogEntry(MakeLogEntry(message.c_str(), int32_t(kind), file, line));
}
