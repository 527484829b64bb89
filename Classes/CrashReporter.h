#pragma once
// The crash reporter's hook into the shell. There is no crash reporter yet:
// installing it does nothing.
void InstallCrashReporter();
