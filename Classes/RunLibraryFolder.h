#pragma once
// The library folder of a player run (Documents, Preferences, the vendor
// identifier, caches). A folder named by --library is used and kept (made when
// missing). Without one a headless run gets a fresh temporary folder, removed
// when the process exits, so that it reads nothing an earlier run stored; a
// run in a window keeps the XDG folders.
#include <cstddef>

// False with a one-line message when the folder cannot be made or found.
bool ChooseRunLibraryFolder(const char* named, bool window, char* error, size_t errorSize);
// Removes the temporary folder now (once the player is done): a process
// that ends without running its exit handlers leaves none behind. Exit
// handlers remove it on every other way out.
void RemoveTemporaryRunLibraryFolder();
