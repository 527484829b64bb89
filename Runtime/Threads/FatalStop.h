#pragma once
// The fatal-stop hook: unrecoverable platform failures end here. An installed
// callback that returns non-zero handles the stop and its result is returned to
// the caller; otherwise the process aborts.

constexpr int kFatalStopThreadLocalKeyCreate = 0x1000001;

using FatalStopCallback = int (*)(int code, void* userData);

void SetFatalStopCallback(FatalStopCallback callback, void* userData);
// Clears the callback and its user data (start-up and tests).
void ResetFatalStopCallback();

int FatalStop(int code);
