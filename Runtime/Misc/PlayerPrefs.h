#pragma once
// The preference store: integers and strings by key, kept apart by kind (an
// integer read of a string entry answers its default), in one JSON file
// Preferences/<bundle identifier>.json under the library folder. The file is
// read on first use; a damaged one is logged once and the store starts empty,
// leaving the file alone until the next save. Every "@" of a key is stored as
// "_". Main thread; the calls lock anyway, the store being small.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

namespace PlayerPrefs
{
// Never refused on this platform: both answer true.
bool SetInt(const core::string& key, int32_t value);
bool SetString(const core::string& key, const core::string& value);
// The entry's value when it is of the asked kind, else the default.
int32_t GetInt(const core::string& key, int32_t defaultValue);
core::string GetString(const core::string& key, const core::string& defaultValue);
bool HasKey(const core::string& key);
} // namespace PlayerPrefs

// Registers the "PreferenceSpecifiers" defaults of the bundle's Settings folder
// (the reader: SettingsBundleDefaults.h); a bundle without one registers none.
void RegisterSettingsBundleDefaults();
struct PlayerPrefsEntry;
// Adds defaults (keys as given, in any order; a later one of a key wins)
// that reads see for keys the store holds no entry of. They are never saved.
void RegisterPlayerPrefsDefaults(const PlayerPrefsEntry* defaults, size_t count);
// Writes the store out when it changed since it was read or last written: the
// one atomic save of the script call, pause, clean-up and the shell. A failure
// is logged with the path and the reason; the result says whether the file
// now holds the store.
bool PlayerPrefsSync();
// The end-of-turn save: as PlayerPrefsSync, but only when a change came since
// the last attempt, so a folder that refuses the file is logged once per
// change rather than once per turn.
void PlayerPrefsFlushChanges();

// The file the store lives in (empty when the library folder is unknown).
core::string GetPlayerPrefsFilePath();
// Forgets the store in memory, so the next call reads the file again (tests).
void ResetPlayerPrefsForTests();
