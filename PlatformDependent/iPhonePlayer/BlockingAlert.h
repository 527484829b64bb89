#pragma once
// A one-button alert that blocks the calling thread until it is dismissed,
// calling an optional poll function about every 0.1 s while it is open. On
// Linux the message goes to standard error and the alert waits for Enter
// only when standard input is a terminal, so unattended runs never block. A
// shell with a window installs its own handler (a "Debug" box with "Ok").

using DebuggerWaitPoll = void (*)();
using BlockingAlertHandler = void (*)(const char* message, DebuggerWaitPoll poll);

inline constexpr double kDebuggerWaitPollInterval = 0.1;

// The start-up prompt to attach a debugger; poll may be null.
void ShowDebuggerWaitDialog(const char* message, DebuggerWaitPoll poll);
// The same alert without a poll function.
void ShowBlockingAlert(const char* message);
// Null restores the console form.
void SetBlockingAlertHandler(BlockingAlertHandler handler);
void ResetBlockingAlertHandlerForTests();
