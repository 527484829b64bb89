#pragma once
// Path names inside the engine always use "/" as separator. On this platform
// engine paths are already platform paths.
#include <cstddef>
#include "Runtime/Containers/CoreString.h"

inline bool IsPathSeparator(char c) { return c == '/'; }

// a and b joined by exactly one "/" (either may be empty).
core::string AppendPathName(TextSpan a, TextSpan b);
// path + "." + extension; the path when the extension is empty.
core::string AppendPathNameExtension(TextSpan path, TextSpan extension);
// The text after the last "." of the last component; empty when it has none.
core::string GetPathNameExtension(TextSpan path);
// The path up to its last "." when that lies in the last component.
core::string DeletePathNameExtension(TextSpan path);
// The parent path, ignoring separators at the end: empty when there is no
// parent, "/" when only separators precede the last component.
core::string DeleteLastPathNameComponent(TextSpan path);
// The text after the last "/" (the whole path when there is none).
core::string GetLastPathNameComponent(TextSpan path);
// The text after the first "/"; empty when there is none.
core::string GetPathAfterFirstSeparator(TextSpan path);
// Drops one leading "/" (not of "/" itself, nor of "//...").
core::string StripLeadingSlash(TextSpan path);
// Turns every "\" into "/" in place; returns the terminating NUL's position.
char* ReplaceBackslashes(char* path);
void ReplaceBackslashes(core::string& path);
// Anchored: past the prefix when the text starts with it. Not anchored: past
// its first occurrence. Then past any "/". The text unchanged when the
// prefix is not there.
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored);
// newRoot joined with the path less its first length(oldRoot) characters,
// after turning "\" into "/" in all three. The caller passes a path that
// starts with oldRoot; a shorter path leaves nothing to join.
core::string RebasePath(TextSpan path, TextSpan oldRoot, TextSpan newRoot);
