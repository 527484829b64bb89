#pragma once
// Command-line flags. Until the command line is stored, no argument is present.

// True when some argument equals "-" followed by the name (ASCII case-insensitive).
bool HasCommandLineArgument(const char* name);
// The first value after "-name", or an empty text.
const char* GetFirstValueForCommandLineArgument(const char* name);
