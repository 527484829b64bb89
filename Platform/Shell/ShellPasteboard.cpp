/*
 * Serves text from a string in memory or from a plugged-in table of clipboard functions, chosen at
 * each call by whether a table is set. One mutex guards both the choice and the string. It stays
 * held while the clipboard functions run, so those must not call back into the functions here.
 */
#include "Platform/Shell/ShellPasteboard.h"
#include <cstring>
#include <mutex>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct Pasteboard
{
    std::mutex mutex;
    core::string text{kMemString};
    const ShellClipboardFunctions* clipboard = nullptr;
};

Pasteboard& GetPasteboard()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

// The text up to its first NUL.
core::string UpToNul(const core::string& text)
{
    // Bounded by the size: "ab", a NUL and "cd" have size 5 and give length 2.
    const size_t length = strnlen(text.c_str(), text.size());
    return core::string(text.c_str(), length, kMemString);
}
} // namespace

core::string ShellPasteboardGetString()
{
    Pasteboard& pasteboard = GetPasteboard();
    std::lock_guard<std::mutex> lock(pasteboard.mutex);
    const ShellClipboardFunctions* clipboard = pasteboard.clipboard;
    if (!clipboard)
        return pasteboard.text;
    char* copied = clipboard->copy();
    // The text is duplicated before the clipboard's buffer is released; null becomes an empty
    // string.
    core::string text(copied ? copied : "", kMemString);
    if (copied && clipboard->release)
        clipboard->release(copied);
    return text;
}

void ShellPasteboardSetString(const core::string& text)
{
    Pasteboard& pasteboard = GetPasteboard();
    std::lock_guard<std::mutex> lock(pasteboard.mutex);
    const ShellClipboardFunctions* clipboard = pasteboard.clipboard;
    if (!clipboard)
    {
        pasteboard.text = UpToNul(text);
        return;
    }
    if (clipboard->set(text.c_str()) != 0)
        SubmitLogEntry(MakeLogEntry("The text cannot be put on the clipboard.", kLogModeError, "Platform/Shell/ShellPasteboard", __LINE__));
}

void ShellPasteboardUseClipboard(const ShellClipboardFunctions* functions)
{
    Pasteboard& pasteboard = GetPasteboard();
    std::lock_guard<std::mutex> lock(pasteboard.mutex);
    // A table without copy or set counts as none, so get and set need to test only the table
    // pointer.
    pasteboard.clipboard = functions && functions->copy && functions->set ? functions : nullptr;
}
