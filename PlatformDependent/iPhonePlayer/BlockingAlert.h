#pragma once
// A one-button alert that blocks the calling thread until it is dismissed.
// On Linux the message goes to standard error and the alert waits for Enter
// only when standard input is a terminal, so unattended runs never block.
// Tests and shells can install their own handler.

using BlockingAlertHandler = void (*)(const char* message);

void ShowBlockingAlert(const char* message);
// Null restores the default.
void SetBlockingAlertHandler(BlockingAlertHandler handler);
void ResetBlockingAlertHandlerForTests();
