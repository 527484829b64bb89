#pragma once
// The kit's assertion handler: a programming error (a method called out of
// order, a subclass overriding a method that is no longer called) fails with
// a fixed text. The default handler logs the text and ends the process; tests
// install one that throws.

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
