#pragma once
// The preference store's file: one JSON object whose members are the entries,
// keys in byte order, integers as JSON integers, strings as JSON strings and
// numbers with a fraction or exponent kept as such. Reading checks the whole
// text before anything is taken; saving writes a new file beside the old one
// and renames it over, so the file on disk is always the old or the new whole.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Utilities/dynamic_array.h"

// Larger files are refused as damaged: the store holds settings and progress.
inline constexpr size_t kPlayerPrefsMaxFileSize = 4 * 1024 * 1024;

enum class PlayerPrefsKind : int32_t
{
    kInteger,
    kReal, // written by other tools; integer reads answer their default
    kString,
};

struct PlayerPrefsEntry
{
    core::string key;
    PlayerPrefsKind kind = PlayerPrefsKind::kInteger;
    int64_t integer = 0;
    double real = 0.0;
    core::string text;
};

// Two engine strings and plain values: moved by their bytes.
template <>
struct IsTriviallyRelocatable<PlayerPrefsEntry> : std::true_type
{
};

// Sorted by key (byte order), one entry per key.
using PlayerPrefsEntries = dynamic_array<PlayerPrefsEntry>;

// Fills `entries` from the text; on a malformed text or one of another shape
// leaves them empty and says why in `error`.
bool ReadPlayerPrefsText(const char* text, size_t size, PlayerPrefsEntries& entries, core::string& error);
// The file's text for the entries.
core::string WritePlayerPrefsText(const PlayerPrefsEntries& entries);

// Reads the file; a missing file is an empty store without error. Returns
// false with the reason for a file that cannot be read, is too large or is
// malformed (the entries are then empty).
bool LoadPlayerPrefsFile(const char* path, PlayerPrefsEntries& entries, core::string& error);
// Writes the entries to a temporary file in the same folder (created when
// missing), flushes it to disk, renames it over `path` and flushes the folder.
// On failure the old file is left as it was and `error` holds the reason.
bool SavePlayerPrefsFile(const char* path, const PlayerPrefsEntries& entries, core::string& error);

// Called between the flush of the temporary file and its rename (tests).
using PlayerPrefsSaveHook = void (*)();
void SetPlayerPrefsSaveHookForTests(PlayerPrefsSaveHook hook);
