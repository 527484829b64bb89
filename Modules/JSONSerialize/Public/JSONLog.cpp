#include "Modules/JSONSerialize/Public/JSONLog.h"
#include "Runtime/Utilities/LogAssert.h"

void LogJSONError(const char* message, const char* sourceFile, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, sourceFile, line));
}
