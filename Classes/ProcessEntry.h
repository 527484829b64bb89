#pragma once
// The player process from its command line to its exit code.

// The nine steps of the process entry, in order (tests record them).
struct ProcessEntrySteps
{
    void (*pushAutoreleasePool)();
    void (*shellInitialize)();
    void (*startEngineRuntime)(int argumentCount, char** arguments);
    void (*registerManagedModules)();
    void (*logRegisteredModules)();
    void (*configureOptionalFeatures)();
    void (*ignoreBrokenPipes)();
    int (*applicationMain)(int argumentCount, char** arguments, const char* principalClassName, const char* delegateClassName);
    void (*popAutoreleasePool)();
};
const ProcessEntrySteps& GetProcessEntrySteps();
// The steps with the process's arguments; 0 once the application returns.
int RunProcessEntry(int argumentCount, char** arguments, const ProcessEntrySteps& steps);

// The whole player: the shell's command line (a bad one prints one line and
// the usage to standard error and answers 2 before the engine starts), the
// event script, the Data folder, the library folder, then the process entry.
int QuarnPlayerMain(int argumentCount, char** arguments);

// The start of the program's read-only data (what step five logs).
const void* GetReadOnlyDataStart();
