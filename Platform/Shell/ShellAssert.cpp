/*
 * Keeps one process-wide handler for fatal misuse, while survivable misuse is only logged and its
 * caller carries on.
 */
#include "Platform/Shell/ShellAssert.h"
#include <cstdlib>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
void LogAndAbort(const char* text)
{
    SubmitLogEntry(MakeLogEntry(text, kLogModeAssert, "Platform/Shell/ShellAssert", __LINE__));
    std::abort();
}

ShellAssertionHandler gHandler = &LogAndAbort;
} // namespace

ShellAssertionHandler SetShellAssertionHandler(ShellAssertionHandler handler)
{
    const ShellAssertionHandler previous = gHandler;
    gHandler = handler ? handler : &LogAndAbort;
    return previous;
}

void ShellAssertionFailure(const char* text)
{
    gHandler(text ? text : "");
    // Reached only when a handler returns; one that throws leaves earlier, and callers rely on the
    // function being noreturn.
    std::abort();
}

void ShellHandleAssertionFailure(const char* message, const char* file, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeAssert, file, line));
}
