#pragma once
// Whole-file reads of the application bundle's small text files (Info.json,
// the Settings panes). They run before the virtual file system exists, so they
// read the file system directly.
#include <cstddef>
#include "Runtime/Containers/CoreString.h"

enum class BundleTextFileRead
{
    kRead,
    kMissing, // no file at the path
    kFailed, // unreadable, not a plain file or larger than allowed: `error` says why
};

BundleTextFileRead ReadBundleTextFile(const char* path, size_t maxSize, core::string& text, core::string& error);
