#pragma once
// The one check for file paths that come from data (archive node names, the
// resource files that serialized objects name): such a path must stay
// relative to the data folder and must not reach another handler.
#include "Runtime/Containers/TextSpan.h"

// False for an empty path, a leading '/' or '~', a ".." component, any '\\'
// or NUL, and the "res:" and "mem:" prefixes (in any case).
bool IsSafeDataPath(TextSpan path);
