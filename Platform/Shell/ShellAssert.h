#pragma once
// The kit's assertion handling. A programming error (a method called out of
// order, a subclass overriding a method that is no longer called) fails with
// a fixed text: the default handler logs the text and ends the process; tests
// install one that throws. A misuse the method can survive is only reported,
// as an assertion entry of the log, and the method goes on as its caller
// expects.

using ShellAssertionHandler = void (*)(const char* text);

// Answers the handler it replaces; null restores the default.
ShellAssertionHandler SetShellAssertionHandler(ShellAssertionHandler handler);
// The handler is called with the text; should it return, the process ends.
[[noreturn]] void ShellAssertionFailure(const char* text);

inline void ShellAssert(bool condition, const char* text)
{
    if (!condition)
        ShellAssertionFailure(text);
}

// Reports a survivable misuse with its fixed message.
void ShellHandleAssertionFailure(const char* message, const char* file, int line);
