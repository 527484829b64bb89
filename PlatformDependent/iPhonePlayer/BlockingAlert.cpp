#include "PlatformDependent/iPhonePlayer/BlockingAlert.h"
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace
{
BlockingAlertHandler gHandler = nullptr;

// Reads standard input up to the end of a line, polling between waits.
void WaitForEnter(DebuggerWaitPoll pollFunction)
{
    const int timeoutMs = static_cast<int>(kDebuggerWaitPollInterval * 1000.0);
    for (;;)
    {
        if (pollFunction)
            pollFunction();
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, timeoutMs);
        if (ready < 0)
            return;
        if (ready == 0)
            continue;
        char character = 0;
        const ssize_t got = read(STDIN_FILENO, &character, 1);
        if (got <= 0 || character == '\n')
            return;
    }
}

void ShowAlertOnConsole(const char* message, DebuggerWaitPoll pollFunction)
{
    std::fprintf(stderr, "%s\n", message ? message : "");
    if (!isatty(STDIN_FILENO))
        return;
    std::fprintf(stderr, "Press Enter to continue.\n");
    WaitForEnter(pollFunction);
}
} // namespace

void ShowDebuggerWaitDialog(const char* message, DebuggerWaitPoll poll)
{
    if (gHandler)
    {
        gHandler(message, poll);
        return;
    }
    ShowAlertOnConsole(message, poll);
}

void ShowBlockingAlert(const char* message)
{
    ShowDebuggerWaitDialog(message, nullptr);
}

void SetBlockingAlertHandler(BlockingAlertHandler handler)
{
    gHandler = handler;
}

void ResetBlockingAlertHandlerForTests()
{
    gHandler = nullptr;
}
