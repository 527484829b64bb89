// The general pasteboard: its text in memory headless, and a window's
// clipboard once one is plugged in.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Platform/Shell/ShellPasteboard.h"
#include "tests/Support/LogCapture.h"

namespace
{
std::string gFakeClipboardText;
int gFakeClipboardReleases = 0;
bool gFakeClipboardRefuses = false;

// The copy comes from strdup, so the receiver owns it and has to hand it back to
// ReleaseFakeClipboard. An empty clipboard gives null instead of an empty string.
char* CopyFakeClipboard()
{
    return gFakeClipboardText.empty() ? nullptr : strdup(gFakeClipboardText.c_str());
}
// A result other than 0 means refusal, and the old text then stays as it was.
int SetFakeClipboard(const char* text)
{
    if (gFakeClipboardRefuses)
        return -1;
    gFakeClipboardText = text;
    return 0;
}
void ReleaseFakeClipboard(void* text)
{
    ++gFakeClipboardReleases;
    free(text);
}

TEST(ShellPasteboard, HeadlessItKeepsTheLastTextInMemory)
{
    ShellPasteboardSetString(core::string());
    EXPECT_EQ(ShellPasteboardGetString(), core::string());
    ShellPasteboardSetString(core::string("copied text"));
    EXPECT_EQ(ShellPasteboardGetString(), core::string("copied text"));
    // The explicit length keeps the NUL inside the string: 3 + 1 + 4 = 8 bytes go in, and only the
    // first three come back.
    ShellPasteboardSetString(core::string("cut\0tail", 8));
    EXPECT_EQ(ShellPasteboardGetString(), core::string("cut")) << "a clipboard's text ends at its first NUL";
    ShellPasteboardSetString(core::string());
}

TEST(ShellPasteboard, AWindowsClipboardTakesOverAndTheMemoryTextComesBack)
{
    ShellPasteboardSetString(core::string("headless"));
    static const ShellClipboardFunctions kFakeClipboard{&CopyFakeClipboard, &SetFakeClipboard, &ReleaseFakeClipboard};
    gFakeClipboardText.clear();
    gFakeClipboardReleases = 0;
    ShellPasteboardUseClipboard(&kFakeClipboard);

    EXPECT_EQ(ShellPasteboardGetString(), core::string()) << "an empty clipboard";
    ShellPasteboardSetString(core::string("from the game"));
    EXPECT_EQ(gFakeClipboardText, "from the game");
    gFakeClipboardText = "from another program";
    EXPECT_EQ(ShellPasteboardGetString(), core::string("from another program"));
    // Two reads but one release: the first read got null from the empty clipboard, so there was
    // nothing to free.
    EXPECT_EQ(gFakeClipboardReleases, 1);

    gFakeClipboardRefuses = true;
    {
        ScopedLogCapture capture;
        ShellPasteboardSetString(core::string("refused"));
        EXPECT_EQ(capture.Count(), 1u);
    }
    gFakeClipboardRefuses = false;
    EXPECT_EQ(gFakeClipboardText, "from another program");

    ShellPasteboardUseClipboard(nullptr);
    // The text stored before the clipboard was plugged in is still there, so the sets made in
    // between went to the clipboard alone.
    EXPECT_EQ(ShellPasteboardGetString(), core::string("headless"));
    ShellPasteboardSetString(core::string());
}
} // namespace
