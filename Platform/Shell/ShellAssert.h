#pragma once
// The kit's assertion handler: a programming error in a shell method is
// reported with its fixed message (as an assertion entry of the log) and the
// method goes on as its caller expects.
void ShellHandleAssertionFailure(const char* message, const char* file, int line);
