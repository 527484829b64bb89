#pragma once
// The application's folders as the platform names them. On Linux the
// bundle is the folder holding the player's Data folder; library and caches
// follow the XDG folders (else under HOME), each with "quarn3d" appended;
// Documents is the library folder's "Documents". Each is computed once and
// kept; null when unavailable.
//
// A run given a library folder of its own keeps everything inside it: the
// library is that folder, caches its "Caches", Documents its "Documents".

const char* PlatformBundlePath();
const char* PlatformLibraryPath();
const char* PlatformCachesPath();
const char* PlatformDocumentsPath();

// The run's own library folder (absolute) in place of the XDG folders; null
// goes back to them. Set before the first path is asked for.
void SetPlatformLibraryFolder(const char* path);

// Marks a path as kept out of device backups. Linux has no such mark: the
// call succeeds and changes nothing.
bool SetExcludedFromBackup(const char* path, bool exclude);
// Tests see the marks asked for in place of the platform's (null restores it).
using BackupExclusionRecorder = bool (*)(const char* path, bool exclude);
void SetBackupExclusionRecorderForTests(BackupExclusionRecorder recorder);

// Forgets the kept folders so the next calls compute them again (tests).
void ResetPlatformPathsForTests();
