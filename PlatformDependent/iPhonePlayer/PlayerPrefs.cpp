/*
 * Keeps the preferences in memory as a list sorted by key and stores them in one JSON file per
 * bundle identifier. The getters and setters load the file on first use through EnsureLoaded.
 * Setters change memory only, mark the store dirty and count the change; PlayerPrefsSync and
 * PlayerPrefsFlushChanges write the file through SaveStore. Reads look in the stored entries first
 * and then in the registered defaults. The helpers that take the store expect the caller to hold
 * its mutex.
 */
#include "Runtime/Misc/PlayerPrefs.h"
#include <algorithm>
#include <mutex>
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "Platform/Device/PlatformPaths.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefsFile.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kPlayerPrefsSource[] = "PlatformDependent/iPhonePlayer/PlayerPrefs";

struct PlayerPrefsStore
{
    // Not recursive: a helper that locked it again under a public call would deadlock.
    std::mutex mutex;
    // Sorted by key with no key twice; the binary searches below depend on it.
    PlayerPrefsEntries entries{kMemUtility};
    // Registered defaults: seen by reads of keys without an entry, never saved.
    PlayerPrefsEntries defaults{kMemUtility};
    bool loaded = false;
    // Set by a change and cleared by a successful save, so after a failed one PlayerPrefsSync
    // still tries again.
    bool dirty = false;
    // Changes made, and the count the last save attempt saw: the end-of-turn
    // flush retries a failed save only once something changed again.
    uint64_t changes = 0;
    // If the third change fails to save, both counts are 3 and the flush stays quiet until a
    // fourth change makes them differ.
    uint64_t changesAttempted = 0;
};

PlayerPrefsStore& GetStore()
{
    // Built on the first call, so the store can be used whatever the order of static
    // initialization.
    static PlayerPrefsStore store;
    return store;
}

// "@" and "_" name the same entry.
core::string StoredKey(const core::string& key)
{
    // "a@b" and "a_b" both become "a_b", for reads as for writes.
    core::string stored(key);
    for (char& c : stored)
        if (c == '@')
            c = '_';
    return stored;
}

// The bundle identifier as one file name: no folder separators, never "." or "..".
core::string FileNameOfBundle()
{
    core::string name = GetApplicationBundleIdentifier();
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    // An identifier such as "a/b" has become "a_b" by now; an empty one or a bare dot name gets a
    // fixed file name instead.
    if (name.empty() || name.equals(".") || name.equals(".."))
        name = "player";
    return name;
}

void EnsureLoaded(PlayerPrefsStore& store)
{
    if (store.loaded)
        return;
    // Set before the read, so an unreadable file is reported once and not again on each call.
    store.loaded = true;
    store.dirty = false;
    const core::string path = GetPlayerPrefsFilePath();
    core::string error;
    // A missing file counts as loaded with no entries, so a first run logs nothing.
    if (!path.empty() && !LoadPlayerPrefsFile(path.c_str(), store.entries, error))
    {
        const core::string message = Format("The preference file '%s' cannot be read (%s); the preferences start empty.",
                                            path.c_str(), error.c_str());
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kPlayerPrefsSource, __LINE__));
    }
}

const PlayerPrefsEntry* FindIn(const PlayerPrefsEntries& entries, const core::string& key)
{
    const PlayerPrefsEntry* at = std::lower_bound(entries.begin(), entries.end(), key,
                                                  [](const PlayerPrefsEntry& entry, const core::string& k) { return entry.key.compare(k) < 0; });
    // lower_bound gives the first entry not below the key, which may be a different, later key.
    // The pointer holds only until the list changes.
    return at != entries.end() && at->key == key ? at : nullptr;
}

// The stored entry of the key, else its registered default.
const PlayerPrefsEntry* FindEntry(const PlayerPrefsStore& store, const core::string& key)
{
    // A stored entry hides the default even when its kind differs; the getters then return the
    // caller's value.
    const PlayerPrefsEntry* entry = FindIn(store.entries, key);
    return entry ? entry : FindIn(store.defaults, key);
}

// The entry of the key, made when missing.
PlayerPrefsEntry& EntryFor(PlayerPrefsStore& store, const core::string& key)
{
    PlayerPrefsEntry* at = std::lower_bound(store.entries.begin(), store.entries.end(), key,
                                            [](const PlayerPrefsEntry& entry, const core::string& k) { return entry.key.compare(k) < 0; });
    if (at != store.entries.end() && at->key == key)
        return *at;
    PlayerPrefsEntry entry;
    entry.key = key;
    // Inserting at the position found keeps the list sorted. The reference is good only until the
    // next insertion, so the setters fill it at once.
    return *store.entries.insert(at, entry);
}

