#pragma once
// The local path a video URL text names: a "file://" prefix (in any letter
// case) is dropped and the rest resolved through the virtual file system; a
// text of another scheme (letters, then "://") stays as it is; any other text
// is a path resolved through the virtual file system. Backslashes stay.
#include "Runtime/Containers/CoreString.h"

core::string VideoURLToLocalPath(const core::string& url);
