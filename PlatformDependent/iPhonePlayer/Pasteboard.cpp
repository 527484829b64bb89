/*
 * Forwards the engine's copy and paste to the shell's pasteboard, keeping no text here.
 */
#include "PlatformDependent/iPhonePlayer/Pasteboard.h"
#include "Platform/Shell/ShellPasteboard.h"

core::string GetPasteboardString()
{
    return ShellPasteboardGetString();
}

void SetPasteboardString(const core::string& text)
{
    ShellPasteboardSetString(text);
}