bool SaveStore(PlayerPrefsStore& store)
{
    // Without a load there can be no changes, since the setters load first.
    if (!store.loaded || !store.dirty)
        return true;
    // Noted before the attempt, so a failed save counts as tried for this state.
    store.changesAttempted = store.changes;
    const core::string path = GetPlayerPrefsFilePath();
    core::string error;
    if (path.empty())
        error = "the library folder is unknown";
    else if (SavePlayerPrefsFile(path.c_str(), store.entries, error))
    {
        store.dirty = false;
        return true;
    }
    const core::string message = Format("Saving the preferences to '%s' failed: %s", path.c_str(), error.c_str());
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kPlayerPrefsSource, __LINE__));
    return false;
}
} // namespace

bool PlayerPrefs::SetInt(const core::string& key, int32_t value)
{
    PlayerPrefsStore& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    PlayerPrefsEntry& entry = EntryFor(store, StoredKey(key));
    entry.kind = PlayerPrefsKind::kInteger;
    entry.integer = value;
    // The entry may have been a string before; its old text is dropped along with the change of
    // kind.
    entry.text.clear();
    store.dirty = true;
    ++store.changes;
    return true;
}

bool PlayerPrefs::SetString(const core::string& key, const core::string& value)
{
    PlayerPrefsStore& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    PlayerPrefsEntry& entry = EntryFor(store, StoredKey(key));
    entry.kind = PlayerPrefsKind::kString;
    entry.integer = 0;
    entry.text = value;
    store.dirty = true;
    ++store.changes;
    return true;
}

int32_t PlayerPrefs::GetInt(const core::string& key, int32_t defaultValue)
{
    PlayerPrefsStore& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    // An entry of another kind, string or real, counts as missing for this call.
    const PlayerPrefsEntry* entry = FindEntry(store, StoredKey(key));
    // An integer written by another tool beyond 32 bits keeps its low bits.
    return entry && entry->kind == PlayerPrefsKind::kInteger ? static_cast<int32_t>(entry->integer) : defaultValue;
}

core::string PlayerPrefs::GetString(const core::string& key, const core::string& defaultValue)
{
    PlayerPrefsStore& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    const PlayerPrefsEntry* entry = FindEntry(store, StoredKey(key));
    // Numbers are not turned into text. The result is copied while the lock is still held.
    return entry && entry->kind == PlayerPrefsKind::kString ? entry->text : defaultValue;
}

bool PlayerPrefs::HasKey(const core::string& key)
{
    PlayerPrefsStore& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    // A registered default is enough for a key to count as present.
    return FindEntry(store, StoredKey(key)) != nullptr;
}

void RegisterPlayerPrefsDefaults(const PlayerPrefsEntry* defaults, size_t count)
{
    PlayerPrefsStore& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Registering a key again replaces its default. Neither the dirty flag nor the change count
    // moves, so this causes no save.
    for (size_t i = 0; i < count; ++i)
    {
        const PlayerPrefsEntry& entry = defaults[i];
        PlayerPrefsEntry* at = std::lower_bound(store.defaults.begin(), store.defaults.end(), entry.key,
                                                [](const PlayerPrefsEntry& e, const core::string& k) { return e.key.compare(k) < 0; });
        if (at != store.defaults.end() && at->key == entry.key)
            *at = entry;
        else
            store.defaults.insert(at, entry);
    }
}

bool PlayerPrefsSync()
{
    PlayerPrefsStore& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return SaveStore(store);
}

void PlayerPrefsFlushChanges()
{
    PlayerPrefsStore& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // After a successful or a failed attempt the counts are equal, and calls without new changes
    // cost no file access.
    if (store.changes != store.changesAttempted)
        SaveStore(store);
}

core::string GetPlayerPrefsFilePath()
{
    const char* library = PlatformLibraryPath();
    if (!library || !library[0])
        return core::string();
    return Format("%s/Preferences/%s.json", library, FileNameOfBundle().c_str());
}

void ResetPlayerPrefsForTests()
{
    PlayerPrefsStore& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Unsaved changes are dropped, while the file stays; the next read or write of a key loads it
    // again.
    store.entries.clear();
    store.defaults.clear();
    store.loaded = false;
    store.dirty = false;
    store.changes = 0;
    store.changesAttempted = 0;
}
