#pragma once
// The defaults of the bundle's "Settings" folder. Each pane is a JSON file
// <name>.json holding an object whose "PreferenceSpecifiers" array lists the
// specifiers; one with a "Key" and a "DefaultValue" gives that key's default,
// one of "Type" "PSChildPaneSpecifier" names with "File" a further pane of the
// folder, read in its place. The first pane is "Root". A pane is read at most
// once (a repeat, also one that would loop, is skipped with a warning), and a
// "File" that is not a plain file name of the folder is skipped too.
#include "PlatformDependent/iPhonePlayer/PlayerPrefsFile.h"

// Larger panes are refused: a pane lists a screen of settings.
inline constexpr size_t kSettingsPaneMaxFileSize = 1024 * 1024;

enum class SettingsPaneRead
{
    kRead,
    kMissing, // no such pane: nothing to read, no message
    kFailed, // `error` says why
};
// Gives the text of the named pane.
using SettingsPaneReader = SettingsPaneRead (*)(void* context, const core::string& name, core::string& text, core::string& error);

// The defaults of "Root" and the panes it leads to, sorted by key; a later
// specifier of a key wins. Keys are kept as the panes write them. Integers
// and booleans (1, 0) are integers, other numbers real numbers, strings
// strings; other defaults are left out with a warning.
void CollectSettingsDefaults(SettingsPaneReader reader, void* context, PlayerPrefsEntries& defaults);
// The same over the panes of a folder on disk.
void CollectSettingsFolderDefaults(const char* folder, PlayerPrefsEntries& defaults);
