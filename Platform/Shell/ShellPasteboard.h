#pragma once
// The general pasteboard: one text shared by every copy and paste. In a
// window it is the desktop's clipboard, which the windowed shell plugs in
// (SDL's clipboard calls have this shape); headless it is a text in memory
// that lives as long as the process. Main thread.
#include "Runtime/Containers/CoreString.h"

// Empty when the pasteboard holds no text.
core::string ShellPasteboardGetString();
// Replaces the pasteboard's text (the text ends at its first NUL, as every
// clipboard's does).
void ShellPasteboardSetString(const core::string& text);

// A desktop clipboard. `copy` answers a text to hand back to `release` (null
// or empty when there is none); `set` answers 0 on success.
struct ShellClipboardFunctions
{
    char* (*copy)();
    int (*set)(const char* text);
    void (*release)(void* text);
};
// Plugs a window's clipboard in (the functions must outlive their use); null
// goes back to the pasteboard in memory, which keeps its own text.
void ShellPasteboardUseClipboard(const ShellClipboardFunctions* functions);
