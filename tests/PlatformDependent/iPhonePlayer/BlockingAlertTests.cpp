// The debugger wait dialog and the blocking alert are one body: a handler
// takes both, the console form returns at once without a terminal and, on
// one, polls every 0.1 s until Enter.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "PlatformDependent/iPhonePlayer/BlockingAlert.h"

namespace
{
std::vector<std::string> gAlertMessages;
std::vector<bool> gAlertHadPoll;
int gAlertPolls = 0;
int gAlertTerminal = -1;

void RecordAlert(const char* message, DebuggerWaitPoll poll)
{
    gAlertMessages.push_back(message);
    gAlertHadPoll.push_back(poll != nullptr);
}

void CountAlertPoll()
{
    ++gAlertPolls;
}

// Presses Enter on the third poll.
void PressEnterOnThirdPoll()
{
    if (++gAlertPolls == 3)
    {
        ssize_t ignored = write(gAlertTerminal, "x\n", 2);
        (void)ignored;
    }
}

// Standard input as `fd` while `run` runs.
template <class Run>
void WithAlertStandardInput(int fd, const Run& run)
{
    const int kept = dup(STDIN_FILENO);
    dup2(fd, STDIN_FILENO);
    run();
    dup2(kept, STDIN_FILENO);
    close(kept);
}

TEST(BlockingAlert, TheDialogAndTheAlertReachTheSameHandler)
{
    gAlertMessages.clear();
    gAlertHadPoll.clear();
    SetBlockingAlertHandler(&RecordAlert);
    ShowDebuggerWaitDialog("You can attach a native debugger now if you want", &CountAlertPoll);
    ShowBlockingAlert("plain");
    ResetBlockingAlertHandlerForTests();
    EXPECT_EQ(gAlertMessages, (std::vector<std::string>{"You can attach a native debugger now if you want", "plain"}));
    EXPECT_EQ(gAlertHadPoll, (std::vector<bool>{true, false}));
}

TEST(BlockingAlert, TheConsoleFormWaitsOnlyOnATerminalPollingUntilEnter)
{
    gAlertPolls = 0;
    const int null = open("/dev/null", O_RDONLY);
    WithAlertStandardInput(null, [] { ShowDebuggerWaitDialog("attach", &CountAlertPoll); });
    close(null);
    EXPECT_EQ(gAlertPolls, 0) << "without a terminal nothing waits";

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    gAlertTerminal = master;
    gAlertPolls = 0;
    WithAlertStandardInput(terminal, [] { ShowDebuggerWaitDialog("attach", &PressEnterOnThirdPoll); });
    EXPECT_GE(gAlertPolls, 3);
    close(terminal);
    close(master);
}
} // namespace
