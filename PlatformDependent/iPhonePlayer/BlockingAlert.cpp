#include "PlatformDependent/iPhonePlayer/BlockingAlert.h"
#include <cstdio>
#include <unistd.h>

namespace
{
BlockingAlertHandler gHandler = nullptr;

void ShowAlertOnConsole(const char* message)
{
    std::fprintf(stderr, "%s\n", message ? message : "");
    if (!isatty(STDIN_FILENO))
        return;
    std::fprintf(stderr, "Press Enter to continue.\n");
    int character = 0;
    do
        character = std::getchar();
    while (character != '\n' && character != EOF);
}
} // namespace

void ShowBlockingAlert(const char* message)
{
    if (gHandler)
    {
        gHandler(message);
        return;
    }
    ShowAlertOnConsole(message);
}

void SetBlockingAlertHandler(BlockingAlertHandler handler)
{
    gHandler = handler;
}

void ResetBlockingAlertHandlerForTests()
{
    gHandler = nullptr;
}
