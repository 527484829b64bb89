#pragma once
// Command-line flags, stored once at start-up on the main thread and only read
// afterwards. Until SetupCommandLine runs, no argument is present.
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Keeps the vector (not copied: it must outlive the process's use of it) and
// sets the run-mode flags and the stack-trace settings from it.
void SetupCommandLine(int argumentCount, const char* const* arguments);

// True when some argument, the program path included, equals "-" followed by
// the name (ASCII case-insensitive).
bool HasCommandLineArgument(const char* name);
// The arguments after the first "-name" up to the next option: an empty
// argument, or "-" followed by anything but a digit. A lone "-" and negative
// numbers are values.
dynamic_array<core::string> GetValuesForCommandLineArgument(const char* name);
// The first value after "-name", or an empty text.
const char* GetFirstValueForCommandLineArgument(const char* name);

int GetCommandLineArgumentCount();
const char* const* GetCommandLineArguments();

bool IsBatchmode();
void SetBatchmode(bool batchmode);
// The headless flag, batch mode with no graphics, or "headless" in the boot configuration.
bool IsHeadless();
// None of batch mode, automated, running tests.
bool IsInteractiveSession();
// Run modes that do not exist on this platform; both always false.
bool IsGeneratingBindingsOnly();   // static initialisers register animation bindings when false
bool IsAudioOutputDisabledByRunMode(); // audio starts without output when true

// Forgets the stored command line and flags (tests).
void ResetCommandLineForTests();
