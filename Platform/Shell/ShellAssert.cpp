#include "Platform/Shell/ShellAssert.h"
#include "Runtime/Utilities/LogAssert.h"

void ShellHandleAssertionFailure(const char* message, const char* file, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeAssert, file, line));
}
